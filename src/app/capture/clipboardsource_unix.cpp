/*
 * Reads the regular clipboard through the toolkit, not the mouse selection.
 */
#include "app/capture/clipboardsource.h"

#include <QClipboard>
#include <QGuiApplication>

const QMimeData* clipboardNow() {
  return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}
