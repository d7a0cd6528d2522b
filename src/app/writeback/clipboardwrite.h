#pragma once
// Writing one thing to the system clipboard. writeItem decides what an item becomes; each
// platform's clipboardwrite_*.cpp turns the payload into its own clipboard formats.
// UI thread.

#include "core/error.h"

#include <QByteArray>
#include <QClipboard>
#include <QString>
#include <QStringList>

// Exactly one of files, png and text is set; the first set in that order is written.
struct ClipboardPayload {
  QString text;       // the text as stored (LF line ends); offered as plain text
  QString html;       // with text only: the stored HTML fragment, offered after the text
  QByteArray png;     // the bytes of a PNG file, offered unchanged as "image/png"
  QStringList files;  // full local paths, in order, offered as a file list
};

// Replaces the clipboard's content. Fails, leaving the clipboard as it was, when png is
// not a PNG that decodes or when nothing is set.
Error writeClipboard(const ClipboardPayload& payload);
// The same through the toolkit's own clipboard write; with QClipboard::Selection into the
// X11 PRIMARY selection (nothing on platforms without one).
Error writeToolkitClipboard(const ClipboardPayload& payload, QClipboard::Mode mode = QClipboard::Clipboard);
