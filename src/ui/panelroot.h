#pragma once
// The panel window's root element: it paints the window background (transparent over the
// system's translucent backdrop, else the panel colour with the window's corners rounded
// through alpha when a compositor can show them), holds the top bar above either the card
// list or the settings page with the note after a deletion over it, and takes every key
// that nothing inside handled.

#include <QPropertyNotifier>
#include <QWidget>
#include <vector>

class stripView;
class TopBar;
class UndoNote;

class PanelRoot : public QWidget {
  Q_OBJECT
public:
  PanelRoot(stripView& view, QWidget* parent);

  TopBar* topBar() const { return m_topBar; }
  UndoNote* undoNote() const { return m_note; }
  // 0 for square corners (no compositor to show rounded ones).
  void setCornerRadius(qreal radius);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void relayout();

  stripView& m_view;
  TopBar* m_topBar = nullptr;
  UndoNote* m_note = nullptr;
  qreal m_radius = 0;
  std::vector<QPropertyNotifier> m_watches;
};
