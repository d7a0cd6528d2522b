#pragma once
// The card list: a scroll container over the shown results, one card per item keyed by
// its ID (a card whose ID stays is kept, not remade), laid out as a column in the sidebar
// and a row in the strip, with the empty state when nothing matches. It draws the cards'
// shadows and the selection ring behind them.

#include "core/item.h"

#include <QHash>
#include <QPropertyNotifier>
#include <QScrollArea>
#include <vector>

class Card;
class QVariantAnimation;
class ScrollIndicator;
class stripView;

class CardList : public QWidget {
  Q_OBJECT
public:
  CardList(stripView& view, QWidget* parent);

  // Cards in shown order.
  QList<Card*> ordered;
  // Where the "Pinned" label goes, before the first pinned card; empty without one.
  QRectF pinnedLabel;
  // The empty state's title and hint for the current search.
  QPair<QString, QString> emptyTexts() const;
  // Where the empty state's title and hint go, each wrapped into even lines and centred.
  QPair<QRectF, QRectF> emptyLayout() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void paintEmpty(QPainter& painter);
  void paintPinnedLabel(QPainter& painter);
  stripView& m_view;
};

class StripPane : public QScrollArea {
  Q_OBJECT
public:
  StripPane(stripView& view, QWidget* parent);
  ~StripPane() override;

  CardList* list() const { return m_list; }
  const stripView& view() const { return m_view; }
  // Scrolls so the whole card shows, as little as possible; smoothly when animate.
  void ensureVisible(Card* card, bool animate);
  // Scrolls to offset 0 on both axes, stopping any smooth scroll.
  void scrollToStart();
  // Scrolls the strip to that horizontal offset at once (clamped), vertical offset 0.
  void scrollAlong(double x);
  // An input method sees an empty text and puts its window at the list's top left.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void syncCards();
  void relayout();
  void applyLayout();
  void repaintCard(const QString& id);
  QRect ringArea(const Card* card) const;

  stripView& m_view;
  CardList* m_list = nullptr;
  QVariantAnimation* m_animation = nullptr;
  ScrollIndicator* m_vertical = nullptr;
  ScrollIndicator* m_horizontal = nullptr;
  QString m_painted;  // the ID drawn as selected
  std::vector<QPropertyNotifier> m_watches;
};
