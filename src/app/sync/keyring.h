#pragma once
// The sync passphrase in the system's keyring, per sync folder, so it is typed once per
// machine: the Secret Service on Linux (schema "org.vellumbox.Sync", one attribute
// "folder"), and a file in the data folder protected for the current user on Windows.
//
// Each call may wait on another process (a keyring that is locked, slow or absent): call
// it from a worker thread, never the UI thread. None waits much longer than kWait; one
// that would answers as if there were no keyring.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

namespace keyring {

inline constexpr std::chrono::milliseconds kWait{2000};

// The passphrase stored for folder; nothing when there is none or the keyring does not
// answer.
std::optional<QByteArray> load(const QString& folder);
// Stores (or replaces) the passphrase for folder; false when the keyring does not take it.
bool store(const QString& folder, const QByteArray& passphrase);
// Removes what is stored for folder, if anything.
void forget(const QString& folder);

// The folder's name in the keyring: its absolute path, cleaned.
QString folderKey(const QString& folder);

}  // namespace keyring
