#include "app/capture/capture.h"

#include "app/application.h"
#include "app/capture/clipboardsource.h"
#include "app/capture/readclipboard.h"
#include "app/tasks.h"
#include "app/trace.h"
#include "app/waylandside.h"
#include "core/classify.h"
#include "core/log.h"
#include "core/ownwrite.h"
#include "core/secrets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>

namespace {

// The changes' capture tasks run side by side (a large image is hashed while a text copied
// after it is read), but each adds its item only once the change before it has added or
// dropped its own: copies reach the history in the order they were made. The pool starts
// tasks in the order they come, so the change whose turn it is has always started.
class Turns {
public:
  quint64 take() { return m_issued++; }  // UI thread
  void await(quint64 turn) {
    std::unique_lock lock(m_mu);
    m_cv.wait(lock, [&] { return m_current == turn; });
  }
  void pass(quint64 turn) {
    {
      std::lock_guard lock(m_mu);
      m_current = turn + 1;
    }
    m_cv.notify_all();
  }

private:
  std::mutex m_mu;
  std::condition_variable m_cv;
  quint64 m_issued = 0;
  quint64 m_current = 0;
};

Turns& turns() {
  static Turns t;
  return t;
}

}  // namespace

// One change's place in the order: awaited before its item is added, passed on however its
// task ends.
class CaptureTurn {
public:
  explicit CaptureTurn(quint64 turn) : m_turn(turn) {}
  CaptureTurn(const CaptureTurn&) = delete;
  CaptureTurn& operator=(const CaptureTurn&) = delete;
  ~CaptureTurn() {
    await();
    turns().pass(m_turn);
  }
  void await() {
    if (m_waited) return;
    turns().await(m_turn);
    m_waited = true;
  }

private:
  quint64 m_turn;
  bool m_waited = false;
};

void startCapture(Application& app) {
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &app,
                   [&app] { clipboardChanged(app, clipboardNow()); });
  startWaylandSide(app);
}

void stopCapture(Application& app) {
  QObject::disconnect(QGuiApplication::clipboard(), nullptr, &app, nullptr);
  stopWaylandSide();
}

void clipboardChanged(Application& app, const QMimeData* mime, CapturePath path) {
  // Whatever happens below, a pending own write-back belongs to this change and no other.
  // The Wayland path never sees the program's own selection, so it leaves the hash alone.
  const bool toolkit = path == CapturePath::Toolkit;
  auto skip = [toolkit] {
    if (toolkit) ownWriteHash().take();
    qCDebug(lcTrace, "vellumbox: change skipped");
  };

  const QStringList formats = mime ? mime->formats() : QStringList();
  if (isConcealed(formats)) return skip();
  if (app.wiring().clipboardExcluded && app.wiring().clipboardExcluded()) return skip();

  SourceApp source = app.wiring().frontmostApp ? app.wiring().frontmostApp() : SourceApp();
  if (isExcluded(app, source)) return skip();

  std::optional<ClipboardRead> read = readClipboard(mime, formats);
  if (!read) return skip();

  const QString ownHash = toolkit ? ownWriteHash().take() : QString();
  read->item.ID = newID();
  read->item.Created = Timestamp::now();

  tasks::captures().start([&app, item = std::move(read->item), image = std::move(read->image), ownHash,
                           source, path, turn = turns().take()]() mutable {
    CaptureTurn inTurn(turn);
    capture(app, std::move(item), image, ownHash, std::move(source), path, &inTurn);
  });
  qCDebug(lcTrace, "vellumbox: change taken");
}

void capture(Application& app, Item item, const QByteArray& imageBytes, const QString& ownHash,
             SourceApp source, CapturePath path, CaptureTurn* turn) {
  item.Hash = contentHash(item, imageBytes);
  // Here, off the UI thread: the scan reads up to 64 KiB.
  item.Secret = secrets::detect(item);
  // Our own write-back: the store keeps the item's source when the new one is empty.
  const bool ownWrite = !ownHash.isEmpty() && ownHash == item.Hash;
  if (!ownWrite && captureEchoes().echo(path, item.Hash)) {
    qCDebug(lcTrace, "vellumbox: change seen on the other path already");
    return;
  }
  if (ownWrite) {
    source = SourceApp();
  } else {
    if (isExcluded(app, source)) return;  // the settings may have changed since the callback
    if (app.wiring().decorate) source = app.wiring().decorate(source);
  }
  item.Source = std::move(source);

  if (turn) turn->await();
  if (const Error error = app.store()->Add(item, imageBytes)) {
    vlog::line(QStringLiteral("vellumbox: add: %1").arg(error.message()));
    return;
  }
  if (!ownWrite) app.notifyCopied(item, imageBytes);
}

bool excludedBy(const SourceApp& source, const QList<ExcludedApp>& excluded) {
  for (const ExcludedApp& entry : excluded) {
    if (sameApp(source.ID, source.Path, entry)) return true;
  }
  return false;
}

bool isExcluded(const Application& app, const SourceApp& source) {
  return excludedBy(source, app.settings()->Get().ExcludedApps);
}
