/*
 * Translates key presses, wheel turns and typed text into calls on the view, keeping no state of
 * its own. The key functions and wheel return true when the event is used up, also where it
 * deliberately does nothing, and false to leave it to others. stripKey declines Ctrl with a digit
 * or comma, and Escape once the query is empty; rootKey has the rules for these. The label
 * functions at the end turn shortcut names into localised text.
 */
#include "ui/keys.h"

#include "locales/catalog_gen.h"
#include "ui/cardtext.h"
#include "ui/strippane.h"
#include "ui/stripview.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace keys {

namespace {

// The modifiers that choose a row: keypad and group switches do not.
Qt::KeyboardModifiers mods(const QKeyEvent& event) {
  return event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool isEnter(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

bool searchKey(stripView& view, const QKeyEvent& event, bool composing) {
  // While an input method is composing, Enter, Tab and Down belong to it.
  if (composing) return false;
  const int key = event.key();
  const Qt::KeyboardModifiers m = mods(event);
  if (isEnter(key)) {
    // The settings page hides the results: nothing is pasted or copied unseen.
    if (view.settingsOpen) return m == Qt::NoModifier || m == Qt::ShiftModifier || m == Qt::ControlModifier;
    // The comma runs the call and then returns true, so the key counts as handled whatever the
    // call did.
    if (m == Qt::NoModifier) return view.pasteChosen(false), true;
    if (m == Qt::ShiftModifier) return view.pasteChosen(true), true;
    if (m == Qt::ControlModifier) return view.copyChosen(), true;
    return false;
  }
  if ((key == Qt::Key_Down || key == Qt::Key_Tab) && m == Qt::NoModifier) {
    view.focusStrip();
    return true;
  }
  return false;
}

bool stripKey(stripView& view, const QKeyEvent& event) {
  const int key = event.key();
  const Qt::KeyboardModifiers m = mods(event);
  const bool vertical = view.vertical;
  // Ctrl combinations are settled entirely in this block. Without the final return false, Ctrl
  // with an arrow or Home would fall through to the plain keys below.
  if (m == Qt::ControlModifier) {
    if (isEnter(key) || key == Qt::Key_C) return view.copyChosen(), true;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
      // With no current item there is nothing to remove, but the key is still used up.
      if (const ItemPtr item = view.current()) view.remove(item->ID);
      return true;
    }
    if (key == Qt::Key_F) return view.focusSearch(), true;
    if (key == Qt::Key_Z) return view.undoRemove(), true;
    if (key == Qt::Key_P) {
      if (const ItemPtr item = view.current()) view.togglePin(item->ID);
      return true;
    }
    return false;
  }
  // Shift is let through for Shift+Enter and Shift+Tab. Home, End, Space and the arrows therefore
  // act the same with it, while the cases that test bare refuse it.
  if (m != Qt::NoModifier && m != Qt::ShiftModifier) return false;
  const bool bare = m == Qt::NoModifier;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      view.pasteChosen(/*plain=*/!bare);
      return true;
    case Qt::Key_Escape:
      // The first Escape empties a query such as "abc"; the next finds it empty and is declined,
      // which leaves it for rootKey to close the panel.
      if (!bare || view.query.value().isEmpty()) return false;
      view.query = QString();
      return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (!bare) return false;
      if (const ItemPtr item = view.current()) view.remove(item->ID);
      return true;
    case Qt::Key_F2:
      if (!bare) return false;
      if (const ItemPtr item = view.current()) view.edit(item->ID);
      return true;
    case Qt::Key_Tab:
      if (!bare) return false;
      return true;  // the focus stays on the list
    // Qt reports Shift+Tab as Backtab with Shift still set, so bare is not tested here.
    case Qt::Key_Backtab:
      view.focusSearch();
      return true;
    case Qt::Key_Space:
      return true;
    case Qt::Key_Home:
      view.moveTo(0);
      return true;
    case Qt::Key_End:
      view.moveTo(view.results.value().size() - 1);
      return true;
    case Qt::Key_Up:
      if (!vertical) return view.focusSearch(), true;
      {
        const qsizetype i = view.indexOf(view.selected);
        // From the first row, or with an index below zero, Up leaves the list for the search
        // field; from index 3 it moves one row up.
        if (i <= 0) return view.focusSearch(), true;
      }
      view.move(-1);
      return true;
    // Arrows across the list's direction are used up without moving anything.
    case Qt::Key_Down:
      if (vertical) view.move(+1);
      return true;
    case Qt::Key_Left:
      if (!vertical) view.move(-1);
      return true;
    case Qt::Key_Right:
      if (!vertical) view.move(+1);
      return true;
    case Qt::Key_Slash:
      if (!bare) return false;
      view.focusSearch();
      return true;
    default:
      return false;
  }
}

// Escape peels off one layer at a time: an open settings page closes first, and only another press
// hides the panel.
bool rootKey(stripView& view, const QKeyEvent& event) {
  const int key = event.key();
  const Qt::KeyboardModifiers m = mods(event);
  if (key == Qt::Key_Escape && m == Qt::NoModifier) {
    if (view.settingsOpen) {
      view.settingsOpen = false;
      view.focusStrip();
    } else if (view.act) {
      view.act->hidePanel(true);
    }
    return true;
  }
  if (m == Qt::ControlModifier) {
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
      // Ctrl+1 gives index 0 and Ctrl+9 gives index 8. While the settings page hides the results
      // the key is used up but pastes nothing.
      if (!view.settingsOpen) view.pasteAt(key - Qt::Key_1, false);
      return true;
    }
    if (key == Qt::Key_Comma) {
      view.settingsOpen = !view.settingsOpen;
      return true;
    }
  }
  return false;
}

// Turns a mainly vertical wheel movement into sideways scrolling: at offset 300 a dy of 120 asks
// for 420. Equal or mainly horizontal movement is declined, as is the vertical layout.
bool wheel(stripView& view, double dx, double dy) {
  if (view.vertical) return false;
  if (std::abs(dy) <= std::abs(dx)) return false;
  if (view.strip) view.strip->scrollAlong(view.scroll.offset.value().x() + dy);
  return true;
}

void insertText(stripView& view, const QString& text) {
  if (text.trimmed().isEmpty() || !view.search) return;
  view.search->setFocus(Qt::OtherFocusReason);
  // Moving to the end without marking drops any selection, which insert would otherwise replace:
  // "ab" fully selected plus "c" becomes "abc".
  view.search->end(false);
  view.search->insert(text);
}

// Moves just the focus; the composed text itself is not inserted here.
void compose(stripView& view, const QString& text) {
  if (!text.isEmpty()) view.focusSearch();
}

QString enterKey() {
  return locales::KeyEnter();
}

QString deleteKey() {
  return locales::KeyDelete();
}

QString keyLabel(const QString& name) {
  if (name == u"Ctrl") return locales::KeyCtrl();
  if (name == u"Alt") return locales::KeyAlt();
  if (name == u"Shift") return locales::KeyShift();
  if (name == u"Super") return locales::KeySuper();
  if (name == u"Enter") return enterKey();
  if (name == u"Delete") return deleteKey();
  if (name == u"Space") return locales::KeySpace();
  if (name == u"Backspace") return locales::KeyBackspace();
  return name;
}

// Each part is translated on its own, and names keyLabel does not know, such as "V", stay as they
// are.
QString shortcutLabel(const QString& textForm) {
  QStringList parts = textForm.split(u'+');
  for (QString& part : parts) part = keyLabel(part);
  return parts.join(u'+');
}

QString chordLabel(unsigned modifiers, const QString& key) {
  return shortcutLabel(Shortcut{modifiers, key}.normalForm());
}

}  // namespace keys
