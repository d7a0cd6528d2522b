/*
 * Stands in where there is no Wayland side: starting and stopping do nothing, the yes-or-no calls
 * answer false, and sendPasteKeys ignores the route and calls sys::sendPaste.
 */
#include "app/waylandside.h"

#include "system/system.h"

#include <string>

void startWaylandSide(Application&) {}
void stopWaylandSide() {}
bool writeWaylandClipboard(const ClipboardPayload&) {
  return false;
}
void shortcutChanged(Application&, const QString&) {}
bool portalShortcutBound() {
  return false;
}
bool waylandSession() {
  return false;
}
bool waylandKeyboard() {
  return false;
}
PasteRoute pasteRoute() {
  return PasteRoute::X;
}
std::string sendPasteKeys(PasteRoute, sys::PasteChord chord) {
  return sys::sendPaste(chord);
}
