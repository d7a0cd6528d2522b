/*
 * Parses one JSON object of messages and compiles each text as an ICU pattern, sorting it into
 * usable messages or damaged ones with a reason. Only a document that cannot be read as an object
 * fails as a whole.
 */
#include "locales/catalog_file.h"

#include <simdjson.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/parseerr.h>

namespace locales {

namespace {

QString icuError(UErrorCode status, const UParseError& where) {
  return QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(u_errorName(status))).arg(where.offset);
}

}  // namespace

Result<CatalogFile> parseCatalogFile(const QByteArray& json, const QString& language) {
  // Owns the parsed document that root, the keys and the text views point into, so it must outlive
  // the loop.
  simdjson::dom::parser parser;
  // simdjson reads beyond the end of its input, hence the padded copy.
  const simdjson::padded_string padded(json.constData(), static_cast<size_t>(json.size()));
  simdjson::dom::object root;
  if (const auto error = parser.parse(padded).get_object().get(root)) {
    return Error(QString::fromUtf8(simdjson::error_message(error)));
  }

  UErrorCode localeStatus = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(language.toStdString(), localeStatus);
  CatalogFile file;
  for (const auto field : root) {
    const std::string key(field.key);
    if (key.starts_with('@')) continue;
    file.keys.push_back(key);
    std::string_view text;
    if (field.value.get_string().get(text)) {
      file.damaged << QStringLiteral("%1: not a text").arg(QString::fromStdString(key));
      continue;
    }
    const icu::UnicodeString pattern =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    // Built only for its status and then discarded; the pattern text is what gets stored.
    const icu::MessageFormat check(pattern, locale, where, status);
    if (U_FAILURE(status)) {
      file.damaged << QStringLiteral("%1: %2").arg(QString::fromStdString(key), icuError(status, where));
      continue;
    }
    // For a repeated key the first valid text stays, while keys lists it twice.
    file.messages.emplace(key, pattern);
  }
  return file;
}

}  // namespace locales
