#pragma once
// JSON string literals as both of our files write them.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace json {

// Appends one JSON string literal: the usual escapes, "<", ">", "&", U+2028 and U+2029
// as \u escapes. Lone surrogates (in UTF-16) and invalid UTF-8 bytes become U+FFFD,
// written as UTF-8: a reader rejects the whole document for either.
void appendString(QByteArray& out, QStringView text);
void appendString(QByteArray& out, QByteArrayView utf8);
// The same for bytes known to be valid UTF-8 (a PackedText without lone surrogates), which
// need no checking: the fast way to write long texts.
void appendValidString(QByteArray& out, QByteArrayView utf8);

}  // namespace json
