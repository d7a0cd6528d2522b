#include "app/sync/syncflow.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace {

// Runs job on a worker, then done with its result on the UI thread, unless the flow is gone
// by then. Posted through the application object, which outlives the flow; the flow itself
// is only looked at on the UI thread.
template <class Job, class Done>
void onWorker(SyncFlow* flow, Job job, Done done) {
  QPointer<SyncFlow> self(flow);
  QThreadPool::globalInstance()->start([self, job = std::move(job), done = std::move(done)]() mutable {
    auto result = job();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result = std::move(result), done = std::move(done)]() mutable {
          if (self) done(std::move(result));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace

SyncFlow::SyncFlow(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {}

SyncFlow::~SyncFlow() {
  dropPassphrase();
}

void SyncFlow::apply(bool enabled, const QString& folder, bool dialog) {
  const bool on = enabled && !folder.isEmpty();
  m_dialog = dialog;
  // The same folder is already on its way (or waiting for its passphrase).
  if (on && m_enabled && folder == m_folder) return;
  ++m_generation;
  dropPassphrase();
  const bool wasOn = m_enabled;
  m_enabled = on;
  m_folder = on ? folder : QString();
  m_asking = false;
  m_source = Source::None;
  setFlags(false, false);
  // Another folder is not synced with the old one's passphrase while its own is looked up.
  if (wasOn) m_hooks.stop();
  if (!on) return;
  const quint64 generation = m_generation;
  onWorker(
      this, [load = m_hooks.load, folder] { return load(folder); },
      [this, generation](std::optional<QByteArray> passphrase) {
        if (generation == m_generation) loaded(std::move(passphrase));
      });
}

void SyncFlow::loaded(std::optional<QByteArray> passphrase) {
  if (passphrase) {
    setFlags(false, true);
    begin(*passphrase, Source::Keyring);
    return;
  }
  askOrWait(false);
}

void SyncFlow::askOrWait(bool wrong) {
  if (!m_dialog) {
    setFlags(true, m_kept);
    return;
  }
  if (m_asking) return;
  m_asking = true;
  const quint64 generation = m_generation;
  QPointer<SyncFlow> self(this);
  m_hooks.ask(m_folder, wrong, [self, generation](std::optional<QByteArray> passphrase) {
    if (!self || generation != self->m_generation) return;
    self->m_asking = false;
    self->answered(std::move(passphrase));
  });
}

void SyncFlow::answered(std::optional<QByteArray> passphrase) {
  if (!passphrase || passphrase->isEmpty()) {
    vlog::line(QStringLiteral("vellumbox: sync: no passphrase given: sync is off until the next start"));
    m_hooks.stop();
    setFlags(true, m_kept);
    return;
  }
  begin(*passphrase, Source::Typed);
}

void SyncFlow::usePassphrase(const QByteArray& passphrase) {
  if (!m_enabled || passphrase.isEmpty()) return;
  // The page answers now: a dialog of an earlier ask no longer counts.
  ++m_generation;
  m_asking = false;
  m_dialog = false;
  begin(passphrase, Source::Typed);
}

void SyncFlow::begin(const QByteArray& passphrase, Source source) {
  dropPassphrase();
  m_source = source;
  if (source == Source::Typed) m_passphrase = passphrase;
  setFlags(false, m_kept);
  m_hooks.start(m_folder, passphrase);
}

void SyncFlow::serviceState(SyncStatus::State state) {
  if (!m_enabled || m_source == Source::None) return;
  switch (state) {
    case SyncStatus::State::Running:
      if (m_source == Source::Typed && !m_passphrase.isEmpty()) keep();
      break;
    case SyncStatus::State::WrongPassphrase:
      dropPassphrase();
      m_source = Source::None;
      // What the keyring held is wrong for this folder now: asked for, and replaced once
      // the folder takes the new one.
      setFlags(m_waiting, false);
      askOrWait(true);
      break;
    default:
      break;
  }
}

void SyncFlow::keep() {
  const QByteArray passphrase = m_passphrase;
  dropPassphrase();
  const quint64 generation = m_generation;
  onWorker(
      this, [store = m_hooks.store, folder = m_folder, passphrase] { return store(folder, passphrase); },
      [this, generation](bool stored) {
        if (generation != m_generation) return;
        if (!stored)
          vlog::line(
              QStringLiteral("vellumbox: sync: no keyring took the passphrase: it is asked at each start"));
        setFlags(m_waiting, stored);
      });
}

void SyncFlow::setFlags(bool waiting, bool kept) {
  if (waiting == m_waiting && kept == m_kept) return;
  m_waiting = waiting;
  m_kept = kept;
  emit changed();
}

void SyncFlow::dropPassphrase() {
  m_passphrase.fill('\0');
  m_passphrase.clear();
}
