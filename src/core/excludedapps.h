#pragma once
// Applications whose copies are not recorded, and the one rule that says whether an
// application is one of them.

#include "core/item.h"

#include <QList>
#include <QString>

struct ExcludedApp {
  QString Name;  // shown in the settings page only; never used to match
  QString ID;
  QString Path;

  friend bool operator==(const ExcludedApp&, const ExcludedApp&) = default;
};

// The same-application rule: the same non-empty ID, or the same non-empty Path, compared
// byte for byte. Names never take part, so an application with neither matches nothing.
bool sameApp(const QString& id, const QString& path, const ExcludedApp& entry);

// The list with the application appended, or the list unchanged when the application has
// neither ID nor Path or an entry already matches it (the first exclusion keeps its name).
// The old list is never modified: holders of it keep what they had.
QList<ExcludedApp> addExcludedApp(const QList<ExcludedApp>& list, const SourceApp& app);

// The list without the entries equal to entry in all three fields.
QList<ExcludedApp> removeExcludedApp(const QList<ExcludedApp>& list, const ExcludedApp& entry);

// Identifies an entry's row: ID, NUL, Path, NUL, Name.
QString excludedKey(const ExcludedApp& entry);
