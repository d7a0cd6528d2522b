#pragma once
// Finding items as the user types: every item carries its search text, folded once when it
// enters the store; a query is folded and split into words, and an item matches when each
// word occurs in its text.
//
// The search text is the item's text, each file path and the source application's name, one
// per line, folded. The line breaks keep a word from matching across parts, and since a
// word never holds a line break, each part can be searched on its own: that lets an item
// keep its search text compactly (see SearchText in item.h).

#include "core/fold.h"
#include "core/item.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// The search text an item keeps (Item::search).
SearchText searchKey(const Item& item);

// The same search text written out whole, as one folded text.
QString foldedSearchText(const Item& item);

// The folded query split at runs of white space; an empty or blank query has no words.
QStringList queryWords(const QString& query);

// Whether every word occurs in the folded search text (in any order, overlaps allowed).
// With no words, everything matches.
bool matches(const QString& searchText, const QStringList& words);

// The same test on an item, through the search text it keeps.
bool matches(const Item& item, const QStringList& words);

// The items whose search text matches the words, in the order given: a new list of the
// same pointers.
QList<ItemPtr> filterItems(const QList<ItemPtr>& items, const QStringList& words);

// A list of items made ready for searching it again and again (once per keystroke): what
// the scan reads of each item, gathered in one array. It keeps a copy of the list, so the
// items stay alive while it describes them.
class SearchIndex {
public:
  SearchIndex();
  ~SearchIndex();

  // Describes items from now on; nothing to do when it already does.
  void update(const QList<ItemPtr>& items);
  // As filterItems on the list last given to update.
  QList<ItemPtr> filter(const QStringList& words) const;
  // Describes no list, and keeps none alive.
  void clear();

private:
  struct Entries;
  QList<ItemPtr> m_items;
  std::unique_ptr<Entries> m_entries;
};
