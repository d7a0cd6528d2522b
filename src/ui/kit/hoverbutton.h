#pragma once
// A small painted button for the pointer only (a key does the same from elsewhere, so it
// never takes the focus), painted again as the pointer enters and leaves it. A subclass
// paints it, lit while hovered().

#include <QAbstractButton>

class HoverButton : public QAbstractButton {
  Q_OBJECT
public:
  HoverButton(QSize size, QWidget* parent);

protected:
  // The pointer is over the button and it can be pressed.
  bool hovered() const { return underMouse() && isEnabled(); }

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};
