/*
 * Writes Settings as JSON text by hand and reads it back through simdjson. On the way in,
 * decodeSettings makes the bytes valid UTF-8, parses them, and lets a Decoder walk the top-level
 * object, overwriting the matching fields of the Settings it was given and remembering the first
 * mismatch. Only types are checked here: a number out of range or an unknown placement passes
 * through, and repair() in settings.cpp replaces it after loading. A new setting needs both a
 * branch in Decoder::settings and a line in encodeSettings, or it is lost at the next start.
 */
#include "core/settingsjson.h"

#include "core/jsonwriter.h"

#include <simdjson.h>

#include <string_view>

namespace {

void appendBool(QByteArray& out, bool b) {
  out += b ? "true" : "false";
}

using simdjson::dom::element;
using simdjson::dom::element_type;

// The default covers every numeric type, so 1.5 in "maxItems" is reported as "expected a 64-bit
// integer, found a number".
const char* typeName(element v) {
  switch (v.type()) {
    case element_type::ARRAY:
      return "an array";
    case element_type::OBJECT:
      return "an object";
    case element_type::STRING:
      return "a string";
    case element_type::BOOL:
      return "a boolean";
    case element_type::NULL_VALUE:
      return "null";
    default:
      return "a number";
  }
}

// Makes a copy: the views simdjson hands out point into the parser's own buffer, which is gone
// once decodeSettings returns.
QString fromUtf8(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool keyIs(const QString& key, const char* name) {
  return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Takes each field it can and remembers the first that it could not.
struct Decoder {
  Error first;

  // Later mismatches are dropped, so the caller logs one line however many fields are wrong.
  void mismatch(const QString& where, const char* want, element v) {
    if (!first)
      first = Error(QStringLiteral("%1: expected %2, found %3")
                        .arg(where, QLatin1String(want), QLatin1String(typeName(v))));
  }

  void text(element v, const QString& where, QString& out) {
    if (v.is_null()) return;
    std::string_view s;
    if (v.get_string().get(s) == simdjson::SUCCESS)
      out = fromUtf8(s);
    else
      mismatch(where, "a string", v);
  }

  // There is no rounding or clamping: 500.0 is a double and 9223372036854775808 is one past the
  // largest qint64, so both are mismatches and out keeps its value.
  void integer(element v, const QString& where, qint64& out) {
    if (v.is_null()) return;
    int64_t i = 0;
    if (v.get_int64().get(i) == simdjson::SUCCESS)
      out = i;
    else
      mismatch(where, "a 64-bit integer", v);
  }

  void boolean(element v, const QString& where, bool& out) {
    if (v.is_null()) return;
    bool b = false;
    if (v.get_bool().get(b) == simdjson::SUCCESS)
      out = b;
    else
      mismatch(where, "a boolean", v);
  }

  // An element that is not an object stays an empty entry, which the repair then drops.
  ExcludedApp entry(element v, const QString& where) {
    // A wrong field inside an entry costs only that field, reported with its full place, such as
    // "excludedApps[2].path". A null entry is returned empty without an error.
    ExcludedApp app;
    if (v.is_null()) return app;
    simdjson::dom::object obj;
    if (v.get_object().get(obj) != simdjson::SUCCESS) {
      mismatch(where, "an object", v);
      return app;
    }
    for (auto field : obj) {
      const QString key = fromUtf8(field.key);
      const QString at = where + u'.' + key;
      if (keyIs(key, "name"))
        text(field.value, at, app.Name);
      else if (keyIs(key, "id"))
        text(field.value, at, app.ID);
      else if (keyIs(key, "path"))
        text(field.value, at, app.Path);
    }
    return app;
  }

  void entries(element v, const QString& where, QList<ExcludedApp>& out) {
    if (v.is_null()) return;
    simdjson::dom::array arr;
    if (v.get_array().get(arr) != simdjson::SUCCESS) {
      mismatch(where, "an array", v);
      return;
    }
    // Built aside and assigned whole, so the file's list replaces the old one instead of adding to
    // it, and "[]" empties it. Bad elements still take a place, which keeps the index in messages
    // equal to the position in the file.
    QList<ExcludedApp> list;
    int index = 0;
    for (element e : arr) list.append(entry(e, QStringLiteral("%1[%2]").arg(where).arg(index++)));
    out = list;
  }

  void settings(simdjson::dom::object obj, Settings& s) {
    // Fields are taken in file order, so when a key is repeated, the last usable value wins.
    for (auto field : obj) {
      const QString key = fromUtf8(field.key);
      const element v = field.value;
      if (keyIs(key, "shortcut"))
        text(v, key, s.Shortcut);
      else if (keyIs(key, "maxItems"))
        integer(v, key, s.MaxItems);
      else if (keyIs(key, "pasteDirect"))
        boolean(v, key, s.PasteDirect);
      else if (keyIs(key, "placement"))
        text(v, key, s.Placement);
      else if (keyIs(key, "notify"))
        boolean(v, key, s.Notify);
      else if (keyIs(key, "language"))
        text(v, key, s.Language);
      else if (keyIs(key, "expireDays"))
        integer(v, key, s.ExpireDays);
      else if (keyIs(key, "forgetSecrets"))
        integer(v, key, s.ForgetSecretsMinutes);
      else if (keyIs(key, "excludedApps"))
        entries(v, key, s.ExcludedApps);
      else if (keyIs(key, "syncEnabled"))
        boolean(v, key, s.SyncEnabled);
      else if (keyIs(key, "syncFolder"))
        text(v, key, s.SyncFolder);
    }
  }
};

}  // namespace

// Every key after the first carries the comma before it, so an optional key can be left out
// without leaving a stray comma. This relies on "shortcut" being written unconditionally.
QByteArray encodeSettings(const Settings& s) {
  QByteArray out;
  out += "{\n  \"shortcut\": ";
  json::appendString(out, s.Shortcut);
  out += ",\n  \"maxItems\": ";
  out += QByteArray::number(s.MaxItems);
  out += ",\n  \"pasteDirect\": ";
  appendBool(out, s.PasteDirect);
  out += ",\n  \"placement\": ";
  json::appendString(out, s.Placement);
  out += ",\n  \"notify\": ";
  appendBool(out, s.Notify);
  out += ",\n  \"language\": ";
  json::appendString(out, s.Language);
  out += ",\n  \"expireDays\": ";
  out += QByteArray::number(s.ExpireDays);
  // A missing key leaves the field's initial value at the next load, so that initial value in
  // Settings and kDefaultForgetMinutes must stay equal (both 10), or a saved default would come
  // back as something else.
  if (s.ForgetSecretsMinutes != kDefaultForgetMinutes) {
    out += ",\n  \"forgetSecrets\": ";
    out += QByteArray::number(s.ForgetSecretsMinutes);
  }
  if (!s.ExcludedApps.isEmpty()) {
    out += ",\n  \"excludedApps\": [";
    for (qsizetype i = 0; i < s.ExcludedApps.size(); ++i) {
      const ExcludedApp& app = s.ExcludedApps[i];
      out += i == 0 ? "\n    {" : ",\n    {";
      // Empty fields are left out; an entry with none is the standard "{}".
      const char* sep = "\n      ";
      // The separator gains its comma only after a field has been written, so whichever field
      // comes first gets none: with an empty Name, "id" opens the entry and "path" follows the
      // comma.
      const auto field = [&](const char* key, const QString& value) {
        if (value.isEmpty()) return;
        out += sep;
        out += key;
        json::appendString(out, value);
        sep = ",\n      ";
      };
      field("\"name\": ", app.Name);
      field("\"id\": ", app.ID);
      field("\"path\": ", app.Path);
      if (app.Name.isEmpty() && app.ID.isEmpty() && app.Path.isEmpty())
        out += '}';
      else
        out += "\n    }";
    }
    out += "\n  ]";
  }
  if (s.SyncEnabled) out += ",\n  \"syncEnabled\": true";
  if (!s.SyncFolder.isEmpty()) {
    out += ",\n  \"syncFolder\": ";
    json::appendString(out, s.SyncFolder);
  }
  out += "\n}";
  return out;
}

Error decodeSettings(const QByteArray& bytes, Settings& settings) {
  // The parser rejects a whole document for one byte that is not UTF-8; a hand-edited file
  // in another encoding should lose only that text, so such bytes become U+FFFD first.
  QByteArray data = bytes;
  if (!simdjson::validate_utf8(data.constData(), size_t(data.size())))
    data = QString::fromUtf8(bytes).toUtf8();

  // The root, obj and the strings in them refer to memory the parser owns, so it must outlive the
  // decoding below.
  simdjson::dom::parser parser;
  element root;
  if (auto code = parser.parse(data.constData(), size_t(data.size())).get(root))
    return Error(QString::fromUtf8(simdjson::error_message(code)));
  if (root.is_null()) return {};
  simdjson::dom::object obj;
  if (root.get_object().get(obj) != simdjson::SUCCESS)
    return Error(QStringLiteral("expected an object, found %1").arg(QLatin1String(typeName(root))));

  // An error from here does not mean nothing was read: the fields of the right type are already in
  // settings.
  Decoder decoder;
  decoder.settings(obj, settings);
  return decoder.first;
}
