/*
 * Measures and paints a key cap; the caller passes the rectangle, so the two functions meet only
 * through the size it chooses.
 */
#include "ui/kit/keycap.h"

#include <QFontMetricsF>
#include <QPainter>

QSizeF keyCapSize(const QString& text) {
  const QFontMetricsF metrics(look::font(look::keyCapStyle));
  const QMarginsF pad = look::keyCapBox.padding;
  // Rounding up keeps the text from being cut: an advance of 12.3 becomes 13, plus 5 on either
  // side makes 23.
  return QSizeF(std::ceil(metrics.horizontalAdvance(text)) + pad.left() + pad.right(),
                std::ceil(metrics.height()) + pad.top() + pad.bottom());
}

void drawKeyCap(QPainter& painter, const QRectF& rect, const QString& text, const QColor& plate,
                const QColor& color, const look::Text& style, const look::Box& box) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(plate);
  painter.drawRoundedRect(rect, box.radius, box.radius);
  painter.setPen(color);
  painter.setFont(look::font(style));
  painter.drawText(rect, Qt::AlignCenter, text);
  painter.restore();
}
