/*
 * Turns the palette into the controls' colours and paints the two shapes they share, a focus ring
 * and a bordered field. drawField calls drawFocusRing when focused, then returns the box inside
 * the ring's margin so the caller can place content there.
 */
#include "ui/kit/lookcontrols.h"

#include "ui/kit/look.h"

#include <QPainter>
#include <QPen>

namespace look {

namespace {

ControlColors resolve(bool dark) {
  const Colors& c = colors(dark);
  ControlColors out;
  out.track = c.mutedText;
  out.track.setAlpha(dark ? 150 : 110);
  out.trackOn = c.accent;
  out.trackHover = out.track;
  out.trackHover.setAlpha(dark ? 190 : 150);
  out.trackOnHover = c.accent.lighter(110);  // as the default button's
  out.knob = headerText;
  out.ring = c.accent;
  out.text = c.text;
  out.muted = c.mutedText;
  out.field = c.cardSurface;
  out.fieldBorder = c.fieldBorder;
  out.keyCap = c.hoverSurface;
  out.plate = c.hoverSurface;
  out.plateHover = dark ? c.hoverSurface.lighter(125) : c.hoverSurface.darker(106);
  out.primary = c.accent;
  out.onPrimary = headerText;
  return out;
}

}  // namespace

void controls::drawFocusRing(QPainter& painter, const QRectF& around, qreal radius, const QColor& color) {
  // The pen is centred on its path: with a gap of 2 and a width of 2 the path lies 3 outside the
  // shape, so the ring covers 2 to 4, just filling ringMargin.
  const qreal out = focusRingGap + focusRingWidth / 2;
  painter.setPen(QPen(color, focusRingWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(around.adjusted(-out, -out, out, out), radius + out, radius + out);
}

QRectF controls::drawField(QPainter& painter, const QRect& rect, const ControlColors& colors, bool focused,
                           const QColor& border) {
  const QRectF field = QRectF(rect).adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
  if (focused) drawFocusRing(painter, field, recorderRadius, colors.ring);
  painter.setBrush(colors.field);
  painter.setPen(QPen(border, 1));
  // The half-pixel inset puts the 1-wide border inside the field's edge.
  painter.drawRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), recorderRadius, recorderRadius);
  return field;
}

// Both sets are resolved once, on the first call, and the returned reference stays valid.
const ControlColors& controlColors(bool isDark) {
  static const ControlColors light = resolve(false);
  static const ControlColors dark = resolve(true);
  return isDark ? dark : light;
}

}  // namespace look
