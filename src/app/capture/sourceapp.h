#pragma once
// The application a copy came from: found on the UI thread at the moment of the copy,
// then given its icon and accent colour on the capture task.

#include "core/item.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

// Name, ID and Path of the clipboard owner's process, or of the foreground window's
// when the owner is unknown or this program; all empty when neither is found.
// UI thread: it asks the window system.
SourceApp frontmostApp();

// Name, ID and Path for an executable. An empty description names it by its file name
// without the extension.
SourceApp sourceAppOf(const QString& path, const QString& description);

// The file name of path without its extension ("a.b.exe" → "a.b").
QString appNameFromPath(const QString& path);

// The icon file name for an application key: the first 8 bytes of its SHA-1 in hex, ".png".
QString iconFileName(const QString& key);

// Adds Icon and Color to sources, extracting each application's icon once per run (again
// only when its file was deleted meanwhile, as by a clear) and keeping it in the "icons"
// folder for later runs. Safe from any thread.
class SourceDecorator {
public:
  // The toolkit's shell icon of an executable as PNG bytes; empty when there is none.
  using ShellIcon = std::function<QByteArray(const QString& path, int size)>;

  SourceDecorator(QString iconsDir, ShellIcon shellIcon);

  // On a capture task. A first look-up may wait for the UI thread to draw the icon.
  SourceApp decorate(SourceApp source);

private:
  struct Cached {
    QString Icon;
    QString Color;
  };

  const QString m_iconsDir;
  const ShellIcon m_shellIcon;
  std::mutex m_mu;                     // held for one look-up or one store, nothing else
  QHash<QString, Cached> sourceCache;  // guarded by m_mu; key: ID, or Path without one
};
