/*
 * Turns an executable's path into PNG bytes by trying three sources in turn: the shell's own PNG,
 * the icon its desktop entry names, then the icon of one of its windows. The first to yield
 * anything wins. The shell's bytes are returned as they come, while the other two arrive as images
 * and go through toPng. An empty value at each stage means "none here", so no error is reported.
 */
#include "app/capture/shellicon.h"

#include "system/system.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QThread>

namespace {

QImage themeIcon(const QString& exePath, int size) {
  const QString name = QString::fromStdString(sys::desktopIconName(exePath.toStdString()));
  if (name.isEmpty()) return {};
  const QIcon icon = QDir::isAbsolutePath(name) ? QIcon(name) : QIcon::fromTheme(name);
  if (icon.isNull()) return {};
  return icon.pixmap(QSize(size, size), 1.0).toImage();
}

QImage windowIcon(const QString& exePath, int size) {
  const sys::WindowHandle window = sys::applicationWindow(exePath.toStdString());
  if (!window) return {};
  const sys::ArgbImage argb = sys::windowIcon(window, size);
  if (argb.pixels.empty()) return {};
  QImage img(argb.width, argb.height, QImage::Format_ARGB32);
  for (int y = 0; y < argb.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // Source rows are packed, so row y starts at y * width; the product is taken in std::size_t so
    // that it cannot overflow int.
    std::copy_n(argb.pixels.data() + std::size_t(y) * std::size_t(argb.width), argb.width, line);
  }
  return img;
}

// Exactly size x size: scaled to fit, centred on transparency.
QByteArray toPng(const QImage& icon, int size) {
  QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  // A 64x32 icon at size 128 is scaled to 128x64 and drawn at (0, 32).
  const QImage scaled = icon.size() == QSize(size, size)
                            ? icon
                            : icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  {
    // The scope ends the painter before the canvas is converted and saved.
    QPainter p(&canvas);
    p.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!canvas.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) return {};
  return png;
}

QByteArray render(const QString& exePath, int size) {
  const std::vector<std::uint8_t> shell = sys::shellIconPng(exePath.toStdString(), size);
  if (!shell.empty()) return QByteArray(reinterpret_cast<const char*>(shell.data()), qsizetype(shell.size()));
  QImage icon = themeIcon(exePath, size);
  if (icon.isNull()) icon = windowIcon(exePath, size);
  if (icon.isNull()) return {};
  return toPng(icon, size);
}

}  // namespace

QByteArray shellIconPng(const QString& exePath, int size) {
  if (exePath.isEmpty() || size <= 0) return {};
  // Pixmaps and icon engines belong to the GUI thread.
  QCoreApplication* app = QGuiApplication::instance();
  // The cast of a null instance is null too, so app can be used below.
  if (!qobject_cast<QGuiApplication*>(app)) return {};
  // A blocking queued call to the caller's own thread would deadlock.
  if (QThread::currentThread() == app->thread()) return render(exePath, size);
  QByteArray png;
  // The caller is blocked until the lambda has run, so capturing locals by reference holds.
  QMetaObject::invokeMethod(
      app, [&] { png = render(exePath, size); }, Qt::BlockingQueuedConnection);
  return png;
}
