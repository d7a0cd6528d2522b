#pragma once
// A key cap: a key text on a small rounded plate, in the top bar's hints, the card footers,
// the note after a deletion and the shortcut recorder.

#include "ui/kit/look.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The cap's size for that text.
QSizeF keyCapSize(const QString& text);
// Draws the cap filling rect: the text in style, on a plate with box's corner radius.
void drawKeyCap(QPainter& painter, const QRectF& rect, const QString& text, const QColor& plate,
                const QColor& color, const look::Text& style = look::keyCapStyle,
                const look::Box& box = look::keyCapBox);
