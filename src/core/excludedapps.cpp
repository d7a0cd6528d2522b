/*
 * Matches apps against the exclusion list and builds changed lists as new values, leaving the
 * caller's list as it was.
 */
#include "core/excludedapps.h"

#include <algorithm>

bool sameApp(const QString& id, const QString& path, const ExcludedApp& entry) {
  // Empty fields never match, so two apps that both lack an ID are not taken for one.
  return (!id.isEmpty() && id == entry.ID) || (!path.isEmpty() && path == entry.Path);
}

QList<ExcludedApp> addExcludedApp(const QList<ExcludedApp>& list, const SourceApp& app) {
  if (app.ID.isEmpty() && app.Path.isEmpty()) return list;
  if (std::any_of(list.begin(), list.end(),
                  [&](const ExcludedApp& e) { return sameApp(app.ID, app.Path, e); }))
    return list;
  QList<ExcludedApp> out;
  out.reserve(list.size() + 1);
  out.append(list);
  out.append(ExcludedApp{app.Name, app.ID, app.Path});
  return out;
}

QList<ExcludedApp> removeExcludedApp(const QList<ExcludedApp>& list, const ExcludedApp& entry) {
  QList<ExcludedApp> out;
  out.reserve(list.size());
  for (const ExcludedApp& e : list)
    if (!(e == entry)) out.append(e);
  return out;
}

QString excludedKey(const ExcludedApp& entry) {
  // The NUL separators keep ID "ab" with path "c" apart from ID "a" with path "bc".
  return entry.ID + QChar(0) + entry.Path + QChar(0) + entry.Name;
}
