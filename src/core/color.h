#pragma once
// The accent colour of an application icon, and the HSL conversions it is built on.

#include <QByteArray>
#include <QString>

struct Hsl {
  double h = 0;  // hue, 0 to 1
  double s = 0;  // saturation, 0 to 1
  double l = 0;  // lightness, 0 to 1
};

// The icon's dominant colourful hue as "#rrggbb", softened to a usable accent; "#5b6472"
// when the icon is mostly grey or transparent; empty when the bytes do not decode
// (PNG, GIF or JPEG).
QString dominantColor(const QByteArray& imageBytes);

// r, g, b each 0 to 1.
Hsl hsl(double r, double g, double b);

// "#rrggbb" in lower-case hexadecimal.
QString hslHex(double h, double s, double l);
