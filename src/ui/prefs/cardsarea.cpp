#include "ui/prefs/cardsarea.h"

#include "ui/look.h"
#include "ui/shadow.h"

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
    if (!event->rect().intersects(r.adjusted(-reach, -reach, reach, reach).toAlignedRect())) continue;
    look::drawCardShadow(p, r, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(surface);
    p.drawRoundedRect(r, radius, radius);
  }
}

PrefsCard::PrefsCard(QWidget* parent) : QWidget(parent) {}
