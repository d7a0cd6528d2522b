#include "app/clipboardwrite.h"

#include "app/waylandside.h"

// Stops at a toolkit error; the Wayland write does not affect the result.
Error writeClipboard(const ClipboardPayload& payload) {
  if (Error e = writeToolkitClipboard(payload)) return e;
  writeWaylandClipboard(payload);
  return {};
}
