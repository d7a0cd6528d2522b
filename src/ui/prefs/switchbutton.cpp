/*
 * Draws a checkable QAbstractButton as a track with a knob and adds a busy state. The base class
 * does the pressing and toggling; while m_busy is set, hitButton turns mouse input away and the
 * two key handlers swallow the keys that would toggle it. The widget stays enabled throughout.
 */
#include "ui/prefs/switchbutton.h"

#include <QKeyEvent>
#include <QPainter>

using namespace look::controls;

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);  // its track lights up under the pointer, as buttons do
}

void SwitchButton::setColors(const look::ControlColors& colors) {
  m_colors = colors;
  update();
}

QSize SwitchButton::sizeHint() const {
  return ceilSize(switchTrack.width() + 2 * ringMargin, switchTrack.height() + 2 * ringMargin);
}

QRectF SwitchButton::trackRect() const {
  const QRectF area = QRectF(rect());
  QRectF track(QPointF(), switchTrack);
  track.moveCenter(area.center());
  return track;
}

void SwitchButton::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  // Drops a press already under way, so letting go of the mouse or key after the busy state ends
  // does not toggle the switch.
  setDown(false);
  setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

bool SwitchButton::hitButton(const QPoint& pos) const {
  // The base class asks this for mouse presses and releases. The whole widget counts, not just the
  // track.
  return !m_busy && rect().contains(pos);
}

// Space and Select would toggle it; Tab and the rest still move on.
static bool togglesKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
}

void SwitchButton::keyPressEvent(QKeyEvent* event) {
  // Accepted rather than ignored, so the key does not travel on to the parent widget.
  if (m_busy && togglesKey(event)) return event->accept();
  QAbstractButton::keyPressEvent(event);
}

void SwitchButton::keyReleaseEvent(QKeyEvent* event) {
  // The release matters as much as the press, because the base class clicks when Space is let go.
  if (m_busy && togglesKey(event)) return event->accept();
  QAbstractButton::keyReleaseEvent(event);
}

void SwitchButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled() || m_busy) p.setOpacity(disabledOpacity);

  const QRectF track = trackRect();
  const qreal radius = track.height() / 2;
  if (hasFocus()) drawFocusRing(p, track, radius, m_colors.ring);
  p.setPen(Qt::NoPen);
  const bool hot = underMouse() && isEnabled() && !m_busy;
  if (isChecked())
    p.setBrush(hot ? m_colors.trackOnHover : m_colors.trackOn);
  else
    p.setBrush(hot ? m_colors.trackHover : m_colors.track);
  p.drawRoundedRect(track, radius, radius);

  const qreal knob = track.height() - 2 * switchKnobInset;
  // With a track 36 by 20 starting at 0 and an inset of 2, the knob is 16 wide and sits at x 2
  // when off and 36 - 2 - 16 = 18 when on.
  const qreal x = isChecked() ? track.right() - switchKnobInset - knob : track.left() + switchKnobInset;
  p.setBrush(m_colors.knob);
  p.drawEllipse(QRectF(x, track.top() + switchKnobInset, knob, knob));
}
