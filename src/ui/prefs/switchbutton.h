#pragma once
// An on/off switch: a checkable button drawn as a track with a knob, lighter under the
// pointer. Space toggles it while it has the focus; assistive tools see a check box with its checked state.

#include "ui/lookcontrols.h"

#include <QAbstractButton>

class SwitchButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit SwitchButton(QWidget* parent = nullptr);

  void setColors(const look::ControlColors& colors);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

private:
  QRectF trackRect() const;

  look::ControlColors m_colors;
};
