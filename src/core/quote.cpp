/*
 * Walks a text by code point rather than UTF-16 unit, so a surrogate pair is judged and escaped as
 * one character, and builds the quoted form in one pass.
 */
#include "core/quote.h"

#include <QList>

QString quote(const QString& text) {
  QString out = QStringLiteral("\"");
  for (char32_t c : text.toUcs4()) {
    switch (c) {
      case '"':
        out += QStringLiteral("\\\"");
        break;
      case '\\':
        out += QStringLiteral("\\\\");
        break;
      case '\a':
        out += QStringLiteral("\\a");
        break;
      case '\b':
        out += QStringLiteral("\\b");
        break;
      case '\f':
        out += QStringLiteral("\\f");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      case '\t':
        out += QStringLiteral("\\t");
        break;
      case '\v':
        out += QStringLiteral("\\v");
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else if (!QChar::isPrint(c))
          out += c > 0xffff ? QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'))
                            : QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
          out += QString::fromUcs4(&c, 1);
    }
  }
  return out + QLatin1Char('"');
}
