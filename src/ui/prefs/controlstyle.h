#pragma once
// The colours and sizes of the page's own controls (the switch and the shortcut
// recorder), one value for each appearance, handed to the controls by the page.

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QSizeF>

struct controlColors {
  QColor track;    // a switch that is off
  QColor trackOn;  // a switch that is on (the accent)
  QColor knob;
  QColor ring;  // the focus ring and a recording's outline
  QColor text;
  QColor muted;
  QColor field;  // the recorder's background
  QColor fieldBorder;
  QColor keyCap;  // behind each key of a shortcut
};

namespace controlStyle {

// The switch: a rounded track with a round knob, the focus ring around it.
inline constexpr QSizeF switchTrack{36, 20};
inline constexpr qreal switchKnobInset = 2;
inline constexpr qreal focusRingWidth = 2;
inline constexpr qreal focusRingGap = 2;  // between the control and its ring
inline constexpr qreal disabledOpacity = 0.45;

// The recorder: a field as tall as the search field, one key cap per key.
inline constexpr qreal recorderHeight = 32;
inline constexpr qreal recorderMinWidth = 140;
inline constexpr qreal recorderRadius = 8;
inline constexpr qreal recorderPadding = 8;
inline constexpr qreal keyCapGap = 4;
inline constexpr QMarginsF keyCapPadding{6, 2, 6, 2};  // left, top, right, bottom
inline constexpr qreal keyCapRadius = 5;
inline constexpr qreal keyCapFontSize = 12;
inline constexpr int keyCapWeight = 500;

}  // namespace controlStyle
