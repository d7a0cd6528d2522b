/*
 * Asks for a repaint on both pointer crossings, since a subclass's lit state would otherwise stay
 * as last drawn.
 */
#include "ui/kit/hoverbutton.h"

HoverButton::HoverButton(QSize size, QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  resize(size);
}

void HoverButton::enterEvent(QEnterEvent* event) {
  update();
  QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}
