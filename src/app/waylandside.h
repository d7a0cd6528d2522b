#pragma once
// The Wayland side beside the toolkit's X clipboard, in Wayland sessions where the program
// is an X client through XWayland: every copy of the seat through data-control, the
// write-back to the seat's clipboard, and pasting through the virtual keyboard. Outside
// Wayland sessions (and on Windows) none of it runs and everything is as on X.

#include "system/system.h"

#include <QString>
#include <string>

struct ClipboardPayload;
class Application;

// Starts the side and logs one line of what the session offers; UI thread, from
// startCapture. stopWaylandSide ends it; no change is posted after it returns.
void startWaylandSide(Application& app);
void stopWaylandSide();

// Sets the seat's clipboard through data-control, when it runs, instead of the toolkit's
// X clipboard: XWayland passes it to X itself. Writing both at once races XWayland's own
// bridging, which can leave each side waiting on the other. False when data-control does
// not run (or the payload is empty); UI thread.
bool writeWaylandClipboard(const ClipboardPayload& payload);

// A Wayland session: the side reached a compositor. And whether its virtual keyboard
// types the pastes. Any thread.
bool waylandSession();
bool waylandKeyboard();

// After each change of the registered shortcut (empty: none): in a Wayland session it is
// bound through the desktop's GlobalShortcuts portal too, and once the portal has bound
// it the X key grab is dropped (both would toggle the panel on one press). UI thread.
void shortcutChanged(Application& app, const QString& text);
// Whether the portal has bound the shortcut. UI thread.
bool portalShortcutBound();

// How a paste reaches the window that had the focus before the panel.
enum class PasteRoute {
  X,                // XTest: an X session, or an X window under XWayland
  VirtualKeyboard,  // the compositor's virtual keyboard reaches every window
  CopyOnly,         // nothing can type into the window: the item is only copied
};
PasteRoute pasteRoute();
// Types the chord by that route; an error message, empty on success. Any thread.
std::string sendPasteKeys(PasteRoute route, sys::PasteChord chord);
