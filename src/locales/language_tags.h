#pragma once
// Language tags ("es-MX"): their less specific forms, matching against the catalogue's
// languages, and the active language that a language setting stands for.

#include <QString>
#include <QStringList>

namespace locales {

// Whether name is a well-formed BCP 47 language tag (language subtag, then subtags).
bool isLanguageTag(const QString& name);

// tag and each less specific form, most specific first: "es-MX" → "es-MX", "es".
// "_" counts as "-" so that system names like "es_MX" work too.
QStringList lessSpecificForms(const QString& tag);

// Whether form is tag itself or one of its less specific forms (letter case ignored).
bool isFormOf(const QString& form, const QString& tag);

// The language of available that best matches tag, or an empty text: tag or its nearest
// less specific form when available has it, else any available language with the same
// primary language ("es-ES" for "es").
QString bestMatch(const QString& tag, const QStringList& available);

// The active language for a language setting: "es" is Spanish; "system" (or the empty
// text, the toolkit's way of saying "follow the system") is the best match of the system's
// display languages in their order of preference, English when none matches; anything
// else is English.
QString chooseLanguage(const QString& setting, const QStringList& systemLanguages,
                       const QStringList& available);

}  // namespace locales
