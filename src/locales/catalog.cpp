/*
 * Finds a message by language and key, formats it with ICU and moves on to the next fallback
 * language when a step yields nothing. A look-up runs from format() through candidates(), which
 * orders the languages, to fileLocked(), which parses a file on first need, and formatterLocked(),
 * which keeps the compiled pattern. Both caches are filled lazily under m_mu. The active language
 * is stored twice: m_language serves bindings on the owning thread, m_current is the locked copy
 * for other threads, and update() writes both.
 */
#include "locales/catalog.h"

#include <unicode/datefmt.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/simpletz.h>

#include <QLocale>
#include <QMutexLocker>
#include <chrono>
#include <vector>

#include "core/log.h"
#include "locales/language_tags.h"

namespace locales {

namespace {

// The length is passed along, so a text with an embedded null character is converted whole.
icu::UnicodeString toIcu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QStringList defaultSystemLanguages() {
  return QLocale::system().uiLanguages();
}

// A tag ICU cannot parse gives the root locale, so a formatter can still be built with neutral
// rules.
icu::Locale icuLocale(const QString& tag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag.toStdString(), status);
  return U_SUCCESS(status) ? locale : icu::Locale::getRoot();
}

icu::Formattable toFormattable(const MessageArg& arg) {
  if (const auto* number = std::get_if<qint64>(&arg.value))
    return icu::Formattable(static_cast<int64_t>(*number));
  if (const auto* text = std::get_if<QString>(&arg.value)) return icu::Formattable(toIcu(*text));
  // The variant has three alternatives and two are ruled out above, so this get cannot throw for a
  // variant that holds a value. A fourth alternative would need its own branch before it.
  const auto& time = std::get<Timestamp>(arg.value);
  // Marked as a date, because a bare number would be formatted as a number by a plain "{name}"
  // placeholder.
  return icu::Formattable(static_cast<UDate>(time.msSinceEpoch()), icu::Formattable::kIsDate);
}

}  // namespace

Result<std::unique_ptr<Catalog>> Catalog::build(const QList<File>& files, SystemLanguages systemLanguages) {
  std::map<QString, QByteArray> byLanguage;
  QStringList languages;
  for (const auto& [name, contents] : files) {
    // "es.json" loses its five-character suffix and gives "es". A name without the suffix gives an
    // empty text, which the tag check below turns into the error.
    const QString language = name.endsWith(u".json") ? name.chopped(5) : QString();
    if (!isLanguageTag(language)) {
      return Error(QStringLiteral("message catalogue: %1 is not named after a language tag").arg(name));
    }
    if (byLanguage.contains(language)) {
      return Error(QStringLiteral("message catalogue: %1 given twice").arg(name));
    }
    byLanguage.emplace(language, contents);
    languages << language;
  }
  if (!byLanguage.contains(QString::fromUtf16(kSourceLanguage))) {
    return Error(QStringLiteral("message catalogue: no source-language file \"en.json\""));
  }
  // Calling an empty std::function throws, and update() calls this one unconditionally, so a
  // missing source is replaced here.
  if (!systemLanguages) systemLanguages = defaultSystemLanguages;
  // The constructor is private, which std::make_unique cannot reach.
  return std::unique_ptr<Catalog>(new Catalog(std::move(byLanguage), languages, std::move(systemLanguages)));
}

Catalog::Catalog(std::map<QString, QByteArray> files, QStringList languages, SystemLanguages systemLanguages)
    : m_files(std::move(files)),
      m_languages(std::move(languages)),
      m_systemLanguages(std::move(systemLanguages)) {
  // Seeds the locked copy so that currentLanguage() is right before the first update(). It has to
  // happen in the body: m_language is declared after m_current and is not yet constructed while
  // m_current is.
  m_current = m_language.value();
}

Catalog::~Catalog() = default;

QString Catalog::currentLanguage() const {
  QMutexLocker lock(&m_mu);
  return m_current;
}

void Catalog::setLanguage(const QString& setting) {
  m_setting = setting;
  update();
}

void Catalog::setSystemLanguages(SystemLanguages systemLanguages) {
  // An empty function brings back the system default instead of being stored.
  m_systemLanguages = systemLanguages ? std::move(systemLanguages) : defaultSystemLanguages;
  update();
}

void Catalog::systemLanguagesChanged() {
  update();
}

void Catalog::update() {
  // Runs before the lock is taken, so the supplied function may itself call currentLanguage()
  // without deadlocking on m_mu. m_setting and m_systemLanguages have no lock and rely on staying
  // on the owning thread.
  const QString language = chooseLanguage(m_setting, m_systemLanguages(), m_languages);
  {
    // The copy is set before m_language, so a slot that reacts to the change and calls
    // currentLanguage() already sees the new value.
    QMutexLocker lock(&m_mu);
    m_current = language;
  }
  // Outside the lock: this notifies every binding and connected slot.
  m_language = language;
}

// With files for "en" and "es-ES", "es-MX" gives "es-MX", "es", then the best match "es-ES", whose
// own "es" is already listed, and last "en".
QStringList Catalog::candidates(const QString& language) const {
  QStringList result;
  const auto add = [&result](const QStringList& forms) {
    for (const QString& form : forms) {
      if (!result.contains(form, Qt::CaseInsensitive)) result << form;
    }
  };
  add(lessSpecificForms(language));
  const QString match = bestMatch(language, m_languages);
  if (!match.isEmpty()) add(lessSpecificForms(match));
  add({QString::fromUtf16(kSourceLanguage)});
  return result;
}

// The caller must hold m_mu. The returned pointer stays valid after later look-ups, because map
// nodes do not move and no entry is ever erased.
const CatalogFile* Catalog::fileLocked(const QString& language, QStringList& logLines) const {
  auto parsed = m_parsed.find(language);
  if (parsed == m_parsed.end()) {
    const auto contents = m_files.find(language);
    // A language without a file is not remembered in m_parsed; the next look-up simply misses
    // again.
    if (contents == m_files.end()) return nullptr;
    auto file = parseCatalogFile(contents->second, language);
    // Neither a damaged file nor a damaged message stops the program: the look-up falls
    // back to the next language.
    if (!file.ok()) {
      logLines << QStringLiteral("vellumbox: catalogue %1.json: %2").arg(language, file.error().message());
      // The empty entry is cached too, so a damaged file is parsed and logged once, not at every
      // look-up.
      parsed = m_parsed.emplace(language, std::nullopt).first;
    } else {
      for (const QString& damage : file.value().damaged) {
        logLines << QStringLiteral("vellumbox: catalogue %1.json: %2").arg(language, damage);
      }
      parsed = m_parsed.emplace(language, std::move(file).value()).first;
    }
  }
  return parsed->second ? &*parsed->second : nullptr;
}

icu::MessageFormat* Catalog::formatterLocked(const QString& formatLanguage, const QString& fileLanguage,
                                             const std::string& key,
                                             const icu::UnicodeString& pattern) const {
  // Both languages are part of the cache key because one text can be shown under different rules:
  // the "es" text formatted for "es-MX" and for "es" needs two formatters. The pattern is left
  // out, since file language and message key already determine it.
  const std::string cacheKey = formatLanguage.toStdString() + '\n' + fileLanguage.toStdString() + '\n' + key;
  auto cached = m_formatters.find(cacheKey);
  if (cached == m_formatters.end()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    auto formatter = std::make_unique<icu::MessageFormat>(pattern, icuLocale(formatLanguage), where, status);
    // A pattern that fails to compile is cached as null, so it is not tried again and format()
    // goes on to the next candidate.
    if (U_FAILURE(status)) formatter.reset();
    cached = m_formatters.emplace(cacheKey, std::move(formatter)).first;
  }
  return cached->second.get();
}

QString Catalog::format(const QString& language, std::string_view key,
                        std::initializer_list<MessageArg> args) const {
  // Parallel arrays: names[i] belongs to values[i], as ICU's format call expects.
  std::vector<icu::UnicodeString> names;
  std::vector<icu::Formattable> values;
  names.reserve(args.size());
  values.reserve(args.size());
  for (const MessageArg& arg : args) {
    // This constructor aliases the characters instead of copying them, and false says that no
    // terminating null follows. The argument names must therefore outlive the call.
    names.emplace_back(false, reinterpret_cast<const UChar*>(arg.name.data()),
                       static_cast<int32_t>(arg.name.size()));
    values.push_back(toFormattable(arg));
  }
  const std::string wanted(key);
  const QStringList tried = candidates(language);

  icu::UnicodeString text;
  bool found = false;
  // Filled under the lock but written after it is released, so logging does not hold up other
  // threads.
  QStringList logLines;
  {
    // ICU's formatters are not safe for concurrent use, and their date formats get the
    // time's own offset below, so formatting happens under the lock.
    QMutexLocker lock(&m_mu);
    for (const QString& candidate : tried) {
      const CatalogFile* file = fileLocked(candidate, logLines);
      if (!file) continue;
      const auto message = file->messages.find(wanted);
      if (message == file->messages.end()) continue;
      // Plurals, numbers and dates follow the language being shown, unless the text
      // itself comes from a fallback language.
      const QString formatLanguage = isFormOf(candidate, language) ? language : candidate;
      icu::MessageFormat* formatter = formatterLocked(formatLanguage, candidate, wanted, message->second);
      if (!formatter) continue;
      for (const MessageArg& arg : args) {
        const auto* time = std::get_if<Timestamp>(&arg.value);
        if (!time) continue;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString name(false, reinterpret_cast<const UChar*>(arg.name.data()),
                                      static_cast<int32_t>(arg.name.size()));
        // A point in time is shown in the offset it carries, not the machine's zone.
        if (auto* dates = dynamic_cast<icu::DateFormat*>(formatter->getFormat(name, status))) {
          // The formatter is cached and still carries the zone of its previous use, so the zone is
          // set on each call. ICU takes ownership of the new object and wants milliseconds: 7200
          // seconds become 7200000.
          dates->adoptTimeZone(new icu::SimpleTimeZone(time->offsetSeconds * 1000, u"offset"));
        }
      }
      UErrorCode status = U_ZERO_ERROR;
      // A fresh buffer for each candidate, so partial output of a failed attempt cannot reach the
      // result.
      icu::UnicodeString out;
      formatter->format(names.data(), values.data(), static_cast<int32_t>(names.size()), out, status);
      if (U_FAILURE(status)) continue;
      text = std::move(out);
      found = true;
      break;
    }
  }
  for (const QString& line : logLines) vlog::line(line);
  return found ? fromIcu(text) : QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace locales
