#pragma once
// A thin scroll indicator over the card list's edge: shown while the list scrolls and
// while the pointer is over the list, draggable, never taking room from the cards.

#include <QProperty>
#include <QTimer>
#include <QWidget>

class QScrollBar;

class ScrollIndicator : public QWidget {
  Q_OBJECT
public:
  // Follows bar (the list's own scroll bar, hidden) along orientation, in the colours of
  // the appearance dark tells.
  ScrollIndicator(QScrollBar* bar, Qt::Orientation orientation, const QProperty<bool>& dark, QWidget* parent);

  // Places the indicator along the list's edge inside area (the list's rectangle).
  void place(const QRect& area);
  // Shows it for a moment (a scroll happened) or while hovered is set.
  void flash();
  void setHovered(bool hovered);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  QRectF thumb() const;
  void updateVisibility();

  QScrollBar* m_bar;
  Qt::Orientation m_orientation;
  const QProperty<bool>& m_dark;
  QTimer m_fade;
  bool m_hovered = false;  // the pointer is over the list
  bool m_over = false;     // the pointer is over the indicator itself
  bool m_dragging = false;
  qreal m_grab = 0;  // where in the thumb the drag started
};
