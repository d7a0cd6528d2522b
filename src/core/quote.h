#pragma once
// The %q form of the log and of error messages: a text in double quotes, with backslash
// escapes for quotes, backslashes, control and unprintable characters.

#include <QString>

QString quote(const QString& text);
