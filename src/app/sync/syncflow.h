#pragma once
// Gets the sync service its passphrase: from the keyring on a worker when it holds the
// folder's, else asked for (at start, in a small dialog; from the settings page, in the
// page itself). A passphrase the folder refuses is said so and asked for again; one it
// takes is kept in the keyring when one answers, so it is typed once per machine. Lives on
// the UI thread; the service is reached only through the hooks.

#include "app/sync/syncservice.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class SyncFlow : public QObject {
  Q_OBJECT
public:
  // The answer to an ask: the passphrase typed, or nothing (Cancel).
  using Answer = std::function<void(std::optional<QByteArray>)>;
  struct Hooks {
    // On a worker thread.
    std::function<std::optional<QByteArray>(const QString& folder)> load;
    std::function<bool(const QString& folder, const QByteArray& passphrase)> store;
    // On the UI thread.
    std::function<void(const QString& folder, const QByteArray& passphrase)> start;
    std::function<void()> stop;
    // Asks for the folder's passphrase (wrong: the last one was refused) and calls answer
    // once, now or later.
    std::function<void(const QString& folder, bool wrong, Answer answer)> ask;
  };

  explicit SyncFlow(Hooks hooks, QObject* parent = nullptr);
  ~SyncFlow() override;

  // The saved switch and folder: starts (or starts again, for another folder) or stops.
  // With dialog, a passphrase that is needed is asked in the dialog; without (the
  // settings page), the flow waits for usePassphrase.
  void apply(bool enabled, const QString& folder, bool dialog);
  // A passphrase typed in the settings page for the current folder.
  void usePassphrase(const QByteArray& passphrase);
  // The service's state changed to state.
  void serviceState(SyncStatus::State state);

  // Waiting for a passphrase typed by hand: none in the keyring, the dialog cancelled, or
  // the page's refused.
  bool waiting() const { return m_waiting; }
  // The keyring holds the folder's passphrase that the folder took (or is being asked).
  bool kept() const { return m_kept; }
  QString folder() const { return m_folder; }

signals:
  // waiting() or kept() changed.
  void changed();

private:
  enum class Source { None, Keyring, Typed };
  void loaded(std::optional<QByteArray> passphrase);
  void askOrWait(bool wrong);
  void answered(std::optional<QByteArray> passphrase);
  void begin(const QByteArray& passphrase, Source source);
  void keep();
  void setFlags(bool waiting, bool kept);
  void dropPassphrase();

  Hooks m_hooks;
  bool m_enabled = false;
  QString m_folder;
  bool m_dialog = false;
  bool m_asking = false;
  bool m_waiting = false;
  bool m_kept = false;
  Source m_source = Source::None;
  QByteArray m_passphrase;   // a typed one, until the folder has taken it and it is kept
  quint64 m_generation = 0;  // numbers each apply, so a late answer of an earlier one is dropped
};
