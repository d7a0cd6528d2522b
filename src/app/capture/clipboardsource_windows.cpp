/*
 * Supplies the change callback with clipboard data: read through the system functions under the
 * Windows platform plug-in, the toolkit's own under others. One static object is reused, so each
 * call there clears its cache and returns the same pointer. The system functions run only when a
 * format list or representation is later asked for.
 */
#include "app/capture/clipboardmime.h"
#include "app/capture/clipboardsource.h"
#include "system/system.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>

namespace {

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

template <class T, class F>
auto mapped(std::optional<T> value, F f) -> std::optional<decltype(f(*value))> {
  if (!value) return std::nullopt;
  return f(*value);
}

ClipboardReader seamReader() {
  ClipboardReader reader;
  reader.formats = [] {
    QStringList names;
    for (const std::string& name : sys::clipboardFormats()) names << fromUtf8(name);
    return names;
  };
  reader.files = [] {
    return mapped(sys::clipboardFiles(), [](const std::vector<std::string>& paths) {
      QStringList out;
      for (const std::string& path : paths) out << QDir::fromNativeSeparators(fromUtf8(path));
      return out;
    });
  };
  reader.text = [] { return mapped(sys::clipboardText(), fromUtf8); };
  reader.html = [] { return mapped(sys::clipboardHtml(), fromUtf8); };
  reader.png = [] {
    return mapped(sys::clipboardPng(), [](const std::vector<std::uint8_t>& png) {
      return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    });
  };
  return reader;
}

}  // namespace

const QMimeData* clipboardNow() {
  // Another platform plug-in (offscreen, in tests) keeps a clipboard of its own.
  if (QGuiApplication::platformName() != QLatin1String("windows"))
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  // Lives as long as the process, like the toolkit's own clipboard data.
  static ClipboardMime mime(seamReader());
  // Without this, a second copy would be answered with the formats and contents cached for the
  // first.
  mime.refresh();
  return &mime;
}
