/*
 * Sets a damaged index aside under the first free numbered name, and later tells which image or
 * icon files those copies still mention. keep takes its target from nextName and tries a rename
 * before a copy. copies lists what is there, and namedIn scans the raw bytes of that list for the
 * candidates' names.
 */
#include "core/damagedindex.h"

#include "core/files.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace damagedindex {

namespace {

QString nameAt(const QString& indexPath, int n) {
  const QString base = indexPath + QStringLiteral(".damaged");
  return n == 0 ? base : base + u'.' + QString::number(n);
}

bool exists(const QString& path) {
  // A dangling link or a folder takes the name as well as a file does.
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

// "<id>.png" and "<id>.thumb.png" both belong to the item <id>; icons are "<hex>.png".
QString stem(QStringView name) {
  // The longer suffix is tried first; otherwise "7.thumb.png" would give "7.thumb" instead of "7".
  for (QStringView suffix : {QStringView(u".thumb.png"), QStringView(u".png")})
    if (name.endsWith(suffix)) return name.chopped(suffix.size()).toString();
  return name.toString();
}

bool nameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

}  // namespace

QString nextName(const QString& indexPath) {
  for (int n = 0; n < kMaxCopies; ++n)
    if (!exists(nameAt(indexPath, n))) return nameAt(indexPath, n);
  return {};
}

Error keep(const QString& indexPath) {
  if (!exists(indexPath)) return {};
  const QString target = nextName(indexPath);
  if (target.isEmpty())
    return Error(QStringLiteral("no room to keep the damaged %1: %2 copies are kept already")
                     .arg(QFileInfo(indexPath).fileName())
                     .arg(kMaxCopies));
  const Error moved = files::renameOver(indexPath, target);
  if (!moved) return {};
  if (!exists(indexPath)) return {};  // it went away meanwhile
  Result<QByteArray> bytes = files::readFile(indexPath);
  if (!bytes.ok()) return Error(QStringLiteral("%1; %2").arg(moved.message(), bytes.error().message()));
  if (Error copied = files::writeFileSynced(target, bytes.value())) {
    // A half-written copy would take up one of the limited names and be listed by copies().
    QFile::remove(target);
    return Error(QStringLiteral("%1; %2").arg(moved.message(), copied.message()));
  }
  return {};
}

QStringList copies(const QString& indexPath) {
  QStringList found;
  // Goes through every name, since a gap left by a deleted copy does not end the series.
  for (int n = 0; n < kMaxCopies; ++n)
    if (QFileInfo(nameAt(indexPath, n)).isFile()) found << nameAt(indexPath, n);
  return found;
}

QSet<QString> namedIn(const QStringList& copies, const QSet<QString>& candidates) {
  // Candidates sharing a stem stand or fall together: a run "7" or "7.png" names both "7.png" and
  // "7.thumb.png".
  QHash<QString, QStringList> byStem;
  for (const QString& name : candidates) byStem[stem(name)] << name;
  QSet<QString> named;
  for (const QString& path : copies) {
    // Found stems are erased below, so an empty map means every candidate is named and the
    // remaining copies need no reading.
    if (byStem.isEmpty()) break;
    Result<QByteArray> bytes = files::readFile(path);
    if (!bytes.ok()) continue;
    // Every run of file-name characters is a possible ID or file name.
    const QByteArray& data = bytes.value();
    qsizetype i = 0;
    while (i < data.size()) {
      // Quotes and slashes end a run, so "images/7.png" is read as "images" and then "7.png".
      if (!nameChar(data[i])) {
        ++i;
        continue;
      }
      const qsizetype start = i;
      while (i < data.size() && nameChar(data[i])) ++i;
      const QString run = QString::fromLatin1(data.constData() + start, i - start);
      auto it = byStem.find(stem(run));
      if (it == byStem.end()) continue;
      for (const QString& name : std::as_const(*it)) named.insert(name);
      byStem.erase(it);
    }
  }
  return named;
}

}  // namespace damagedindex
