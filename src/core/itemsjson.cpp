#include "core/itemsjson.h"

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

constexpr char kHex[] = "0123456789abcdef";

// Which ASCII bytes need more than a copy: controls, '"', '\\', '<', '>', '&'.
constexpr std::array<bool, 128> kNeedsEscape = [] {
  std::array<bool, 128> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = t['\\'] = t['<'] = t['>'] = t['&'] = true;
  return t;
}();

void appendEscapedAscii(QByteArray& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    default: {
      const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(u, 6);
    }
  }
}

void appendCodePoint(QByteArray& out, char32_t cp) {
  if (cp == 0x2028) {
    out += "\\u2028";
  } else if (cp == 0x2029) {
    out += "\\u2029";
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at p (at most left bytes), or 0 when it is invalid.
int validSequence(const unsigned char* p, qsizetype left, char32_t* cp) {
  const unsigned char b = p[0];
  int n;
  char32_t v, min;
  if (b >= 0xC2 && b <= 0xDF)
    n = 2, v = b & 0x1F, min = 0x80;
  else if (b >= 0xE0 && b <= 0xEF)
    n = 3, v = b & 0x0F, min = 0x800;
  else if (b >= 0xF0 && b <= 0xF4)
    n = 4, v = b & 0x07, min = 0x10000;
  else
    return 0;
  if (left < n) return 0;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[i] & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

void appendKey(QByteArray& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

void appendField(QByteArray& out, const char* key, const QString& value) {
  out += ',';
  appendKey(out, key);
  appendString(out, value);
}

void appendOptional(QByteArray& out, const char* key, const QString& value) {
  if (!value.isEmpty()) appendField(out, key, value);
}

void appendItem(QByteArray& out, const Item& item) {
  out += '{';
  appendKey(out, "id");
  appendString(out, item.ID);
  appendField(out, "kind", item.Kind);
  appendOptional(out, "text", item.Text);
  appendOptional(out, "html", item.HTML);
  if (!item.Files.isEmpty()) {
    out += ",\"files\":[";
    for (qsizetype i = 0; i < item.Files.size(); ++i) {
      if (i) out += ',';
      appendString(out, item.Files[i]);
    }
    out += ']';
  }
  appendOptional(out, "image", item.Image);
  if (item.Width != 0) out += ",\"width\":" + QByteArray::number(item.Width);
  if (item.Height != 0) out += ",\"height\":" + QByteArray::number(item.Height);
  appendField(out, "hash", item.Hash);
  out += ",\"source\":{";
  appendKey(out, "name");
  appendString(out, item.Source.Name);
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
      i += 2;
    } else if (key.substr(i, 2) == "\xC5\xBF") {
      out += 's';
      i += 1;
    } else {
      return {};
    }
  }
  return out;
}

QString fieldError(std::string_view key, const char* expected) {
  return QStringLiteral("%1: expected %2")
      .arg(QString::fromUtf8(key.data(), qsizetype(key.size())), QLatin1String(expected));
}

// Reads a string value into target; null leaves it alone.
bool readString(element value, std::string_view key, QString& target, QString& error) {
  if (value.type() == element_type::NULL_VALUE) return true;
  std::string_view s;
  if (value.get_string().get(s)) {
    error = fieldError(key, "a string");
    return false;
  }
  target = QString::fromUtf8(s.data(), qsizetype(s.size()));
  return true;
}

bool readInt(element value, std::string_view key, qint64& target, QString& error) {
  if (value.type() == element_type::NULL_VALUE) return true;
  int64_t v;
  if (value.type() != element_type::INT64 || value.get_int64().get(v)) {
    error = fieldError(key, "an integer");
    return false;
  }
  target = v;
  return true;
}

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

bool readSource(element value, std::string_view key, SourceApp& target, QString& error) {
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
    if (target && !readString(field.value, field.key, *target, error)) return false;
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

bool readItem(simdjson::dom::object object, Item& item, QString& error) {
  for (auto field : object) {
    const std::string name = foldKey(field.key);
    bool ok = true;
    if (name == "id")
      ok = readString(field.value, field.key, item.ID, error);
    else if (name == "kind")
      ok = readString(field.value, field.key, item.Kind, error);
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
      ok = readSource(field.value, field.key, item.Source, error);
    else if (name == "created")
      ok = readCreated(field.value, field.key, item.Created, error);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

void appendString(QByteArray& out, QStringView text) {
  // Converts and escapes in one pass straight into the buffer, a block at a time, with
  // room for the longest form of every unit (six bytes, "\u001f").
  constexpr qsizetype kBlock = 16384;
  qsizetype at = out.size();
  out.resize(at + 1);
  out.data()[at++] = '"';
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
  while (p < end) {
    const char16_t* const blockEnd = p + std::min<qsizetype>(end - p, kBlock);
    out.resize(at + (blockEnd - p) * 6 + 6);
    char* const start = out.data();
    char* o = start + at;
    while (p < blockEnd) {
      const char16_t c = *p++;
      if (c < 0x80) {
        if (!kNeedsEscape[c]) {
          *o++ = char(c);
          continue;
        }
        const char* esc = nullptr;
        switch (c) {
          case '"':
            esc = "\\\"";
            break;
          case '\\':
            esc = "\\\\";
            break;
          case '\n':
            esc = "\\n";
            break;
          case '\r':
            esc = "\\r";
            break;
          case '\t':
            esc = "\\t";
            break;
          case '\b':
            esc = "\\b";
            break;
          case '\f':
            esc = "\\f";
            break;
        }
        if (esc) {
          *o++ = esc[0];
          *o++ = esc[1];
        } else {
          *o++ = '\\', *o++ = 'u', *o++ = '0', *o++ = '0', *o++ = kHex[c >> 4], *o++ = kHex[c & 15];
        }
      } else if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
      } else if (c == 0x2028 || c == 0x2029) {
        *o++ = '\\', *o++ = 'u', *o++ = '2', *o++ = '0', *o++ = '2', *o++ = c == 0x2028 ? '8' : '9';
      } else if (!QChar::isSurrogate(c)) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
      } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
        // A pair may straddle the block boundary: the block has room for it.
        const char32_t cp = QChar::surrogateToUcs4(c, *p++);
        *o++ = char(0xF0 | (cp >> 18));
        *o++ = char(0x80 | ((cp >> 12) & 0x3F));
        *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        *o++ = char(0x80 | (cp & 0x3F));
      } else {
        *o++ = char(0xEF), *o++ = char(0xBF), *o++ = char(0xBD);  // lone surrogate: U+FFFD
      }
    }
    at = o - start;
  }
  out.resize(at + 1);
  out.data()[at] = '"';
}

void appendString(QByteArray& out, QByteArrayView utf8) {
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char* run = p;
    while (p < end && *p < 0x80 && !kNeedsEscape[*p]) ++p;
    if (p > run) out.append(reinterpret_cast<const char*>(run), p - run);
    if (p == end) break;
    if (*p < 0x80) {
      appendEscapedAscii(out, *p++);
      continue;
    }
    char32_t cp = 0;
    const int n = validSequence(p, end - p, &cp);
    if (n == 0) {
      // One replacement per invalid byte, then resynchronise on the next.
      appendCodePoint(out, 0xFFFD);
      ++p;
    } else if (cp == 0x2028 || cp == 0x2029) {
      appendCodePoint(out, cp);
      p += n;
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
  out += '"';
}

QByteArray encode(const std::optional<QList<ItemPtr>>& items) {
  if (!items) return QByteArrayLiteral("null");
  qsizetype estimate = 2;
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
  simdjson::dom::parser parser;
  element root;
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

  constexpr qsizetype kBlock = 64;
  const qsizetype n = qsizetype(objects.size());
  std::vector<std::shared_ptr<Item>> decoded(objects.size());
  // The first bad entry of each block; the file's first one is reported, whatever the timing.
  std::vector<std::optional<QString>> errors(size_t((n + kBlock - 1) / kBlock));
  forBlocks(n, kBlock, [&](qsizetype begin, qsizetype end) {
    for (qsizetype i = begin; i < end; ++i) {
      auto item = std::make_shared<Item>();
      QString error;
      if (!readItem(objects[size_t(i)], *item, error)) {
        errors[size_t(begin / kBlock)] = std::move(error);
        return;
      }
      if (finish) finish(*item);
      decoded[size_t(i)] = std::move(item);
    }
  });
  for (const std::optional<QString>& error : errors)
    if (error) return Error(*error);
  if (notAnObject) return Error(QStringLiteral("expected an item object"));

  QList<ItemPtr> items;
  items.reserve(n);
  for (std::shared_ptr<Item>& item : decoded) items += std::move(item);
  return items;
}

}  // namespace itemsjson
