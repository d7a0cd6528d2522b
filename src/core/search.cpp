#include "core/search.h"

#include "core/bytesearch.h"
#include "core/lastsource.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/simd.h"

namespace {
// A copy followed by kScanSlack zero bytes, which the array keeps as long as it is not changed.
QByteArray withSlack(QByteArrayView bytes) {
  QByteArray out(bytes.size() + kScanSlack, '\0');
  std::memcpy(out.data(), bytes.data(), size_t(bytes.size()));
  out.truncate(bytes.size());
  return out;
}
}  // namespace

namespace {
// A text this long keeps no folded copy when its characters fold on their own: that halves
// what a history of long texts takes (10 MB of them in about 15 MB rather than 25), in any
// script, while a search scans them at about a third of the speed of a copy (a few
// milliseconds for those 10 MB), starting a comparison only at the characters that fold to
// a word's first.
constexpr qsizetype kFoldedCopyUpTo = 2048;
}  // namespace

SearchText searchKey(const Item& item) {
  QByteArray text;
  const QByteArray& bytes = item.Text.bytes();
  bool asItGoes = false;
  bool changes = true;
  if (!item.Text.isAscii() && bytes.size() > kFoldedCopyUpTo && foldsEachCharacter(bytes, &changes)) {
    if (changes)
      asItGoes = true;
    else
      text = bytes;
  } else if (!item.Text.isAscii() && !foldPacked(bytes, text)) {
    text = packUtf16(fold(item.Text.toString()));
  }
  // A text that folding leaves as it is (most in scripts without capitals) shares its bytes.
  if (!text.isEmpty() && text == bytes) text = bytes;
  // Most items have no files and share their application with the item before: its folded
  // name is made once and shared (on each thread, as the store is read on several).
  LastSource* last = lastSource();
  QByteArray rest;
  if (last && item.Files.isEmpty() && item.Source.Name == last->name && !last->rest.isNull()) {
    rest = last->rest;
  } else {
    QString parts;
    // A file list's text is its paths, one per line: searching them again finds nothing new.
    if (!item.Files.isEmpty() && !(PackedText(item.Files.join(u'\n')) == item.Text)) {
      for (const QString& path : item.Files) parts += fold(path) + u'\n';
    }
    parts += fold(item.Source.Name);
    rest = withSlack(packUtf16(parts));
    if (last && item.Files.isEmpty()) {
      last->name = item.Source.Name;
      last->rest = rest;
    }
  }
  SearchText key(std::move(text), item.Text.isAscii() ? QByteArrayView(bytes) : QByteArrayView(),
                 std::move(rest), SearchText::Padded());
  if (asItGoes) {
    key.m_asItGoes = true;
    key.m_pairs = BytePairs::all();  // as for any text this long
  }
  return key;
}

SearchText::SearchText(QByteArray folded, QByteArrayView ascii, QByteArrayView rest)
    : SearchText(std::move(folded), ascii, withSlack(rest), Padded()) {}

SearchText::SearchText(QByteArray folded, QByteArrayView ascii, QByteArray rest, Padded)
    : m_text(std::move(folded)), m_rest(std::move(rest)) {
  // A few thousand bytes of text hold nearly every pair, and working them out would cost
  // more than the scans it spares.
  constexpr qsizetype kPairsUpTo = 2048;
  if (m_text.size() + ascii.size() + m_rest.size() > kPairsUpTo) {
    m_pairs = BytePairs::all();
    return;
  }
  m_pairs.add(m_text);
  m_pairs.add(ascii, true);
  m_pairs.add(m_rest);
}

QString foldedSearchText(const Item& item) {
  QString text = fold(item.Text.toString());
  for (const QString& path : item.Files) text += u'\n' + fold(path);
  return text + u'\n' + fold(item.Source.Name);
}

QStringList queryWords(const QString& query) {
  const QString folded = fold(query);
  QStringList words;
  qsizetype start = -1;
  for (qsizetype i = 0; i <= folded.size(); ++i) {
    // White space is all in the basic plane; a surrogate half is never white space.
    const bool space = i == folded.size() || u_isUWhiteSpace(folded.at(i).unicode());
    if (space && start >= 0) {
      words.append(folded.mid(start, i - start));
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  return words;
}

bool matches(const QString& searchText, const QStringList& words) {
  for (const QString& word : words) {
    if (!searchText.contains(word)) return false;
  }
  return true;
}

namespace {

// The words packed like the search texts. Packed UTF-8 keeps substring matches what they
// are in UTF-16 as long as the word is valid text; a word with a lone surrogate could
// match half of a pair, so it is matched on the whole folded text instead.
struct Query {
  QStringList words;
  QList<QByteArray> packed;
  BytePairs pairs;  // of every word: all must be in a matching item's search text
  bool plain = false;

  explicit Query(const QStringList& words_) : words(words_) {
    for (const QString& word : words) {
      const PackedText p(word);
      plain = plain || p.hasLoneSurrogates();
      packed.append(p.bytes());
      pairs.add(p.bytes());
    }
    folded.resize(size_t(packed.size()));
  }

  // Word i made ready for texts folded as they are compared, once the first such text comes.
  const FoldedWord& foldedWord(qsizetype i) const {
    std::optional<FoldedWord>& w = folded[size_t(i)];
    if (!w) w.emplace(packed[i]);
    return *w;
  }

private:
  mutable std::vector<std::optional<FoldedWord>> folded;
};

// What a scan reads of one item, side by side with the others' in one array rather than
// scattered in the items themselves: a search then waits on memory far less.
// How a text is compared with a word.
enum class Scan : quint8 {
  FoldingAscii,  // the ASCII Text, its capitals taken as lower case
  Exact,         // the folded copy
  FoldingEach,   // the Text, each character folded as it is compared
};

struct Entry {
  const char* text;
  qsizetype textSize;
  const char* rest;  // followed by kScanSlack readable bytes
  qsizetype restSize;
  Scan scan;
  BytePairs pairs;
};

Entry entryOf(const Item& item) {
  const Scan scan = item.Text.isAscii()           ? Scan::FoldingAscii
                    : item.search.foldsAsItGoes() ? Scan::FoldingEach
                                                  : Scan::Exact;
  const QByteArray& text = scan == Scan::Exact ? item.search.text() : item.Text.bytes();
  return {text.constData(),          text.size(), item.search.rest().data(),
          item.search.rest().size(), scan,        item.search.pairs()};
}

bool occurs(const Entry& e, const Query& query, qsizetype index) {
  const QByteArray& word = query.packed[index];
  const QByteArrayView text(e.text, e.textSize);
  bool inText = false;
  switch (e.scan) {
    case Scan::FoldingAscii:
      inText = containsFoldingAscii(text, word);
      break;
    case Scan::Exact:
      inText = containsBytes(text, word);
      break;
    case Scan::FoldingEach:
      inText = containsFolded(text, query.foldedWord(index));
      break;
  }
  return inText || containsBytes(QByteArrayView(e.rest, e.restSize), word, true);
}

bool matchesQuery(const Item& item, const Entry& e, const Query& query) {
  if (query.plain) return matches(foldedSearchText(item), query.words);
  if (!e.pairs.covers(query.pairs)) return false;
  for (qsizetype i = 0; i < query.packed.size(); ++i) {
    if (!occurs(e, query, i)) return false;
  }
  return true;
}

void prefetch(const void* p) {
#ifdef VELLUMBOX_SSE2
  _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
  (void)p;
#endif
}

}  // namespace

bool matches(const Item& item, const QStringList& words) {
  return matchesQuery(item, entryOf(item), Query(words));
}

struct SearchIndex::Entries {
  std::vector<Entry> entries;
};

SearchIndex::SearchIndex() = default;
SearchIndex::~SearchIndex() = default;

void SearchIndex::update(const QList<ItemPtr>& items) {
  // A list that changed is a different list: the copy held here shares the old one's
  // storage, so any change to the other detaches it.
  if (m_entries && items.constData() == m_items.constData() && items.size() == m_items.size()) return;
  m_items = items;
  if (!m_entries) m_entries = std::make_unique<Entries>();
  std::vector<Entry>& entries = m_entries->entries;
  entries.clear();
  entries.reserve(size_t(items.size()));
  for (const ItemPtr& item : items) entries.push_back(entryOf(*item));
}

void SearchIndex::clear() {
  m_items = {};
  m_entries.reset();
}

QList<ItemPtr> SearchIndex::filter(const QStringList& words) const {
  if (words.isEmpty() || !m_entries) return m_items;
  const Query query(words);
  const std::vector<Entry>& entries = m_entries->entries;
  const qsizetype n = qsizetype(entries.size());
  QList<ItemPtr> found;
  for (qsizetype i = 0; i < n; ++i) {
    // Ask early for the start of a coming item's text, which is elsewhere in memory.
    if (i + 8 < n) {
      const Entry& next = entries[size_t(i + 8)];
      const qsizetype bytes = std::min<qsizetype>(next.textSize, 512);
      for (qsizetype b = 0; b < bytes; b += 64) prefetch(next.text + b);
      prefetch(next.rest);
    }
    if (matchesQuery(*m_items[i], entries[size_t(i)], query)) found.append(m_items[i]);
  }
  return found;
}

QList<ItemPtr> filterItems(const QList<ItemPtr>& items, const QStringList& words) {
  SearchIndex index;
  index.update(items);
  return index.filter(words);
}
