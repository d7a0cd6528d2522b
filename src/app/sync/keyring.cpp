/*
 * Gives different spellings of one folder the same key: /a/../b/ becomes /b.
 */
#include "app/sync/keyring.h"

#include <QDir>

QString keyring::folderKey(const QString& folder) {
  return QDir::cleanPath(QDir(folder).absolutePath());
}
