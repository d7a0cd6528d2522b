/*
 * Looks for a launcher by a compiled-in relative path and accepts it only if a second such path
 * leads from it back to the same program file. Every failed check falls back to the path passed
 * in.
 */
#include "app/startup/command.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString commandFor(const QString& program) {
#if defined(VELLUMBOX_LAUNCHER_FROM_PROGRAM) && defined(VELLUMBOX_PROGRAM_FROM_LAUNCHER)
  const QFileInfo self(QFileInfo(program).canonicalFilePath());
  // canonicalFilePath() is empty when the file does not exist.
  if (self.filePath().isEmpty()) return program;
  const QFileInfo launcher(QDir::cleanPath(self.absolutePath() + u'/' + QStringLiteral(VELLUMBOX_LAUNCHER_FROM_PROGRAM)));
  if (!launcher.isFile() || !launcher.isExecutable()) return program;
  // A file of that name that would start some other program is not this one's command.
  const QFileInfo started(launcher.absolutePath() + u'/' + QStringLiteral(VELLUMBOX_PROGRAM_FROM_LAUNCHER));
  if (started.canonicalFilePath() != self.filePath()) return program;
  return launcher.absoluteFilePath();
#else
  return program;
#endif
}

QString programCommand() {
  return commandFor(QCoreApplication::applicationFilePath());
}
