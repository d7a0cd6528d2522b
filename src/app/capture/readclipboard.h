#pragma once
// Reading what a copy offers, in the order of preference: files, then text (with its HTML),
// then a PNG image. Only the representations named here are ever requested: on X11 a read
// of a meta target such as MULTIPLE or TIMESTAMP can block and empty the clipboard.

#include "core/item.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

class QMimeData;

struct ClipboardRead {
  Item item;         // Kind and content set; Hash, ID, Created and Source are filled later
  QByteArray image;  // the PNG bytes of an "image" item, else empty
};

// formats is the list of representation names the clipboard offers (mime->formats()).
std::optional<ClipboardRead> readClipboard(const QMimeData* mime, const QStringList& formats);

// The local paths of a file-list copy, in clipboard order: "text/uri-list", else
// "x-special/gnome-copied-files". Non-local URLs are left out; separators are the system's.
QStringList clipboardFiles(const QMimeData* mime, const QStringList& formats);

// The content digest of an item that readClipboard built; image holds its PNG bytes.
QString contentHash(const Item& item, const QByteArray& image);
