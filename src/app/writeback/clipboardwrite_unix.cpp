/*
 * Tries the Wayland clipboard first and falls back to the toolkit's.
 */
#include "app/writeback/clipboardwrite.h"

#include "app/waylandside.h"

Error writeClipboard(const ClipboardPayload& payload) {
  if (writeWaylandClipboard(payload)) return {};
  return writeToolkitClipboard(payload);
}
