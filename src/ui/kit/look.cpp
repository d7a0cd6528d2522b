/*
 * Turns the style values of look.h into what painting code needs: colour sets, a palette, fonts,
 * contrast-tested header colours and icons. The two colour sets are worked out on first use and
 * then shared by reference, and each icon's path is likewise built once. Icons are described in a
 * small view box of their own, which strokeInBox() fits to the caller's rectangle.
 */
#include "ui/kit/look.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

namespace look {

namespace {

Colors resolve(bool isDark) {
  Colors c;
  c.panelBackground = panelBackground.pick(isDark);
  c.cardSurface = cardSurface.pick(isDark);
  c.imageBackdrop = imageBackdrop.pick(isDark);
  c.text = text.pick(isDark);
  c.mutedText = mutedText.pick(isDark);
  c.hoverSurface = hoverSurface.pick(isDark);
  c.accent = accent.pick(isDark);
  c.danger = danger.pick(isDark);
  c.fieldBorder = c.mutedText;
  c.fieldBorder.setAlpha(70);
  return c;
}

// Strokes a path given in a square view box of side box, scaled into rect.
void strokeInBox(QPainter& p, const QRectF& rect, qreal box, qreal width, const QPainterPath& path,
                 const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The smaller side sets the scale, so the icon keeps its shape and sits centred in a longer
  // rect. In a rect of 32 by 18, a box of 20 scales by 0.9 to 18 by 18.
  const qreal scale = std::min(rect.width(), rect.height()) / box;
  p.translate(rect.center().x() - box * scale / 2, rect.center().y() - box * scale / 2);
  p.scale(scale, scale);
  // The pen is scaled along with the path: width 1.6 at a scale of 0.9 comes out as 1.44.
  QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
}

}  // namespace

const Colors& colors(bool isDark) {
  static const Colors light = resolve(false);
  static const Colors dark = resolve(true);
  return isDark ? dark : light;
}

QPalette darkToolkitPalette() {
  const Colors& c = colors(true);
  QPalette p(c.text, c.hoverSurface, c.hoverSurface.lighter(130), c.panelBackground.darker(130),
             c.hoverSurface.darker(120), c.text, headerText, c.cardSurface, c.panelBackground);
  p.setColor(QPalette::ButtonText, c.text);
  p.setColor(QPalette::PlaceholderText, c.mutedText);
  p.setColor(QPalette::Highlight, c.accent);
  p.setColor(QPalette::HighlightedText, headerText);
  p.setColor(QPalette::ToolTipBase, c.cardSurface);
  p.setColor(QPalette::ToolTipText, c.text);
  p.setColor(QPalette::Link, c.accent);
  p.setColor(QPalette::LinkVisited, c.accent);
  p.setColor(QPalette::AlternateBase, c.hoverSurface);
  // This has to follow the calls above: setColor without a group writes all groups, so a disabled
  // ButtonText set earlier would be overwritten.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, c.mutedText);
  return p;
}

QFont font(const Text& style) {
  QFont f = style.monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
  // Pixel sizes are whole numbers, hence the rounding.
  f.setPixelSize(qRound(style.size > 0 ? style.size : baseFontSize));
  f.setWeight(QFont::Weight(style.weight));
  return f;
}

qreal lineHeight(const Text& style) {
  const qreal size = style.size > 0 ? style.size : baseFontSize;
  // A multiple is taken of the unrounded size: plainTextStyle gives 13 * 1.35 = 17.55.
  if (style.lineHeight > 0) return size * style.lineHeight;
  return QFontMetricsF(font(style)).lineSpacing();
}

namespace {

// Undoes the sRGB curve for each channel before weighting them; black gives 0 and white 1.
qreal relativeLuminance(const QColor& c) {
  const auto channel = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Ignores the alpha of both colours, so the result is opaque.
QColor blend(const QColor& over, const QColor& under, qreal opacity) {
  return QColor::fromRgbF(float(over.redF() * opacity + under.redF() * (1 - opacity)),
                          float(over.greenF() * opacity + under.greenF() * (1 - opacity)),
                          float(over.blueF() * opacity + under.blueF() * (1 - opacity)));
}

}  // namespace

qreal contrastRatio(const QColor& a, const QColor& b) {
  const qreal la = relativeLuminance(a), lb = relativeLuminance(b);
  // The lighter colour goes on top, so the argument order does not matter; white and black give
  // 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

HeaderInk headerInk(const QColor& accent) {
  constexpr qreal kLeast = 4.5;
  // Over an opaque accent the white and black ratios multiply to 21, so the better one is at least
  // about 4.58 and clears kLeast. A tie goes to white.
  const QColor ink = contrastRatio(headerText, accent) >= contrastRatio(headerDarkText, accent)
                         ? headerText
                         : headerDarkText;
  const QColor age = blend(ink, accent, headerAgeStyle.opacity);
  // For defaultAccent white wins with about 6.0 against 3.5, and the blended age still reaches
  // about 4.9, so it is kept.
  return {ink, contrastRatio(age, accent) >= kLeast ? age : ink};
}

QColor toneColor(Tone tone, bool isDark) {
  switch (tone) {
    case Tone::Muted:
      return mutedText.pick(isDark);
    case Tone::Header:
      return headerText;
    case Tone::Accent:
      return accent.pick(isDark);
    case Tone::Danger:
      return danger.pick(isDark);
    case Tone::Normal:
      // Normal shares the return below the switch; with no default label, a compiler can warn
      // about a Tone that lacks a case.
      break;
  }
  return text.pick(isDark);
}

void drawSettingsIcon(QPainter& painter, const QRectF& rect, const QColor& color) {
  static const QPainterPath path = [] {
    QPainterPath p;
    const QPointF c(10, 10);
    p.addEllipse(c, 2.6, 2.6);
    for (int i = 0; i < 8; ++i) {
      const qreal a = i * M_PI / 4;
      const QPointF dir(std::sin(a), -std::cos(a));
      // Eight spokes, 45 degrees apart and clockwise from the top: the first runs from (10, 2.5)
      // in to (10, 4.6), clear of the ring of radius 2.6.
      p.moveTo(c + dir * 7.5);
      p.lineTo(c + dir * 5.4);
    }
    return p;
  }();
  strokeInBox(painter, rect, 20, 1.6, path, color);
}

void drawDeleteIcon(QPainter& painter, const QRectF& rect, const QColor& color) {
  static const QPainterPath path = [] {
    QPainterPath p;
    p.moveTo(4.5, 4.5);
    p.lineTo(11.5, 11.5);
    p.moveTo(11.5, 4.5);
    p.lineTo(4.5, 11.5);
    return p;
  }();
  strokeInBox(painter, rect, 16, 2, path, color);
}

void drawPinIcon(QPainter& painter, const QRectF& rect, const QColor& color) {
  // A push pin: its head, the collar that widens below it, and the needle.
  static const QPainterPath path = [] {
    QPainterPath p;
    p.moveTo(5, 2);
    p.lineTo(11, 2);
    // One stroke goes down the left side, around the collar and up the right; it stays open at the
    // top, where the head's line closes it.
    p.moveTo(6.2, 2);
    p.lineTo(6.2, 6.5);
    p.lineTo(3.5, 9.5);
    p.lineTo(12.5, 9.5);
    p.lineTo(9.8, 6.5);
    p.lineTo(9.8, 2);
    p.moveTo(8, 9.5);
    p.lineTo(8, 14.5);
    return p;
  }();
  // Beside the kind's semibold letters the magnifier's hairline would read faint.
  strokeInBox(painter, rect, 16, 2, path, color);
}

void drawSearchIcon(QPainter& painter, const QRectF& rect, const QColor& color) {
  static const QPainterPath path = [] {
    QPainterPath p;
    p.addEllipse(QPointF(7, 7), 4.75, 4.75);
    // The ring's lower right edge lies near (10.36, 10.36), so the handle starts close enough for
    // the strokes to join.
    p.moveTo(10.5, 10.5);
    p.lineTo(14, 14);
    return p;
  }();
  strokeInBox(painter, rect, 16, 1.6, path, color);
}

}  // namespace look
