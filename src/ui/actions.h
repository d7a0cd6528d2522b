#pragma once
// What the history panel asks of the application. The application implements it; panel
// tests give the view a recording fake instead.

#include "core/item.h"

class actions {
public:
  virtual ~actions() = default;

  // Puts the item back on the clipboard (plain: its text without the HTML), moves it to
  // the top, hides the panel giving the focus back and, when direct pasting is on, pastes
  // into that window. When the clipboard write fails the panel stays open. UI thread.
  virtual void paste(const ItemPtr& item, bool plain) = 0;
  // The same without pasting, whatever the settings say. UI thread.
  virtual void copyOnly(const ItemPtr& item) = 0;
  // Hides the panel; restore gives the focus back to the window that had it before the
  // panel was shown. Any thread.
  virtual void hidePanel(bool restore) = 0;
};
