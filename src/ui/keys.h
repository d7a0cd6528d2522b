#pragma once
// The panel's key tables and the other input handlers of the card list: what the search
// field, the list and the panel root do with a key, how a wheel turns the bottom strip,
// and how text typed on the list reaches the search field. Each handler returns whether
// it handled the event; an unhandled key goes on to the element's own handling and then
// to the enclosing elements.

#include "core/shortcut.h"

#include <QString>
#include <Qt>

class QKeyEvent;
class QWheelEvent;
class stripView;

namespace keys {

// The search field, before its own editing. composing: an input-method composition is
// under way, which then gets every key.
bool searchKey(stripView& view, const QKeyEvent& event, bool composing);
// The card list.
bool stripKey(stripView& view, const QKeyEvent& event);
// The panel root: Escape closes the settings page or hides the panel; Ctrl+1…Ctrl+9 paste
// a result and Ctrl+"," toggles the settings page when nothing inside took the key.
bool rootKey(stripView& view, const QKeyEvent& event);
// The card list's wheel; the vertical delta is in pixels, positive towards the end.
bool wheel(stripView& view, double dx, double dy);

// Text committed on the card list: appended to the search field, which takes the focus.
void insertText(stripView& view, const QString& text);
// A composition started on the card list: the search field takes the focus first.
void compose(stripView& view, const QString& text);

// The key texts of the hints.
QString enterKey();
QString deleteKey();

// A key or modifier of the shortcut text form as the interface's language names it on key
// caps and hints ("Shift" is "Mayús" in Spanish, "Enter" "Intro"); letters, digits and
// the other names as they stand.
QString keyLabel(const QString& name);
// Each part of a shortcut's text form through keyLabel, joined by "+": for showing only,
// the stored and registered form stays as it is.
QString shortcutLabel(const QString& textForm);
// The same for modifiers (Shortcut bits) and a key.
QString chordLabel(unsigned modifiers, const QString& key);

}  // namespace keys
