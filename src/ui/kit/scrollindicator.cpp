/*
 * Paints and drives a thumb computed afresh from the scroll bar's range, page step and value, so
 * the bar alone holds the scroll position. Dragging and clicking write to the bar, whose
 * valueChanged signal then repaints and flashes the indicator. The hover flags, the drag flag and
 * the linger timer meet in updateVisibility, which shows the widget while one of them holds and
 * there is something to scroll.
 */
#include "ui/kit/scrollindicator.h"

#include "ui/kit/look.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kLingerMs = 900;

}  // namespace

ScrollIndicator::ScrollIndicator(QScrollBar* bar, Qt::Orientation orientation, const QProperty<bool>& dark,
                                 QWidget* parent)
    : QWidget(parent), m_bar(bar), m_orientation(orientation), m_dark(dark) {
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // Single-shot, so the timer is already inactive when its timeout runs updateVisibility and no
  // longer keeps the indicator shown.
  m_fade.setSingleShot(true);
  m_fade.setInterval(kLingerMs);
  connect(&m_fade, &QTimer::timeout, this, &ScrollIndicator::updateVisibility);
  connect(bar, &QScrollBar::valueChanged, this, [this] {
    update();
    flash();
  });
  connect(bar, &QScrollBar::rangeChanged, this, [this] {
    update();
    updateVisibility();
  });
  hide();
}

void ScrollIndicator::place(const QRect& area) {
  const int thick = int(look::scrollIndicatorWidth + 2 * look::scrollIndicatorInset);
  if (m_orientation == Qt::Vertical) {
    // QRect::right() is the last pixel inside: for left 0 and width 300 it is 299, so a thickness
    // of 12 starts at 288.
    setGeometry(area.right() + 1 - thick, area.top(), thick, area.height());
  } else {
    setGeometry(area.left(), area.bottom() + 1 - thick, area.width(), thick);
  }
}

void ScrollIndicator::flash() {
  // Started before the visibility check, which reads isActive(); starting a running timer begins
  // the full wait again.
  m_fade.start();
  updateVisibility();
}

void ScrollIndicator::setHovered(bool hovered) {
  m_hovered = hovered;
  updateVisibility();
}

void ScrollIndicator::updateVisibility() {
  const bool scrollable = m_bar->maximum() > m_bar->minimum();
  setVisible(scrollable && (m_hovered || m_over || m_dragging || m_fade.isActive()));
  if (isVisible()) raise();
}

QRectF ScrollIndicator::thumb() const {
  const qreal inset = look::scrollIndicatorInset;
  const bool vertical = m_orientation == Qt::Vertical;
  const qreal track = (vertical ? height() : width()) - 2 * inset;
  const qreal range = m_bar->maximum() - m_bar->minimum();
  const qreal page = m_bar->pageStep();
  // With a track of 200, a page of 100 and a range of 300 the thumb is 200 * 100 / 400 = 50 long,
  // unless the minimum is larger. Halfway through the range it sits at inset + 150 * 150 / 300 =
  // inset + 75. The guards keep an empty range from dividing by zero.
  const qreal length =
      std::max(look::scrollIndicatorMinLength, track * page / std::max<qreal>(1, range + page));
  const qreal at = inset + (range > 0 ? (track - length) * (m_bar->value() - m_bar->minimum()) / range : 0);
  const qreal w = look::scrollIndicatorWidth;
  return vertical ? QRectF(inset, at, w, length) : QRectF(at, inset, length, w);
}

void ScrollIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor color = look::mutedText.pick(m_dark.value());
  color.setAlphaF(m_over || m_dragging ? look::scrollIndicatorActiveAlpha : look::scrollIndicatorAlpha);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  const qreal r = look::scrollIndicatorWidth / 2;
  p.drawRoundedRect(thumb(), r, r);
}

void ScrollIndicator::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QRectF t = thumb();
  const bool vertical = m_orientation == Qt::Vertical;
  const qreal pos = vertical ? event->position().y() : event->position().x();
  if (t.contains(event->position())) {
    m_dragging = true;
    // Remembering the grab point keeps the thumb from jumping to the pointer when the drag begins.
    m_grab = pos - (vertical ? t.top() : t.left());
  } else {
    m_bar->triggerAction(pos < (vertical ? t.top() : t.left()) ? QAbstractSlider::SliderPageStepSub
                                                               : QAbstractSlider::SliderPageStepAdd);
  }
  update();
}

void ScrollIndicator::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging) return;
  const bool vertical = m_orientation == Qt::Vertical;
  const QRectF t = thumb();
  const qreal inset = look::scrollIndicatorInset;
  // The inverse of thumb(): only the track left free by the thumb counts as travel, so 75 of 150
  // free pixels gives half the range.
  const qreal track = (vertical ? height() : width()) - 2 * inset - (vertical ? t.height() : t.width());
  const qreal pos = (vertical ? event->position().y() : event->position().x()) - m_grab - inset;
  const qreal range = m_bar->maximum() - m_bar->minimum();
  if (track > 0)
    m_bar->setValue(m_bar->minimum() + int(std::lround(std::clamp<qreal>(pos / track, 0, 1) * range)));
}

void ScrollIndicator::mouseReleaseEvent(QMouseEvent*) {
  // Cleared before flash(), so the timer alone decides how long the indicator stays once the
  // pointer has gone.
  m_dragging = false;
  update();
  flash();
}

void ScrollIndicator::enterEvent(QEnterEvent*) {
  m_over = true;
  update();
}

void ScrollIndicator::leaveEvent(QEvent*) {
  m_over = false;
  update();
  flash();
}
