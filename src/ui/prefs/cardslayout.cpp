/*
 * Places the settings cards in one column, or as a strip of equal columns in one or two rows.
 * Measuring and placing both go through arrange, so the height reported for a width matches what
 * setGeometry later applies. The widest least width among the shown cards feeds the row choice,
 * the column width and the minimum size.
 */
#include "ui/prefs/cardslayout.h"

#include "ui/kit/look.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

CardsLayout::CardsLayout(QWidget* parent) : QLayout(parent) {}

CardsLayout::~CardsLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void CardsLayout::setStrip(bool strip) {
  if (strip == m_strip) return;
  m_strip = strip;
  invalidate();
}

void CardsLayout::addItem(QLayoutItem* item) {
  // The layout owns the item from here on, until takeAt hands it back to the caller.
  m_items.append(item);
}

QLayoutItem* CardsLayout::itemAt(int index) const {
  // value() gives null outside the list, which is how Qt's loops over a layout find the end.
  return m_items.value(index);
}

QLayoutItem* CardsLayout::takeAt(int index) {
  if (index < 0 || index >= m_items.size()) return nullptr;
  return m_items.takeAt(index);
}

QList<QLayoutItem*> CardsLayout::shown() const {
  QList<QLayoutItem*> out;
  // An item whose widget is hidden counts as empty, so hidden cards take neither a column nor a
  // gap.
  for (QLayoutItem* item : m_items)
    if (!item->isEmpty()) out << item;
  return out;
}

int CardsLayout::leastCardWidth() const {
  int least = 0;
  for (QLayoutItem* item : shown()) least = std::max(least, item->minimumSize().width());
  return least;
}

int CardsLayout::rowsFor(int width) const {
  const qsizetype n = shown().size();
  if (!m_strip || n < 2) return 1;
  const QMargins m = contentsMargins();
  const int inner = width - m.left() - m.right();
  const int gap = spacing();
  // A card as wide as a history card reads well; more rows only when the row is short of that.
  const int wanted = std::max(int(look::cardStyle.width), leastCardWidth());
  const int columns = int(n);
  // Tests whether one row is wide enough. With 1000 inside, a gap of 14 and 300 wanted, three
  // cards get 972 / 3 = 324 and stay in one row; four get 958 / 4 = 239 and go to two.
  return (inner - (columns - 1) * gap) / columns >= wanted ? 1 : 2;
}

int CardsLayout::arrange(const QRect& rect, bool apply) const {
  const QList<QLayoutItem*> items = shown();
  const QMargins m = contentsMargins();
  const QRect inner = rect.marginsRemoved(m);
  const int gap = spacing();
  if (!m_strip) {
    int y = inner.top();
    for (QLayoutItem* item : items) {
      const int h = item->hasHeightForWidth() ? item->heightForWidth(inner.width()) : item->sizeHint().height();
      if (apply) item->setGeometry(QRect(inner.left(), y, inner.width(), h));
      y += h + gap;
    }
    // The loop adds a gap after the last card as well, so one is taken off: heights 100 and 50
    // with a gap of 14 give 178 - 14 = 164.
    return (items.isEmpty() ? 0 : y - gap - inner.top()) + m.top() + m.bottom();
  }
  const int rows = rowsFor(rect.width());
  // Rounds up, so five cards in two rows make three columns and the second row holds two.
  const int columns = int((items.size() + rows - 1) / rows);
  // Equal columns, never narrower than the widest card's least width (the area then
  // scrolls sideways).
  const int least = leastCardWidth();
  const int width =
      columns ? std::max(least, (inner.width() - (columns - 1) * gap) / std::max(columns, 1)) : 0;
  int y = inner.top();
  for (int row = 0; row < rows; ++row) {
    int tallest = 0;
    for (int col = 0; col < columns; ++col) {
      const int i = row * columns + col;
      if (i >= items.size()) break;
      QLayoutItem* item = items[i];
      const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
      // Cards keep their own heights; only the start of the next row depends on the tallest.
      tallest = std::max(tallest, h);
      if (apply) item->setGeometry(QRect(inner.left() + col * (width + gap), y, width, h));
    }
    y += tallest + (row + 1 < rows ? gap : 0);
  }
  return y - inner.top() + m.top() + m.bottom();
}

int CardsLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

QSize CardsLayout::minimumSize() const {
  const QMargins m = contentsMargins();
  if (!m_strip) return QSize(leastCardWidth() + m.left() + m.right(), 0);
  // The strip's rows at their least width: one row's worth of the widest card's least width.
  const QList<QLayoutItem*> items = shown();
  // Two rows is the narrowest strip rowsFor can choose. Five cards of least width 132 with a gap
  // of 14 need 3 * 132 + 2 * 14 = 424 plus the margins.
  const int rows = 2;
  const int columns = int((items.size() + rows - 1) / rows);
  return QSize(columns * leastCardWidth() + std::max(columns - 1, 0) * spacing() + m.left() + m.right(), 0);
}

QSize CardsLayout::sizeHint() const {
  const QSize least = minimumSize();
  // The height is measured at the least width, where wrapped text needs the most lines.
  return QSize(least.width(), heightForWidth(std::max(least.width(), 1)));
}

void CardsLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}
