// The clipboard write on Windows, through the seam: the formats Windows programs read
// ("PNG" and a bitmap, "HTML Format" with its offsets, a file drop), which the toolkit's
// own write does not all offer.

#include "app/writeback/clipboardwrite.h"

#include "system/system.h"

#include <QDir>
#include <QGuiApplication>

Error writeClipboard(const ClipboardPayload& payload) {
  // Another platform plug-in (offscreen, in tests) keeps a clipboard of its own.
  if (QGuiApplication::platformName() != QLatin1String("windows")) return writeToolkitClipboard(payload);
  sys::ClipboardWrite write;
  if (!payload.files.isEmpty()) {
    for (const QString& path : payload.files)
      write.files.push_back(QDir::toNativeSeparators(path).toStdString());
  } else if (!payload.png.isEmpty()) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload.png.constData());
    write.png.assign(bytes, bytes + payload.png.size());
  } else if (!payload.text.isEmpty()) {
    write.text = payload.text.toStdString();
    write.html = payload.html.toStdString();
  } else {
    return Error(QStringLiteral("nothing to write"));
  }
  const std::string error = sys::writeClipboard(write);
  if (!error.empty()) return Error(QString::fromStdString(error));
  return {};
}
