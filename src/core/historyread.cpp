#include "core/historyread.h"

#include "core/itemsjson.h"
#include "core/search.h"

#include <QThread>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

namespace {

// The file's state and bytes; no bytes when there are none to decode.
std::optional<QByteArray> readBytes(const QString& indexPath, HistoryRead& read) {
  read.stamp = files::stampOf(indexPath);
  Result<QByteArray> bytes = files::readFile(indexPath, &read.notFound, itemsjson::kDecodeSpare);
  if (!bytes.ok()) {
    if (!read.notFound) read.error = bytes.error();
    return std::nullopt;
  }
  return std::move(bytes).value();
}

Result<QList<ItemPtr>> decodeBytes(const QByteArray& bytes) {
  // The search text is made while decoding, on the same threads.
  return itemsjson::decode(bytes, [](Item& item) { item.search = searchKey(item); });
}

}  // namespace

HistoryRead readHistory(const QString& indexPath) {
  HistoryRead read;
  if (const std::optional<QByteArray> bytes = readBytes(indexPath, read)) read.decoded = decodeBytes(*bytes);
  return read;
}

struct PendingDecode::State {
  std::mutex mu;
  std::condition_variable cv;
  bool readDone = false;    // guarded by mu
  bool decodeDone = false;  // guarded by mu
  bool taken = false;       // guarded by mu
  HistoryRead read;         // guarded by mu; decoded set once decodeDone

  void run(const QString& path) {
    HistoryRead r;
    std::optional<QByteArray> bytes = readBytes(path, r);
    {
      std::lock_guard lock(mu);
      read = std::move(r);
      readDone = true;
    }
    cv.notify_all();
    std::optional<Result<QList<ItemPtr>>> decoded;
    if (bytes) decoded = decodeBytes(*bytes);
    bytes.reset();  // the file's bytes go before anyone waits on the items
    {
      std::lock_guard lock(mu);
      read.decoded = std::move(decoded);
      decodeDone = true;
    }
    cv.notify_all();
  }
};

Result<QList<ItemPtr>> PendingDecode::take() {
  std::unique_lock lock(m_state->mu);
  m_state->cv.wait(lock, [&] { return m_state->decodeDone; });
  std::optional<Result<QList<ItemPtr>>> decoded = std::exchange(m_state->read.decoded, std::nullopt);
  if (!decoded) return QList<ItemPtr>();
  return std::move(*decoded);
}

HistoryReadAhead::HistoryReadAhead(const QString& indexPath)
    : m_path(indexPath), m_state(std::make_shared<PendingDecode::State>()) {
  // The toolkit takes the first thread that uses its thread machinery (as a file object
  // does) for its main thread: that must be this one, which is to run the application.
  QThread::currentThread();
  try {
    m_thread = std::thread([state = m_state, path = m_path] { state->run(path); });
  } catch (const std::system_error&) {
    m_state->run(m_path);  // no thread to be had: read it now
  }
}

HistoryReadAhead::~HistoryReadAhead() {
  wait();
}

void HistoryReadAhead::wait() {
  if (m_thread.joinable()) m_thread.join();
}

std::optional<HistoryRead> HistoryReadAhead::takeRead(std::unique_ptr<PendingDecode>* decoding) {
  std::unique_lock lock(m_state->mu);
  m_state->cv.wait(lock, [&] { return m_state->readDone; });
  if (m_state->taken) return std::nullopt;
  m_state->taken = true;
  HistoryRead read;
  read.stamp = m_state->read.stamp;
  read.notFound = m_state->read.notFound;
  read.error = m_state->read.error;
  if (m_state->decodeDone) {
    read.decoded = std::exchange(m_state->read.decoded, std::nullopt);
  } else if (!read.notFound && !read.error) {
    *decoding = std::make_unique<PendingDecode>(m_state);
  }
  return read;
}
