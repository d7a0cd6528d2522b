/*
 * Fetches two small files one after the other and turns them into a single verdict. start() chains
 * the fetches through fetch()'s next callback, and judge() runs once both buffers are full. A
 * failure at any step goes straight to done(), which reports only the first result. An object
 * serves for one check: the buffers are only appended to and m_done is not reset.
 */
#include "app/updates/feedcheck.h"

#include "app/updates/signature.h"

namespace updates {

namespace {
// Base64 of 64 bytes with a line break; anything much longer is not a signature.
constexpr qint64 kMaxSignatureBytes = 256;
}  // namespace

FeedCheck::FeedCheck(QNetworkAccessManager& network, FeedCheckConfig config, QObject* parent)
    : QObject(parent), m_network(network), m_config(std::move(config)) {}

void FeedCheck::start() {
  QUrl signatureUrl = m_config.feed;
  // Only the path changes: "/stable/feed.json" becomes "/stable/feed.json.sig", and a query in the
  // address stays as it was.
  signatureUrl.setPath(m_config.feed.path() + QStringLiteral(".sig"));
  fetch(m_config.feed, m_config.manifestLimits.maxBytes, &m_manifest,
        [this, signatureUrl] { fetch(signatureUrl, kMaxSignatureBytes, &m_signature, [this] { judge(); }); });
}

void FeedCheck::fetch(const QUrl& url, qint64 maxBytes, QByteArray* into, std::function<void()> next) {
  FetchLimits limits = m_config.manifestLimits;
  // The signature has its own, smaller size limit; the other limits are the same for both files.
  limits.maxBytes = maxBytes;
  auto* fetch = new HttpsFetch(m_network, url, limits, m_config.trusted, this);
  m_fetch = fetch;
  fetch->onData = [into](const QByteArray& chunk) {
    into->append(chunk);
    return Error();
  };
  fetch->onDone = [this, fetch, url, next = std::move(next)](const Error& error) {
    fetch->deleteLater();
    if (error) {
      done({CheckResult::Kind::Failed,
            {},
            Error(QStringLiteral("%1: %2").arg(url.toDisplayString(), error.message()))});
      return;
    }
    next();
  };
  fetch->start();
}

// Each step relies on the one before it: the signature is decoded, then checked against the raw
// manifest, and only then is the manifest parsed.
void FeedCheck::judge() {
  const Result<QByteArray> signature = parseSignature(m_signature);
  if (!signature.ok()) {
    done({CheckResult::Kind::Failed, {}, signature.error()});
    return;
  }
  if (!signatureValid(m_manifest, signature.value(), m_config.key)) {
    done({CheckResult::Kind::Failed, {}, Error(QStringLiteral("the signature does not match the manifest"))});
    return;
  }
  Result<Manifest> manifest = parseManifest(m_manifest, m_config.maxDownload);
  if (!manifest.ok()) {
    done({CheckResult::Kind::Failed, {}, manifest.error()});
    return;
  }
  // An error here means no offer, and the two flags sort out why. Running 2.1.0, a feed with 2.1.0
  // for this platform gives UpToDate; a refused 2.2.0, or any version for another platform, gives
  // Failed.
  if (Error why = offerable(manifest.value(), m_config.version, m_config.platform)) {
    // An older or equal version is the usual answer; another platform's or an unreachable
    // minimum is a feed problem, and is reported as a failure.
    const bool newer =
        QVersionNumber::compare(parseVersion(manifest.value().version), parseVersion(m_config.version)) > 0;
    const bool samePlatform = manifest.value().platform == m_config.platform;
    done({samePlatform && !newer ? CheckResult::Kind::UpToDate : CheckResult::Kind::Failed, manifest.value(),
          why});
    return;
  }
  done({CheckResult::Kind::Offer, std::move(manifest).value(), {}});
}

void FeedCheck::done(CheckResult result) {
  if (m_done) return;
  m_done = true;
  if (onDone) onDone(result);
}

}  // namespace updates
