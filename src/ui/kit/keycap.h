#pragma once
// A key cap: a key text on a small rounded plate, in the top bar's hints and in the card
// footers.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The cap's size for that text.
QSizeF keyCapSize(const QString& text);
// Draws the cap filling rect.
void drawKeyCap(QPainter& painter, const QRectF& rect, const QString& text, const QColor& plate,
                const QColor& color);
