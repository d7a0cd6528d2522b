#pragma once
// Tooltips for text that comes from other programs (application names, window titles,
// file names): Qt reads a tooltip that looks like markup as markup, so such text is
// escaped and shown exactly as it is, on one line as a plain tooltip would be.

#include <QString>

QString plainToolTip(const QString& text);
