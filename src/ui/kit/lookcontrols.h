#pragma once
// The look of the settings page's own controls (switch, shortcut recorder, buttons,
// links, select lists): their sizes, and their colours in each appearance, taken from the
// palette and the theme roles of look.h.

#include "ui/kit/look.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <algorithm>
#include <cmath>

class QPainter;

namespace look {

struct ControlColors {
  QColor track;       // a switch that is off
  QColor trackOn;     // a switch that is on (the accent)
  QColor trackHover;  // the same two under the pointer
  QColor trackOnHover;
  QColor knob;
  QColor ring;  // the focus ring and a recording's outline
  QColor text;
  QColor muted;
  QColor field;  // the recorder's background
  QColor fieldBorder;
  QColor keyCap;  // behind each key of a shortcut
  QColor plate;   // a plain button
  QColor plateHover;
  QColor primary;  // the default button (the accent)
  QColor onPrimary;
};

// The controls' colours in the light or the dark appearance.
const ControlColors& controlColors(bool isDark);

namespace controls {

// A size in whole pixels that holds w by h: text measured in fractions of a pixel must
// not be rounded down, or it no longer fits its own box.
inline QSize ceilSize(qreal w, qreal h) {
  return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

// The switch: a rounded track with a round knob, the focus ring around it.
inline constexpr QSizeF switchTrack{36, 20};
inline constexpr qreal switchKnobInset = 2;
inline constexpr qreal focusRingWidth = 2;
inline constexpr qreal focusRingGap = 2;  // between the control and its ring
// Controls keep room for their ring inside their own box, and the page's texts keep the
// same margin around them, so visible edges line up and every gap of the look is its
// gap less two margins.
inline constexpr int ringMargin = int(focusRingWidth + focusRingGap);
inline int gapBetween(qreal gap) {
  return std::max(0, int(gap) - 2 * ringMargin);
}
inline constexpr qreal disabledOpacity = 0.45;

// The recorder: a field as tall as the search field, one key cap per key.
inline constexpr qreal recorderHeight = 32;
inline constexpr qreal recorderMinWidth = 96;
inline constexpr qreal recorderRadius = 8;
inline constexpr qreal recorderPadding = 8;
// Its key caps: a size larger than the panel's, the gap between two caps.
inline const Text recorderKeyCapStyle{12, 500, 0, 1, Tone::Normal};
inline constexpr Box recorderKeyCapBox{-1, -1, QMarginsF(6, 2, 6, 2), 4, 5};

// Text fields (the sync passphrase): the recorder's field, holding text.
inline constexpr qreal fieldMinWidth = 120;

// Buttons: a rounded plate as tall as the recorder.
inline constexpr qreal buttonHeight = 32;
inline constexpr qreal buttonRadius = 8;
inline constexpr qreal buttonPadding = 14;  // left and right of the label
inline constexpr int buttonWeight = 500;
// A label longer than its row has room for (the clear button asking for its second click
// in the sidebar) first gives up padding, then size, before it is cut short.
inline constexpr qreal buttonMinPadding = 8;
inline constexpr qreal buttonMinFontSize = 11;
// Links: the focus ring keeps this far from the text.
inline constexpr qreal linkFocusPad = ringMargin;
inline constexpr qreal linkRadius = 4;
// Select lists: the label, then the chevron (its height is half its width).
inline constexpr qreal selectHeight = 32;
inline constexpr qreal selectChevron = 8;
inline constexpr qreal selectChevronGap = 8;

// The focus ring around a control's visible shape (a rounded rectangle of that radius).
void drawFocusRing(QPainter& painter, const QRectF& around, qreal radius, const QColor& color);
// A field's box (the recorder's, a text field's) in a control's rect, leaving room for the
// focus ring: its fill, a hairline border of that colour, and the ring when focused. The
// box, for what goes inside it.
QRectF drawField(QPainter& painter, const QRect& rect, const ControlColors& colors, bool focused,
                 const QColor& border);

}  // namespace controls

}  // namespace look
