#include "app/capture/sourceapp.h"

#include "core/color.h"
#include "core/files.h"
#include "system/system.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

SourceApp frontmostApp() {
  sys::ProcessId pid = 0;
  if (sys::WindowHandle owner = sys::clipboardOwnerWindow()) pid = sys::processOf(owner);
  if (pid == 0 || pid == sys::currentProcess()) pid = sys::processOf(sys::foregroundWindow());
  if (pid == 0) return {};
  const QString path = QString::fromStdString(sys::processPath(pid));
  if (path.isEmpty()) return {};
  return sourceAppOf(path, QString::fromStdString(sys::fileDescription(path.toStdString())));
}

SourceApp sourceAppOf(const QString& path, const QString& description) {
  SourceApp app;
  app.Name = description.trimmed();
  if (app.Name.isEmpty()) app.Name = appNameFromPath(path);
  app.ID = path.toLower();
  app.Path = path;
  return app;
}

QString appNameFromPath(const QString& path) {
  const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  const QString name = path.mid(sep + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? name : name.left(dot);
}

QString iconFileName(const QString& key) {
  const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
  return QString::fromLatin1(digest.left(8).toHex()) + QStringLiteral(".png");
}

SourceDecorator::SourceDecorator(QString iconsDir, ShellIcon shellIcon)
    : m_iconsDir(std::move(iconsDir)), m_shellIcon(std::move(shellIcon)) {}

SourceApp SourceDecorator::decorate(SourceApp source) {
  if (source.Name.isEmpty()) return source;
  const QString key = source.ID.isEmpty() ? source.Path : source.ID;
  if (key.isEmpty()) return source;
  {
    std::lock_guard lock(m_mu);
    auto it = sourceCache.constFind(key);
    // An icon file deleted since (a clear deletes them all) is made again, so no item
    // names an icon that is not there.
    if (it != sourceCache.constEnd() &&
        (it->Icon.isEmpty() || QFileInfo::exists(m_iconsDir + u'/' + it->Icon))) {
      source.Icon = it->Icon;
      source.Color = it->Color;
      return source;
    }
  }

  const QString name = iconFileName(key);
  const QString file = m_iconsDir + u'/' + name;
  Result<QByteArray> read = files::readFile(file);
  QByteArray bytes;
  bool failed = false;
  if (read.ok()) {
    bytes = read.value();
  } else if (!source.Path.isEmpty() && m_shellIcon) {
    bytes = m_shellIcon(source.Path, 128);
    // Through a temporary file of this task's own and a rename: another task that misses
    // the same application at the same moment reads either no icon or the whole one, never
    // a file still being written, and a failed write leaves nothing a later run could take
    // for the real icon.
    const QString temp =
        file + u'.' + QString::number(quintptr(QThread::currentThreadId())) + QStringLiteral(".tmp");
    if (!bytes.isEmpty() && files::replaceFile(file, temp, bytes)) {
      QFile::remove(temp);
      // Windows refuses to replace a file another task has open, reading the icon that
      // task's own rename has just put in place: that one is whole and the same.
      failed = !QFileInfo::exists(file);
    }
  } else {
    failed = true;
  }

  Cached found;
  if (!failed && !bytes.isEmpty()) {
    found.Icon = name;
    found.Color = dominantColor(bytes);
  }
  {
    std::lock_guard lock(m_mu);
    sourceCache.insert(key, found);
  }
  source.Icon = found.Icon;
  source.Color = found.Color;
  return source;
}
