#pragma once
// The program's one message catalogue, built from the files compiled into it, and the
// active language the package-level accessors (catalog_gen.h) format in.

#include <QString>
#include <initializer_list>
#include <string_view>

#include "core/error.h"
#include "locales/catalog.h"
#include "locales/message_arg.h"

namespace locales {

// Builds the catalogue from the built-in files. Call once at start, on the UI thread,
// before anything shows text; an error means the program cannot run.
Error init();

// The program's catalogue (built on first use when init was not called). It lives on the
// thread that built it; its language property is what views bind to.
Catalog& catalog();

// The built-in catalogue files, by name ("en.json").
QList<Catalog::File> builtInFiles();

// The active language. On the catalogue's thread this reads the observable value, so a
// property binding that formats a message re-runs when the language changes.
QString activeLanguage();

// Formats key in language through the program's catalogue.
QString formatIn(const QString& language, std::string_view key, std::initializer_list<MessageArg> args);

}  // namespace locales
