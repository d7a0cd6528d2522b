/*
 * Compares language tags by cutting them back one subtag at a time. The matching functions treat
 * "_" as "-" and ignore letter case; chooseLanguage() applies them to each system language in
 * turn.
 */
#include "locales/language_tags.h"

#include <QRegularExpression>

namespace locales {

namespace {

QString normalised(const QString& tag) {
  return QString(tag).replace(u'_', u'-');
}

QString primary(const QString& tag) {
  return normalised(tag).section(u'-', 0, 0);
}

}  // namespace

bool isLanguageTag(const QString& name) {
  // Accepts "es-MX" but not "es_MX" or "e": unlike the functions below, this check does not
  // normalise first.
  static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
  return tag.match(name).hasMatch();
}

QStringList lessSpecificForms(const QString& tag) {
  QStringList forms;
  QString form = normalised(tag);
  while (!form.isEmpty()) {
    forms << form;
    const qsizetype dash = form.lastIndexOf(u'-');
    if (dash < 0) break;
    // "zh-Hant-TW" becomes "zh-Hant", then "zh", which has no dash left and ends the loop.
    form.truncate(dash);
  }
  return forms;
}

bool isFormOf(const QString& form, const QString& tag) {
  return lessSpecificForms(tag).contains(normalised(form), Qt::CaseInsensitive);
}

QString bestMatch(const QString& tag, const QStringList& available) {
  // Forms are the outer loop, so the closer form wins over list order: "es-MX" against "es",
  // "es-MX" returns "es-MX".
  for (const QString& form : lessSpecificForms(tag)) {
    for (const QString& language : available) {
      if (language.compare(form, Qt::CaseInsensitive) == 0) return language;
    }
  }
  const QString wanted = primary(tag);
  if (wanted.isEmpty()) return {};
  for (const QString& language : available) {
    if (primary(language).compare(wanted, Qt::CaseInsensitive) == 0) return language;
  }
  return {};
}

QString chooseLanguage(const QString& setting, const QStringList& systemLanguages,
                       const QStringList& available) {
  if (setting == u"es") return QStringLiteral("es");
  if (setting == u"system" || setting.isEmpty()) {
    // The first system language with a match decides, even if a later one would match more
    // exactly.
    for (const QString& language : systemLanguages) {
      const QString match = bestMatch(language, available);
      if (!match.isEmpty()) return match;
    }
  }
  return QStringLiteral("en");
}

}  // namespace locales
