/*
 * Escapes the text and keeps its white space unwrapped; empty text stays empty.
 */
#include "ui/kit/plaintip.h"

QString plainToolTip(const QString& text) {
  if (text.isEmpty()) return {};
  return QStringLiteral("<span style=\"white-space:pre\">%1</span>").arg(text.toHtmlEscaped());
}
