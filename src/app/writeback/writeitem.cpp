/*
 * Turns a stored item into one ClipboardPayload according to its kind and hands it to the
 * platform's write, stopping at the first error.
 */
#include "app/writeback/writeitem.h"

#include "app/writeback/clipboardwrite.h"
#include "core/files.h"
#include "core/ownwrite.h"
#include "core/store.h"

Error writeItem(const Store& store, const Item& item, bool plain, bool primaryToo) {
  ownWriteHash().set(item.Hash);

  ClipboardPayload payload;
  if (item.Kind == kind::Files) {
    payload.files = item.Files;
  } else if (item.Kind == kind::Image) {
    const QString path = store.imagePath(item);
    Result<QByteArray> bytes = files::readFile(path);
    if (!bytes.ok()) return bytes.error();
    // An empty png counts as unset in the payload and would fail only as "nothing to write"; this
    // error names the file.
    if (bytes.value().isEmpty()) return Error(QStringLiteral("%1: the image file is empty").arg(path));
    payload.png = std::move(bytes).value();
  } else {
    payload.text = item.Text;
    if (!plain) payload.html = item.HTML;
  }
  if (const Error e = writeClipboard(payload)) return e;
  if (primaryToo) return writeToolkitClipboard(payload, QClipboard::Selection);
  return {};
}
