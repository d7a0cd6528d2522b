#include "app/clipboardwrite.h"

Error writeClipboard(const ClipboardPayload& payload) {
  return writeToolkitClipboard(payload);
}
