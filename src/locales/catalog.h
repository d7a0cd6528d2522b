#pragma once
// The message catalogue: every language's file, the look-up with its fallbacks, ICU
// formatting, and the active language as one observable value.
//
// Threads: setLanguage, setSystemLanguages and systemLanguagesChanged belong to the thread
// the catalogue lives on (the UI thread); format and currentLanguage are safe from any
// thread.

#include <unicode/msgfmt.h>

#include <QBindable>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.h"
#include "locales/catalog_file.h"
#include "locales/message_arg.h"

namespace locales {

inline constexpr char16_t kSourceLanguage[] = u"en";

class Catalog : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString language READ language NOTIFY languageChanged BINDABLE bindableLanguage)

public:
  // The system's display languages, most preferred first.
  using SystemLanguages = std::function<QStringList()>;
  // A catalogue file: its name ("es.json") and contents.
  using File = std::pair<QString, QByteArray>;

  // Fails when a file is not named after a language tag or there is no "en.json".
  // The files' contents are only read when their language is first needed.
  static Result<std::unique_ptr<Catalog>> build(const QList<File>& files,
                                                SystemLanguages systemLanguages = {});
  ~Catalog() override;

  // The catalogue's languages, in the order the files were given.
  QStringList languages() const { return m_languages; }

  // The active language ("en" or "es"). Read inside a property binding, it makes the
  // binding depend on the language.
  QString language() const { return m_language; }
  QBindable<QString> bindableLanguage() { return &m_language; }
  // The active language, from any thread, without recording a dependency.
  QString currentLanguage() const;

  // Applies a language setting: "es", "system" (or "" for the system's) or anything else
  // for English.
  void setLanguage(const QString& setting);
  // Replaces where the system's display languages come from; re-evaluates "system".
  void setSystemLanguages(SystemLanguages systemLanguages);
  // The system's languages may have changed (a locale-change event): re-evaluates "system".
  void systemLanguagesChanged();

  // The languages tried for language, in order: it and its less specific forms, the
  // catalogue's best match with its less specific forms, then "en".
  QStringList candidates(const QString& language) const;

  // The message under key in language, formatted with args; the key itself when no
  // candidate language has a valid message under it.
  QString format(const QString& language, std::string_view key, std::initializer_list<MessageArg> args) const;

signals:
  void languageChanged();

private:
  Catalog(std::map<QString, QByteArray> files, QStringList languages, SystemLanguages systemLanguages);
  void update();
  // Reads the file the first time; lines for the log are added to logLines.
  const CatalogFile* fileLocked(const QString& language, QStringList& logLines) const;
  icu::MessageFormat* formatterLocked(const QString& formatLanguage, const QString& fileLanguage,
                                      const std::string& key, const icu::UnicodeString& pattern) const;

  const std::map<QString, QByteArray> m_files;  // by language
  const QStringList m_languages;
  SystemLanguages m_systemLanguages;
  QString m_setting = QStringLiteral("en");

  mutable QMutex m_mu;  // guards everything below
  QString m_current;
  mutable std::map<QString, std::optional<CatalogFile>> m_parsed;  // empty optional: damaged file
  mutable std::map<std::string, std::unique_ptr<icu::MessageFormat>> m_formatters;

  Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(Catalog, QString, m_language, QStringLiteral("en"),
                                       &Catalog::languageChanged)
};

}  // namespace locales
