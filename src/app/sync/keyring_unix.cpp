// The Secret Service through libsecret. Its synchronous calls run a main loop of their
// own, so they work on any thread; each gets a cancellable that a guard thread cancels at
// the deadline, which ends a call waiting on an unlock prompt or a service that never
// answers.

#include "app/sync/keyring.h"

#include "core/log.h"

// GLib's headers name a field "signals", which Qt defines as a keyword; nothing here needs
// the keyword.
#undef signals
#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const SecretSchema* schema() {
  // Matched on the folder alone, so an item made by another tool (secret-tool) for the
  // same folder is found too.
  static const SecretSchema s = {
      "org.vellumbox.Sync",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

class Deadline {
public:
  Deadline()
      : m_guard([this] {
          std::unique_lock lock(m_mu);
          if (!m_cv.wait_for(lock, keyring::kWait, [this] { return m_done; })) g_cancellable_cancel(m_cancel);
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(m_mu);
      m_done = true;
    }
    m_cv.notify_all();
    m_guard.join();
    g_object_unref(m_cancel);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return m_cancel; }

private:
  std::mutex m_mu;
  std::condition_variable m_cv;
  bool m_done = false;
  GCancellable* m_cancel = g_cancellable_new();
  std::thread m_guard;  // last: it reads the members above
};

void logError(const char* op, GError* error) {
  if (!error) return;
  vlog::line(
      QStringLiteral("vellumbox: keyring: %1: %2").arg(QLatin1String(op), QString::fromUtf8(error->message)));
  g_error_free(error);
}

}  // namespace

std::optional<QByteArray> keyring::load(const QString& folder) {
  const QByteArray key = folderKey(folder).toUtf8();
  Deadline deadline;
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), deadline.cancellable(), &error, "folder",
                                              key.constData(), nullptr);
  logError("load", error);
  if (!secret) return std::nullopt;
  QByteArray passphrase(secret);
  secret_password_free(secret);  // wipes it
  return passphrase;
}

bool keyring::store(const QString& folder, const QByteArray& passphrase) {
  const QByteArray key = folderKey(folder).toUtf8();
  Deadline deadline;
  GError* error = nullptr;
  // An item of another tool for the folder differs in its schema attribute, so storing
  // would add a second item beside it rather than replace it: which one a look-up finds
  // would be chance. Both calls share the one deadline.
  secret_password_clear_sync(schema(), deadline.cancellable(), &error, "folder", key.constData(), nullptr);
  logError("store", error);
  error = nullptr;
  const gboolean ok = secret_password_store_sync(
      schema(), SECRET_COLLECTION_DEFAULT, "Vellumbox sync passphrase", passphrase.constData(),
      deadline.cancellable(), &error, "folder", key.constData(), nullptr);
  logError("store", error);
  return ok;
}

void keyring::forget(const QString& folder) {
  const QByteArray key = folderKey(folder).toUtf8();
  Deadline deadline;
  GError* error = nullptr;
  secret_password_clear_sync(schema(), deadline.cancellable(), &error, "folder", key.constData(), nullptr);
  logError("forget", error);
}
