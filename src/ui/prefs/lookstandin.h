#pragma once
// Stand-in for the panel's look (src/ui/look) until it is part of this branch: the same
// names and values for what the settings page uses, plus the page's own bundles, which
// move into the look beside the panel's. Replaced whole when the panel's look arrives.

#include "core/timestamp.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPainter>
#include <QRectF>

namespace look {

struct ColorPair {
  QColor light;
  QColor dark;
  const QColor& pick(bool isDark) const { return isDark ? dark : light; }
};

inline const ColorPair panelBackground{QColor(0xf2, 0xf0, 0xec), QColor(0x1f, 0x1f, 0x22)};
inline const ColorPair cardSurface{QColor(0xff, 0xff, 0xff), QColor(0x2b, 0x2b, 0x2f)};
inline const QColor headerText(0xff, 0xff, 0xff);
inline const QColor faintBlack(0, 0, 0, 26);
inline const ColorPair text{QColor(0x18, 0x18, 0x1b), QColor(0xf4, 0xf4, 0xf5)};
inline const ColorPair mutedText{QColor(0x71, 0x71, 0x7a), QColor(0xa1, 0xa1, 0xaa)};
inline const ColorPair hoverSurface{QColor(0xe9, 0xe9, 0xec), QColor(0x32, 0x32, 0x36)};
inline const ColorPair accent{QColor(0x25, 0x63, 0xeb), QColor(0x3b, 0x82, 0xf6)};
inline const ColorPair danger{QColor(0xdc, 0x26, 0x26), QColor(0xef, 0x44, 0x44)};

struct Colors {
  QColor panelBackground, cardSurface, imageBackdrop, text, mutedText, hoverSurface, accent, danger;
  QColor fieldBorder;
};
inline const Colors& colors(bool isDark) {
  static const auto make = [](bool d) {
    Colors c;
    c.panelBackground = panelBackground.pick(d);
    c.cardSurface = cardSurface.pick(d);
    c.text = text.pick(d);
    c.mutedText = mutedText.pick(d);
    c.hoverSurface = hoverSurface.pick(d);
    c.accent = accent.pick(d);
    c.danger = danger.pick(d);
    c.fieldBorder = c.mutedText;
    c.fieldBorder.setAlpha(70);
    return c;
  };
  static const Colors light = make(false), dark = make(true);
  return isDark ? dark : light;
}

struct Box {
  qreal width = -1;
  qreal height = -1;
  QMarginsF padding;  // left, top, right, bottom
  qreal gap = 0;
  qreal radius = 0;
};

enum class Tone { Normal, Muted, Header, Accent, Danger };

struct Text {
  qreal size = 0;
  int weight = 400;
  qreal lineHeight = 0;
  int maxLines = 1;
  Tone tone = Tone::Normal;
  qreal opacity = 1;
  bool monospace = false;
};

inline constexpr qreal baseFontSize = 13;
inline constexpr Box searchFieldStyle{340, 32, QMarginsF(30, 0, 6, 0), 0, 8};
inline const Text keyCapStyle{11, 500, 0, 1, Tone::Normal};
inline constexpr Box keyCapBox{-1, -1, QMarginsF(5, 2, 5, 2), 0, 5};

inline QFont font(const Text& style) {
  QFont f = QGuiApplication::font();
  f.setPixelSize(qRound(style.size > 0 ? style.size : baseFontSize));
  f.setWeight(QFont::Weight(style.weight));
  return f;
}

inline QColor toneColor(Tone tone, bool isDark) {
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
      break;
  }
  return text.pick(isDark);
}

inline qreal shadowReach() {
  return 24;
}
inline void drawCardShadow(QPainter& p, const QRectF& card, qreal radius) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(faintBlack);
  p.drawRoundedRect(card.translated(0, 1), radius, radius);
  p.restore();
}

// --- Settings page --------------------------------------------------------------------
// The page: a column of the cards area, then the footer.
inline constexpr Box prefsPageStyle{-1, 0, QMarginsF(20, 4, 20, 16), 14, 0};
inline constexpr Box prefsPageSidebarStyle{-1, 0, QMarginsF(16, 4, 16, 16), 14, 0};
// The cards area: a row of cards sharing the width, each as tall as its content, the
// whole scrolling vertically; in the sidebar a column of full-width cards.
inline constexpr Box prefsCardsStyle{-1, 0, QMarginsF(), 14, 0};
inline constexpr Box prefsCardsSidebarStyle{-1, -1, QMarginsF(), 14, 0};
// A card: a column on the card surface with the standard shadows. Width 0 and grow 1 in
// the row; the full width, never shrunk, in the sidebar.
inline constexpr Box prefsCardStyle{0, -1, QMarginsF(16, 14, 16, 14), 8, 12};
inline constexpr Box prefsCardSidebarStyle{-1, -1, QMarginsF(16, 14, 16, 14), 8, 12};
// Cards in the row never get narrower than their controls need; a row that cannot hold
// them all at that width scrolls sideways as well.
inline constexpr qreal prefsCardMinWidth = 132;
inline const Text prefsTitleStyle{0, 600, 0, 1, Tone::Normal};
inline const Text prefsNoteStyle{12, 400, 0, 0, Tone::Muted};  // as many lines as it takes
// A card's header row, the notification links, each excluded application: a row with
// its children centred across it.
inline constexpr Box prefsRowStyle{-1, -1, QMarginsF(), 10, 0};
inline constexpr Box prefsFooterStyle{-1, -1, QMarginsF(), 10, 0};
inline constexpr Tone prefsClearStyle = Tone::Danger;
// Links keep their own width at the start of their row or card.
inline const Text prefsLinkStyle{0, 500, 0, 1, Tone::Accent};

}  // namespace look

namespace cardtext {
inline QString ago(const Timestamp& t, const Timestamp& now) {
  return QStringLiteral("%1 s").arg(now.seconds - t.seconds);
}
}  // namespace cardtext
