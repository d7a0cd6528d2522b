#pragma once
// The standard shadows under a rounded card, drawn from one cached nine-patch per corner
// radius and device pixel ratio (never a blur per paint), and the ring of a selected card.

#include <QColor>
#include <QRectF>

class QPainter;

namespace look {

// How far the shadows reach outside the card on each side.
qreal shadowReach();

// Draws the standard shadows of a card occupying card, corner radius radius.
void drawCardShadow(QPainter& painter, const QRectF& card, qreal radius);

// The selected ring: a band of width look::selectedRing around the card, in color.
void drawSelectedRing(QPainter& painter, const QRectF& card, qreal radius, const QColor& color);

}  // namespace look
