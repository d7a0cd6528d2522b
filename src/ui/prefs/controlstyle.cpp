/*
 * Derives the page controls' colours for one appearance from the look's palette; the track of a
 * switch that is off is the muted text colour made translucent, more opaque in dark.
 */
#include "ui/prefs/controlstyle.h"

#include "ui/prefs/lookstandin.h"

controlColors controlColorsFor(bool dark) {
  const look::Colors& c = look::colors(dark);
  controlColors out;
  out.track = c.mutedText;
  out.track.setAlpha(dark ? 150 : 110);
  out.trackOn = c.accent;
  out.knob = look::headerText;
  out.ring = c.accent;
  out.text = c.text;
  out.muted = c.mutedText;
  out.field = c.cardSurface;
  out.fieldBorder = c.fieldBorder;
  out.keyCap = c.hoverSurface;
  out.plate = c.hoverSurface;
  out.plateHover = dark ? c.hoverSurface.lighter(125) : c.hoverSurface.darker(106);
  out.primary = c.accent;
  out.onPrimary = look::headerText;
  return out;
}
