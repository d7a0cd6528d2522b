// The clipboard write through the toolkit: X11 and the other free desktops, and any
// platform plug-in that keeps its own clipboard (offscreen, in tests).

#include "app/writeback/clipboardwrite.h"

#include "core/pngcodec.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <memory>

namespace {

// File managers of the free desktops paste files only from this list: "copy", then one
// URL per line.
QByteArray copiedFiles(const QList<QUrl>& urls) {
  QByteArray list = "copy";
  for (const QUrl& url : urls) list += '\n' + url.toEncoded();
  return list;
}

}  // namespace

Error writeToolkitClipboard(const ClipboardPayload& payload, QClipboard::Mode mode) {
  auto mime = std::make_unique<QMimeData>();
  if (!payload.files.isEmpty()) {
    QList<QUrl> urls;
    for (const QString& path : payload.files) urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), copiedFiles(urls));
  } else if (!payload.png.isEmpty()) {
    if (const Error e = checkPng(payload.png))
      return Error(QStringLiteral("the image is not a valid PNG: %1").arg(e.message()));
    mime->setData(QStringLiteral("image/png"), payload.png);
  } else if (!payload.text.isEmpty()) {
    mime->setText(payload.text);
    if (!payload.html.isEmpty()) mime->setHtml(payload.html);
  } else {
    return Error(QStringLiteral("nothing to write"));
  }
  QGuiApplication::clipboard()->setMimeData(mime.release(), mode);
  return {};
}
