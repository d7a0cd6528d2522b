/*
 * Converts a list of items to a compact JSON array and back. Writing walks the items in order and
 * appends each to one buffer, leaving out most fields that are empty. Reading parses the whole
 * text first, then collects the entries that are objects and converts them in blocks on several
 * threads. Each reader of a field returns false with a message on a wrong type, which ends its
 * block and makes the whole decode fail. The strings the parser hands out are views into its own
 * memory, so the parser has to outlive the conversion of every block.
 */
#include "core/itemsjson.h"

#include "core/jsonwriter.h"
#include "core/parallel.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace itemsjson {

namespace {

// ---- writing ----

void appendKey(QByteArray& out, const char* key) {
  // The key is written without escaping, so it has to be a plain name with no quote, backslash or
  // control character.
  out += '"';
  out += key;
  out += "\":";
}

// Starts with a comma, so the object must already hold a member; an empty value is still written,
// as "".
void appendField(QByteArray& out, const char* key, const QString& value) {
  out += ',';
  appendKey(out, key);
  json::appendString(out, value);
}

void appendOptional(QByteArray& out, const char* key, const QString& value) {
  if (!value.isEmpty()) appendField(out, key, value);
}

// A text without lone surrogates goes out from its packed bytes, with no detour through UTF-16.
// appendValidString does not check what it copies, hence the test for surrogates first.
void appendOptional(QByteArray& out, const char* key, const PackedText& value) {
  if (value.isEmpty()) return;
  out += ',';
  appendKey(out, key);
  if (value.hasLoneSurrogates()) {
    json::appendString(out, value.toString());  // each lone surrogate written as one U+FFFD
  } else {
    json::appendValidString(out, value.bytes());
  }
}

// The id comes first because it is the one member here written without a leading comma. Id, kind,
// hash, source name and creation time are written even when empty. The search text, Pinned and
// Secret are left out, so they do not survive a round trip through this form.
void appendItem(QByteArray& out, const Item& item) {
  out += '{';
  appendKey(out, "id");
  json::appendString(out, item.ID);
  appendField(out, "kind", item.Kind);
  appendOptional(out, "text", item.Text);
  appendOptional(out, "html", item.HTML);
  if (!item.Files.isEmpty()) {
    out += ",\"files\":[";
    for (qsizetype i = 0; i < item.Files.size(); ++i) {
      if (i) out += ',';
      json::appendString(out, item.Files[i]);
    }
    out += ']';
  }
  appendOptional(out, "image", item.Image);
  // Zero is left out, and a missing key leaves the field at its default of 0, so the value reads
  // back the same.
  if (item.Width != 0) out += ",\"width\":" + QByteArray::number(item.Width);
  if (item.Height != 0) out += ",\"height\":" + QByteArray::number(item.Height);
  appendField(out, "hash", item.Hash);
  out += ",\"source\":{";
  appendKey(out, "name");
  json::appendString(out, item.Source.Name);
  appendOptional(out, "id", item.Source.ID);
  appendOptional(out, "path", item.Source.Path);
  appendOptional(out, "icon", item.Source.Icon);
  appendOptional(out, "color", item.Source.Color);
  out += '}';
  appendField(out, "created", item.Created.toRfc3339());
  out += '}';
}

// ---- reading ----

using simdjson::dom::element;
using simdjson::dom::element_type;

// Folds a key for comparison with our lower-case ASCII field names: ASCII upper case,
// and the two non-ASCII letters whose simple case folding is ASCII (KELVIN SIGN → k,
// LONG S → s). Anything else non-ASCII cannot match and yields an empty key.
std::string foldKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (size_t i = 0; i < key.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x80) {
      out += (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
    } else if (key.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      // The loop's own step takes the last byte of the three.
      i += 2;
    } else if (key.substr(i, 2) == "\xC5\xBF") {
      out += 's';
      i += 1;
    } else {
      // An empty key equals none of the field names, so the caller skips the field like any
      // unknown one.
      return {};
    }
  }
  return out;
}

QString fieldError(std::string_view key, const char* expected) {
  return QStringLiteral("%1: expected %2")
      .arg(QString::fromUtf8(key.data(), qsizetype(key.size())), QLatin1String(expected));
}

// Values that repeat from item to item (the kind, the source's fields) are decoded once per
// block of items and shared, rather than kept once per item.
class Interner {
public:
  QString get(std::string_view s) {
    // An unused slot holds a null view, which compares equal to an empty string; testing data()
    // keeps it from being taken for a hit.
    for (const Entry& e : m_entries)
      if (e.bytes == s && e.bytes.data()) return e.text;
    // Slots are refilled in turn, whether or not they are still in use: the 17th distinct value
    // goes to slot 16 % 16 = 0 and displaces the first. Strings already handed out keep their own
    // reference to the text.
    Entry& e = m_entries[m_next++ % m_entries.size()];
    e.bytes = s;
    e.text = QString::fromUtf8(s.data(), qsizetype(s.size()));
    return e.text;
  }

private:
  struct Entry {
    // Points into the parser's memory, so an entry is usable only as long as the parser lives.
    std::string_view bytes;
    QString text;
  };
  std::array<Entry, 16> m_entries;
  size_t m_next = 0;
};

// On success s views the parser's memory and is not a copy; callers copy it before keeping it. The
// parser's error code is zero for success, hence the negation.
bool stringValue(element value, std::string_view key, std::string_view& s, QString& error) {
  if (!value.get_string().get(s)) return true;
  error = fieldError(key, "a string");
  return false;
}

// Reads a string value into target; null leaves it alone.
bool readString(element value, std::string_view key, QString& target, QString& error,
                Interner* shared = nullptr) {
  if (value.type() == element_type::NULL_VALUE) return true;
  std::string_view s;
  if (!stringValue(value, key, s, error)) return false;
  target = shared ? shared->get(s) : QString::fromUtf8(s.data(), qsizetype(s.size()));
  return true;
}

bool readString(element value, std::string_view key, PackedText& target, QString& error) {
  if (value.type() == element_type::NULL_VALUE) return true;
  std::string_view s;
  if (!stringValue(value, key, s, error)) return false;
  // The reader has checked that the text is valid UTF-8: its bytes are kept as they are.
  target = PackedText::fromUtf8(QByteArray(s.data(), qsizetype(s.size())));
  return true;
}

bool readInt(element value, std::string_view key, qint64& target, QString& error) {
  if (value.type() == element_type::NULL_VALUE) return true;
  int64_t v;
  // Only numbers written as integers within 64 signed bits have this type: 1.0 and
  // 9223372036854775808 are both refused, while a negative number passes.
  if (value.type() != element_type::INT64 || value.get_int64().get(v)) {
    error = fieldError(key, "an integer");
    return false;
  }
  target = v;
  return true;
}

// The list is built aside and moved in at the end, so a failure leaves target as it was and a
// repeated key replaces the earlier list. A null inside the array is an error here, unlike a null
// among the items.
bool readFiles(element value, std::string_view key, QStringList& target, QString& error) {
  if (value.type() == element_type::NULL_VALUE) return true;
  simdjson::dom::array array;
  if (value.get_array().get(array)) {
    error = fieldError(key, "an array of strings");
    return false;
  }
  QStringList files;
  files.reserve(qsizetype(array.size()));
  for (element entry : array) {
    std::string_view s;
    if (entry.get_string().get(s)) {
      error = fieldError(key, "an array of strings");
      return false;
    }
    files += QString::fromUtf8(s.data(), qsizetype(s.size()));
  }
  target = std::move(files);
  return true;
}

// Fills a fresh SourceApp, so a repeated source replaces the earlier one whole and does not merge
// with it: {"name":"a"} followed by {"id":"b"} ends with an empty name.
bool readSource(element value, std::string_view key, SourceApp& target, QString& error, Interner& shared) {
  if (value.type() == element_type::NULL_VALUE) return true;
  simdjson::dom::object object;
  if (value.get_object().get(object)) {
    error = fieldError(key, "an object");
    return false;
  }
  SourceApp source;
  for (auto field : object) {
    const std::string name = foldKey(field.key);
    QString* target = nullptr;
    if (name == "name")
      target = &source.Name;
    else if (name == "id")
      target = &source.ID;
    else if (name == "path")
      target = &source.Path;
    else if (name == "icon")
      target = &source.Icon;
    else if (name == "color")
      target = &source.Color;
    // The message carries the inner key as spelled in the file, such as "Name: expected a string",
    // without saying that it belongs to the source.
    if (target && !readString(field.value, field.key, *target, error, &shared)) return false;
  }
  target = std::move(source);
  return true;
}

bool readCreated(element value, std::string_view key, Timestamp& target, QString& error) {
  if (value.type() == element_type::NULL_VALUE) return true;
  QString text;
  if (!readString(value, key, text, error)) return false;
  std::optional<Timestamp> t = Timestamp::parseRfc3339(text);
  if (!t) {
    error = QStringLiteral("%1: not an RFC 3339 time: %2")
                .arg(QString::fromUtf8(key.data(), qsizetype(key.size())), text);
    return false;
  }
  target = *t;
  return true;
}

// Stops at the first bad field, leaving the item partly filled; the caller must then discard it.
// As null leaves a field alone, {"id":"a","ID":null} keeps "a".
bool readItem(simdjson::dom::object object, Item& item, QString& error, Interner& shared) {
  for (auto field : object) {
    const std::string name = foldKey(field.key);
    bool ok = true;
    if (name == "id")
      ok = readString(field.value, field.key, item.ID, error);
    else if (name == "kind")
      ok = readString(field.value, field.key, item.Kind, error, &shared);
    else if (name == "text")
      ok = readString(field.value, field.key, item.Text, error);
    else if (name == "html")
      ok = readString(field.value, field.key, item.HTML, error);
    else if (name == "files")
      ok = readFiles(field.value, field.key, item.Files, error);
    else if (name == "image")
      ok = readString(field.value, field.key, item.Image, error);
    else if (name == "width")
      ok = readInt(field.value, field.key, item.Width, error);
    else if (name == "height")
      ok = readInt(field.value, field.key, item.Height, error);
    else if (name == "hash")
      ok = readString(field.value, field.key, item.Hash, error);
    else if (name == "source")
      ok = readSource(field.value, field.key, item.Source, error, shared);
    else if (name == "created")
      ok = readCreated(field.value, field.key, item.Created, error);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

QByteArray encode(const std::optional<QList<ItemPtr>>& items) {
  if (!items) return QByteArrayLiteral("null");
  qsizetype estimate = 2;
  // Only a guess at the capacity, to spare regrowth; the buffer still grows if it falls short. An
  // item with 1000 bytes of text, no HTML and two files counts 320 + 1100 + 128 = 1548. The
  // pointers are followed unchecked, so none may be null.
  for (const ItemPtr& item : *items)
    estimate += 320 + (item->Text.size() + item->HTML.size()) * 11 / 10 + item->Files.size() * 64;
  QByteArray out;
  out.reserve(estimate);
  out += '[';
  for (qsizetype i = 0; i < items->size(); ++i) {
    if (i) out += ',';
    appendItem(out, *items->at(i));
  }
  out += ']';
  return out;
}

Result<QList<ItemPtr>> decode(const QByteArray& json, const std::function<void(Item&)>& finish) {
  static_assert(kDecodeSpare >= simdjson::SIMDJSON_PADDING);
  // Owns everything that root, the objects and their strings refer to, so it is declared before
  // them and stays until the blocks are done.
  simdjson::dom::parser parser;
  element root;
  // The parser may read some bytes past the end of its input, so that memory has to belong to the
  // buffer. The false passed below tells it not to make a padded copy of its own.
  const bool roomy = json.capacity() - json.size() >= kDecodeSpare;
  simdjson::padded_string padded;
  if (!roomy) padded = simdjson::padded_string(json.constData(), size_t(json.size()));
  const simdjson::error_code parsed =
      roomy ? parser.parse(json.constData(), size_t(json.size()), false).get(root)
            : parser.parse(padded).get(root);
  if (parsed) return Error(QString::fromUtf8(simdjson::error_message(parsed)));
  if (root.type() == element_type::NULL_VALUE) return QList<ItemPtr>();
  simdjson::dom::array array;
  if (root.get_array().get(array)) return Error(QStringLiteral("expected an array of items"));

  // The parse has checked the whole file; turning its entries into items is most of the
  // work and independent per entry, so blocks of entries are converted on a few threads.
  std::vector<simdjson::dom::object> objects;
  objects.reserve(array.size());
  bool notAnObject = false;  // reported after any error in the entries before it
  for (element entry : array) {
    // A null entry carries nothing to keep; dropping it saves the rest of the history.
    if (entry.type() == element_type::NULL_VALUE) continue;
    simdjson::dom::object object;
    if (entry.get_object().get(object)) {
      notAnObject = true;
      break;
    }
    objects.push_back(object);
  }

  // With 130 objects there are (130 + 63) / 64 = 3 error slots, for blocks that begin at 0, 64 and
  // 128. Finding a slot by begin / kBlock relies on blocks starting at multiples of kBlock.
  constexpr qsizetype kBlock = 64;
  const qsizetype n = qsizetype(objects.size());
  std::vector<std::shared_ptr<Item>> decoded(objects.size());
  // The first bad entry of each block; the file's first one is reported, whatever the timing.
  std::vector<std::optional<QString>> errors(size_t((n + kBlock - 1) / kBlock));
  // No lock is needed: a block writes only its own error slot and its own range of decoded, and
  // has its own Interner. finish can run on several threads at once, each time with a different
  // item.
  forBlocks(n, kBlock, [&](qsizetype begin, qsizetype end) {
    Interner shared;
    for (qsizetype i = begin; i < end; ++i) {
      auto item = std::make_shared<Item>();
      QString error;
      if (!readItem(objects[size_t(i)], *item, error, shared)) {
        errors[size_t(begin / kBlock)] = std::move(error);
        // Leaves the rest of the block null, which does no harm because an error in any slot
        // rejects the whole result.
        return;
      }
      if (finish) finish(*item);
      decoded[size_t(i)] = std::move(item);
    }
  });
  for (const std::optional<QString>& error : errors)
    if (error) return Error(*error);
  // For [{"id":5}, 7] the bad id is reported and not the 7, since the error slots are looked at
  // first.
  if (notAnObject) return Error(QStringLiteral("expected an item object"));

  // Reached only when no block failed, so each pointer is set. Items were stored by index, so they
  // keep the file's order however the threads ran, and they become const here.
  QList<ItemPtr> items;
  items.reserve(n);
  for (std::shared_ptr<Item>& item : decoded) items += std::move(item);
  return items;
}

}  // namespace itemsjson
