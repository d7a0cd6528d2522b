#include "app/capture/readclipboard.h"

#include "core/classify.h"
#include "core/pngheader.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kPlain = QStringLiteral("text/plain");
const QString kHtml = QStringLiteral("text/html");
const QString kPng = QStringLiteral("image/png");

// Only file: URIs with an absolute path name files; a path with a NUL in it names none.
// On Windows a host is a network share's server ("\\server\share\a", as Explorer copies
// files from a share); elsewhere only this machine's (no host, or "localhost") are files.
QStringList localPaths(const QList<QUrl>& urls) {
  QStringList paths;
  for (QUrl url : urls) {
    if (!url.isValid() || url.scheme().compare(u"file", Qt::CaseInsensitive) != 0) continue;
    const QString host = url.host();
    const bool thisMachine = host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0;
#ifndef Q_OS_WIN
    if (!thisMachine) continue;
#endif
    if (thisMachine) url.setHost(QString());
    const QString path = url.toLocalFile();
    if (path.contains(QChar(0)) || !QDir::isAbsolutePath(path)) continue;
    paths << QDir::toNativeSeparators(path);
  }
  return paths;
}

// "copy" or "cut" on the first line, then one URL per line.
QList<QUrl> gnomeFileUrls(const QByteArray& data) {
  QList<QUrl> urls;
  const QList<QByteArray> lines = data.split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (!line.isEmpty()) urls << QUrl::fromEncoded(line, QUrl::StrictMode);
  }
  return urls;
}

bool offersText(const QMimeData* mime, const QStringList& formats) {
  // Some owners offer only "text/plain;charset=utf-8", which the toolkit reads as text too.
  return mime->hasText() || formats.contains(kPlain) ||
         formats.contains(QStringLiteral("text/plain;charset=utf-8"));
}

}  // namespace

QStringList clipboardFiles(const QMimeData* mime, const QStringList& formats) {
  if (formats.contains(kUriList)) {
    const QStringList paths = localPaths(mime->urls());
    if (!paths.isEmpty()) return paths;
  }
  if (formats.contains(kGnomeFiles)) return localPaths(gnomeFileUrls(mime->data(kGnomeFiles)));
  return {};
}

std::optional<ClipboardRead> readClipboard(const QMimeData* mime, const QStringList& formats) {
  if (!mime) return std::nullopt;

  const QStringList files = clipboardFiles(mime, formats);
  if (!files.isEmpty()) {
    ClipboardRead read;
    read.item.Kind = kind::Files;
    read.item.Files = files;
    read.item.Text = files.join(u'\n');
    return read;
  }

  if (offersText(mime, formats)) {
    const QString text = mime->text();
    if (!text.trimmed().isEmpty()) {
      ClipboardRead read;
      read.item.Kind = classify(text);
      read.item.Text = text;
      if (formats.contains(kHtml)) read.item.HTML = mime->html();
      return read;
    }
  }

  if (formats.contains(kPng)) {
    QByteArray png = mime->data(kPng);
    if (png.isEmpty()) return std::nullopt;
    const std::optional<PngSize> size = readPngHeader(png);
    if (!size) return std::nullopt;
    ClipboardRead read;
    read.item.Kind = kind::Image;
    read.item.Width = size->width;
    read.item.Height = size->height;
    read.image = std::move(png);
    return read;
  }
  return std::nullopt;
}

QString contentHash(const Item& item, const QByteArray& image) {
  if (item.Kind == kind::Files) return hashOf(kind::Files, item.Text.toUtf8());
  if (item.Kind == kind::Image) return hashOf(kind::Image, image);
  return hashOf(kind::Text, item.Text.toUtf8());
}
