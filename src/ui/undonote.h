#pragma once
// The short-lived note after a deletion, "Deleted · Undo" with the Ctrl+Z key cap: a
// painted pill over the bottom of the card list that takes the deletion back when
// clicked. It shows at each deletion, hides a few seconds later (not while the pointer is
// over it), and at once when the deletion is taken back or given up. Ctrl+Z on the list
// does the same as a click, so the note itself never takes the focus.

#include <QAbstractButton>
#include <QPropertyNotifier>
#include <QTimer>
#include <vector>

class stripView;

class UndoNote : public QAbstractButton {
  Q_OBJECT
public:
  // How long the note stays.
  static constexpr int kShowMs = 5000;

  UndoNote(stripView& view, QWidget* parent);

  // The key cap's text.
  static QString undoKey();
  // Places the note over the bottom of area (the card list's rectangle in the parent).
  void place(const QRect& area);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void appear();
  void relabel();
  QRectF pill() const;

  stripView& m_view;
  QTimer m_timer;
  QRect m_area;
  int m_undoable = 0;
  std::vector<QPropertyNotifier> m_watches;
};
