#pragma once
// An on/off switch: a checkable button drawn as a track with a knob, lighter under the
// pointer. Space toggles it while it has the focus; assistive tools see a check box with its checked state.
// While busy (its change is still being carried out) it is drawn as disabled and takes no
// click or key, yet keeps the focus: disabling it would throw the focus to the next control.

#include "ui/kit/lookcontrols.h"

#include <QAbstractButton>

class SwitchButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit SwitchButton(QWidget* parent = nullptr);

  void setColors(const look::ControlColors& colors);
  void setBusy(bool busy);
  bool isBusy() const { return m_busy; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  QRectF trackRect() const;

  look::ControlColors m_colors;
  bool m_busy = false;
};
