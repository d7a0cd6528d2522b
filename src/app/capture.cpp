#include "app/capture.h"

#include "app/application.h"
#include "app/clipboardsource.h"
#include "app/readclipboard.h"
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
  if (app.clipboardExcluded && app.clipboardExcluded()) return skip();

  SourceApp source = app.frontmostApp ? app.frontmostApp() : SourceApp();
  if (isExcluded(app, source)) return skip();

  std::optional<ClipboardRead> read = readClipboard(mime, formats);
  if (!read) return skip();

  const QString ownHash = toolkit ? ownWriteHash().take() : QString();
  read->item.ID = newID();
  read->item.Created = Timestamp::now();

  tasks::captures().start(
      [&app, item = std::move(read->item), image = std::move(read->image), ownHash, source, path]() mutable {
        capture(app, std::move(item), image, ownHash, std::move(source), path);
      });
  qCDebug(lcTrace, "vellumbox: change taken");
}

void capture(Application& app, Item item, const QByteArray& imageBytes, const QString& ownHash,
             SourceApp source, CapturePath path) {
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
    if (app.decorate) source = app.decorate(source);
  }
  item.Source = std::move(source);

  if (const Error error = app.store->Add(item, imageBytes)) {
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
  return excludedBy(source, app.settings->Get().ExcludedApps);
}
