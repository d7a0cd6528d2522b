#pragma once
// Removing accents and letter case from a text, for search.

#include <QString>

// Canonical decomposition, without non-spacing marks, recomposed, then the simple
// lower-case mapping of each character. Linear in the length.
QString fold(const QString& text);
