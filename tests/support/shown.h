#pragma once
// What a tooltip or label text puts on screen: Qt shows a text that looks like markup as
// rich text, anything else as it is.

#include <QString>
#include <QTextDocument>

inline QString shownText(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument document;
  document.setHtml(text);
  return document.toPlainText();
}
