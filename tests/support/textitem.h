#pragma once
// A text item as the capture makes one, for tests that fill a history.

#include "core/item.h"
#include "core/timestamp.h"

// A new ID, the text's content hash, and the time it was created (now unless given).
inline Item textItem(const QString& text, const Timestamp& created = Timestamp::now()) {
  Item item;
  item.ID = newID();
  item.Kind = kind::Text;
  item.Text = text;
  item.Hash = hashOf(kind::Text, text.toUtf8());
  item.Created = created;
  return item;
}
