#pragma once
// One catalogue file ("es.json"): its messages in file order, each checked as ICU
// MessageFormat when the file is read.

#include <unicode/unistr.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error.h"

namespace locales {

struct CatalogFile {
  // Every message key in file order, damaged messages included; "@" entries left out.
  std::vector<std::string> keys;
  // The messages that parse, by key.
  std::unordered_map<std::string, icu::UnicodeString> messages;
  // Keys whose text is not a string or not valid MessageFormat, each with the reason.
  QStringList damaged;
};

// Reads a catalogue file for language. A document that is not a JSON object gives an
// error; a damaged message only lands in `damaged`.
Result<CatalogFile> parseCatalogFile(const QByteArray& json, const QString& language);

}  // namespace locales
