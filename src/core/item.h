#pragma once
// One copied thing, and the application it came from.

#include "core/bytesearch.h"
#include "core/packedtext.h"
#include "core/timestamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct SourceApp {
  QString Name;
  QString ID;
  QString Path;
  QString Icon;
  QString Color;

  friend bool operator==(const SourceApp&, const SourceApp&) = default;
};

// What an item is found by (search.h), folded once when it enters the store. An ASCII
// text is searched as it is, with its capitals taken as lower case, and so is a long text
// that is mostly ASCII and whose other characters each fold on their own (é, ß, я), with
// each character folded as it is compared; only other texts keep a folded copy.
class SearchText {
public:
  SearchText() = default;
  // folded: the folded Text as packed UTF-8, or empty when Text is ASCII; ascii: then the
  // Text's bytes; rest: the folded file paths (unless Text holds them already) and source
  // name, one per line.
  SearchText(QByteArray folded, QByteArrayView ascii, QByteArrayView rest);

  const QByteArray& text() const { return m_text; }
  // Followed by kScanSlack readable bytes, so that a scan reads this short text in place.
  QByteArrayView rest() const { return m_rest; }
  // The byte pairs of the whole search text.
  const BytePairs& pairs() const { return m_pairs; }
  // Text is searched as it is, folded as it is compared (a long text; no folded copy).
  bool foldsAsItGoes() const { return m_asItGoes; }

  friend bool operator==(const SearchText& a, const SearchText& b) {
    return a.m_text == b.m_text && a.rest() == b.rest() && a.m_pairs == b.m_pairs &&
           a.m_asItGoes == b.m_asItGoes;
  }

private:
  struct Padded {};  // rest is followed by kScanSlack bytes already
  SearchText(QByteArray folded, QByteArrayView ascii, QByteArray rest, Padded);
  friend SearchText searchKey(const struct Item& item);

  QByteArray m_text;
  QByteArray m_rest;
  BytePairs m_pairs;
  bool m_asItGoes = false;
};

struct Item {
  QString ID;
  QString Kind;  // "text", "link", "color", "image", "files"
  PackedText Text;
  SearchText search;  // never stored; beside Text, which a search reads with it
  PackedText HTML;
  QStringList Files;
  QString Image;
  qint64 Width = 0;
  qint64 Height = 0;
  QString Hash;
  SourceApp Source;
  Timestamp Created;
  // Where the store keeps it, never written into the item object on disk: pinned items
  // live in "pinned.json" and their files under "pinned/".
  bool Pinned = false;
  // The name of the credential rule the text matched (secrets.h), or empty. Such an item
  // is held in memory only, unless it is pinned.
  QString Secret;

  friend bool operator==(const Item&, const Item&) = default;
};

// Items in the store are never changed in place; a change replaces the pointer.
using ItemPtr = std::shared_ptr<const Item>;

namespace kind {
inline const QString Text = QStringLiteral("text");
inline const QString Link = QStringLiteral("link");
inline const QString Color = QStringLiteral("color");
inline const QString Image = QStringLiteral("image");
inline const QString Files = QStringLiteral("files");
}  // namespace kind

// A new identifier: the UTC second of creation and 6 random bytes,
// as in "20260304T081502-3fa94c0b12de" (always 28 characters).
QString newID();

// The content digest: SHA-256 of the kind word, a zero byte and the payload,
// as 64 lower-case hexadecimal digits.
QString hashOf(const QString& kindWord, const QByteArray& payload);
