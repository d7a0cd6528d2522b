/*
 * Streams a release into a file and accepts it only after checking the whole. start() opens the
 * file and wires up an HttpsFetch, whose chunks go to write(), where they are stored, hashed and
 * counted. Success, a failed open and a failed fetch all end in finished(), which makes the last
 * checks and reports once.
 */
#include "app/updates/download.h"

#include "app/updates/filesync.h"

namespace updates {

// m_file is built from m_path because the path argument has been moved from by then; m_path must
// stay declared before m_file.
Download::Download(QNetworkAccessManager& network, Manifest manifest, QString path, FetchLimits limits,
                   QList<QSslCertificate> trusted, QObject* parent)
    : QObject(parent),
      m_network(network),
      m_manifest(std::move(manifest)),
      m_path(std::move(path)),
      m_limits(limits),
      m_trusted(std::move(trusted)),
      m_file(m_path) {
  // Never more than the manifest promised.
  m_limits.maxBytes = m_manifest.size;
}

Download::~Download() {
  // Given up midway: the fetch goes first, so that no chunk arrives for a closed file. onDone is
  // not called.
  if (!m_done) {
    delete m_fetch.data();
    m_file.close();
    QFile::remove(m_path);
  }
}

void Download::start() {
  // The owner-only permissions below apply when a file is created, so a leftover one is removed
  // first.
  QFile::remove(m_path);
  if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    const QString why = m_file.errorString();
    // Queued, so that onDone does not run inside the caller's start().
    QMetaObject::invokeMethod(
        this, [this, why] { finished(Error(QStringLiteral("%1: %2").arg(m_path, why))); },
        Qt::QueuedConnection);
    return;
  }
  auto* fetch = new HttpsFetch(m_network, m_manifest.url, m_limits, m_trusted, this);
  m_fetch = fetch;
  fetch->onData = [this](const QByteArray& chunk) { return write(chunk); };
  fetch->onProgress = [this](qint64 received, qint64) {
    if (onProgress) onProgress(received, m_manifest.size);
  };
  fetch->onDone = [this, fetch](const Error& error) {
    // Not a plain delete: the fetch is still inside its own callback.
    fetch->deleteLater();
    finished(error ? Error(QStringLiteral("%1: %2").arg(m_manifest.url.toDisplayString(), error.message()))
                   : error);
  };
  fetch->start();
}

void Download::cancel() {
  if (m_fetch) m_fetch->abort(Error(QStringLiteral("cancelled")));
}

Error Download::write(const QByteArray& chunk) {
  if (m_file.write(chunk) != chunk.size())
    return Error(QStringLiteral("%1: %2").arg(m_path, m_file.errorString()));
  m_hash.addData(chunk);
  m_written += chunk.size();
  return {};
}

void Download::finished(Error error) {
  if (m_done) return;
  // The first error is the one kept. With 1000 bytes promised and 990 written, the size is
  // reported and the hash is not compared.
  if (!error && m_written != m_manifest.size)
    error = Error(QStringLiteral("got %1 bytes; the manifest says %2").arg(m_written).arg(m_manifest.size));
  if (!error && m_hash.result() != m_manifest.sha256)
    error = Error(QStringLiteral("the SHA-256 of the file does not match the manifest"));
  if (!error) error = flushToDisk(m_file);
  m_file.close();
  if (error) QFile::remove(m_path);
  // Set before onDone; from here on the destructor leaves the file alone.
  m_done = true;
  if (onDone) onDone(error);
}

}  // namespace updates
