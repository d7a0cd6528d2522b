#include "ui/prefs/switchbutton.h"

#include <QPainter>
#include <QPainterPath>

using namespace look::controls;

namespace {
// The ring and its gap around the track.
constexpr qreal kMargin = focusRingWidth + focusRingGap;
}  // namespace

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
  return ceilSize(switchTrack.width() + 2 * kMargin, switchTrack.height() + 2 * kMargin);
}

QRectF SwitchButton::trackRect() const {
  const QRectF area = QRectF(rect());
  QRectF track(QPointF(), switchTrack);
  track.moveCenter(area.center());
  return track;
}

bool SwitchButton::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

void SwitchButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(disabledOpacity);

  const QRectF track = trackRect();
  const qreal radius = track.height() / 2;
  if (hasFocus()) {
    const qreal out = focusRingGap + focusRingWidth / 2;
    p.setPen(QPen(m_colors.ring, focusRingWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track.adjusted(-out, -out, out, out), radius + out, radius + out);
  }
  p.setPen(Qt::NoPen);
  const bool hot = underMouse() && isEnabled();
  if (isChecked())
    p.setBrush(hot ? m_colors.trackOnHover : m_colors.trackOn);
  else
    p.setBrush(hot ? m_colors.trackHover : m_colors.track);
  p.drawRoundedRect(track, radius, radius);

  const qreal knob = track.height() - 2 * switchKnobInset;
  const qreal x = isChecked() ? track.right() - switchKnobInset - knob : track.left() + switchKnobInset;
  p.setBrush(m_colors.knob);
  p.drawEllipse(QRectF(x, track.top() + switchKnobInset, knob, knob));
}
