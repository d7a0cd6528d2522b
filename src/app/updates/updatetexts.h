#pragma once
// The update service's own texts (its window and menu item), in the interface's language.

#include <QString>

namespace updates::texts {

QString windowTitle();
QString menuItem();
QString available(const QString& version, const QString& current);
QString notesLabel();
QString install();
QString skip();
QString later();
QString cancel();
QString close();
QString downloading(const QString& version);
QString progressLabel();
QString installing();
QString upToDate(const QString& version);
QString notEnabled();
QString notWritable();
QString checkFailed(const QString& reason);
QString downloadFailed(const QString& reason);
QString installFailed(const QString& reason);

}  // namespace updates::texts
