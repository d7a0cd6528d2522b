#pragma once
// The short-lived note after a deletion, "Deleted · Undo" with the Ctrl+Z key cap: a
// painted pill over the panel that takes the deletion back when clicked. It shows at each deletion, hides a
// few seconds later (not while the pointer is over it), and at once when the deletion is taken back or given
// up. Ctrl+Z on the list does the same as a click, so the note itself never takes the focus.

#include <QAbstractButton>
#include <QPropertyNotifier>
#include <QTimer>
#include <functional>
#include <vector>

class stripView;

class UndoNote : public QAbstractButton {
  Q_OBJECT
public:
  // How long the note stays.
  static constexpr int kShowMs = 5000;

  UndoNote(stripView& view, QWidget* parent);

  // Where the note goes, in the parent: over the bottom of a rectangle (the card list's),
  // or in the middle of one (a free stretch of the top bar).
  struct Spot {
    QRect area;
    bool bottom = true;
  };

  // The key cap's text.
  static QString undoKey();
  // Asked for the spot each time the note is placed.
  void setSpot(std::function<Spot()> spot);
  // Places the note on its spot.
  void place();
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
  std::function<Spot()> m_spot;
  int m_undoable = 0;
  std::vector<QPropertyNotifier> m_watches;
};
