#pragma once
// Deciding what kind of text was copied, and which clipboard names mark a copy that must
// never be recorded.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// "#" and exactly 3, 6 or 8 hexadecimal digits of either case.
const QRegularExpression& colorPattern();

// Clipboard representation names whose presence keeps a copy out of the history.
const QStringList& concealedFormats();

// True when any of the names is one of concealedFormats() (exact, case-sensitive).
bool isConcealed(const QStringList& formats);

// kind::Color, kind::Link or kind::Text for a copied text; the tests use the trimmed text.
QString classify(const QString& text);
