#pragma once
// How the settings cards sit in their area. Sidebar: stacked at the full width. Strip:
// one row of equal columns when that keeps every card at least as wide as a history card,
// else two (common screens up to 2560 wide); each card as tall as its content at its
// width, so every card is in sight without scrolling sideways and no title wraps word by
// word. Below the cards' least widths the area scrolls sideways.

#include <QLayout>
#include <QList>

class CardsLayout : public QLayout {
public:
  explicit CardsLayout(QWidget* parent = nullptr);
  ~CardsLayout() override;

  void setStrip(bool strip);
  bool strip() const { return m_strip; }
  // The rows the strip takes at that width (1 in the sidebar).
  int rowsFor(int width) const;

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override { return int(m_items.size()); }
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
  // Lays the shown items out in rect (when apply), returning the height used.
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> shown() const;
  int leastCardWidth() const;

  QList<QLayoutItem*> m_items;
  bool m_strip = false;
};
