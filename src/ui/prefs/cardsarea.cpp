/*
 * Paints the settings cards from their parent: the area walks its child cards and draws a shadow
 * and then a surface at each one's geometry. The cards themselves only adjust their size hints,
 * which depend on whether they share a row.
 */
#include "ui/prefs/cardsarea.h"

#include "ui/kit/look.h"
#include "ui/kit/shadow.h"

#include <QPaintEvent>
#include <QPainter>

CardsArea::CardsArea(QWidget* parent) : QWidget(parent) {}

void CardsArea::setDark(bool dark) {
  if (dark == m_dark) return;
  m_dark = dark;
  update();
}

void CardsArea::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal radius = look::prefsCardStyle.radius;
  const QColor surface = look::cardSurface.pick(m_dark);
  const qreal reach = look::shadowReach();
  for (QObject* child : children()) {
    auto* card = qobject_cast<PrefsCard*>(child);
    if (!card || card->isHidden()) continue;
    const QRectF r = QRectF(card->geometry());
    // The rectangle is grown by the shadow's reach, so a repaint that touches only a card's shadow
    // still redraws that card.
    if (!event->rect().intersects(r.adjusted(-reach, -reach, reach, reach).toAlignedRect())) continue;
    look::drawCardShadow(p, r, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(surface);
    p.drawRoundedRect(r, radius, radius);
  }
}

PrefsCard::PrefsCard(QWidget* parent) : QWidget(parent) {}

void PrefsCard::setInRow(bool inRow) {
  if (inRow == m_inRow) return;
  m_inRow = inRow;
  updateGeometry();
}

QSize PrefsCard::sizeHint() const {
  const QSize hint = QWidget::sizeHint();
  // A zero width leaves the share to the layout, while minimumSizeHint keeps the lower bound.
  return m_inRow ? QSize(0, hint.height()) : hint;
}

QSize PrefsCard::minimumSizeHint() const {
  const QSize least = QWidget::minimumSizeHint();
  if (!m_inRow) return least;
  return QSize(std::max(least.width(), int(look::prefsCardMinWidth)), least.height());
}
