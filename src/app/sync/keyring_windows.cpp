// The passphrase in "sync-passphrase.bin" in the data folder, protected for the current
// user (DPAPI). The folder is the protection's extra entropy: the file opens only for the
// folder it was stored for, and one file serves the one folder the settings name.

#include "app/sync/keyring.h"

#include "core/files.h"
#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <windows.h>
// After windows.h, which it needs.
#include <dpapi.h>

namespace {

// The data folder, which the program made at start.
QString passphraseFile() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("sync-passphrase.bin"));
}

DATA_BLOB blobOf(const QByteArray& bytes) {
  return DATA_BLOB{DWORD(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()))};
}

std::optional<QByteArray> unprotect(const QString& path, const QString& folder) {
  bool notFound = false;
  const Result<QByteArray> sealed = files::readSmallFile(path, &notFound);
  if (!sealed.ok()) {
    if (!notFound) vlog::line(QStringLiteral("vellumbox: keyring: %1").arg(sealed.error().message()));
    return std::nullopt;
  }
  const QByteArray key = keyring::folderKey(folder).toUtf8();
  DATA_BLOB in = blobOf(sealed.value());
  DATA_BLOB entropy = blobOf(key);
  DATA_BLOB out{};
  // Another folder's passphrase (or another user's file) does not open: nothing stored.
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  QByteArray passphrase(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return passphrase;
}

}  // namespace

std::optional<QByteArray> keyring::load(const QString& folder) {
  const QString path = passphraseFile();
  if (path.isEmpty()) return std::nullopt;
  return unprotect(path, folder);
}

bool keyring::store(const QString& folder, const QByteArray& passphrase) {
  const QString path = passphraseFile();
  if (path.isEmpty()) return false;
  const QByteArray key = folderKey(folder).toUtf8();
  DATA_BLOB in = blobOf(passphrase);
  DATA_BLOB entropy = blobOf(key);
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"Vellumbox sync passphrase", &entropy, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    vlog::line(QStringLiteral("vellumbox: keyring: protecting the passphrase failed (error %1)")
                   .arg(GetLastError()));
    return false;
  }
  const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
  LocalFree(out.pbData);
  const Error error = files::replaceFile(path, path + QStringLiteral(".tmp"), sealed);
  if (error) {
    vlog::line(QStringLiteral("vellumbox: keyring: %1").arg(error.message()));
    return false;
  }
  return true;
}

void keyring::forget(const QString& folder) {
  const QString path = passphraseFile();
  // Only this folder's passphrase: another folder's stays where it is.
  if (path.isEmpty() || !unprotect(path, folder)) return;
  QFile::remove(path);
}
