#pragma once
// Copies that look like credentials, told by their shape: a table of named rules (key
// blocks, tokens with a known prefix, and a password or token written as an assignment).
// Entropy is only asked of the value right after such a keyword: over a whole text it
// flags most links and misses the passwords people choose.

#include "core/item.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace secrets {

// The most of a text that is looked at: its first 64 KiB of UTF-8.
inline constexpr qsizetype kScanBytes = 64 * 1024;

struct Rule {
  QString name;     // what Item::Secret holds, as "github"
  QString pattern;  // a regular expression
  bool valueEntropy = false;  // the expression's group "value" must look random
};

// Every rule, in the order they are tried.
const QList<Rule>& rules();

// The name of the first rule that matches the first kScanBytes of the UTF-8 text, or empty.
QString detect(QByteArrayView utf8);
// The same for an item: only its text kinds are looked at.
QString detect(const Item& item);

// Shannon entropy of the characters of value, in bits per character.
double entropy(QStringView value);

}  // namespace secrets
