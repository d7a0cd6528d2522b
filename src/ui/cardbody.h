#pragma once
// The preview area of a card for every kind but images: the text, the link's host and
// address, the colour swatch and code, or the first file names with their folders. Texts
// are cut before they are laid out, and laid out once per width.

#include "core/item.h"
#include "ui/textblock.h"

#include <QColor>
#include <QRectF>
#include <vector>

class QPainter;

class CardBody {
public:
  explicit CardBody(const Item& item);

  // The area's height in the sidebar layout, padding included.
  qreal sidebarHeight(qreal width);
  // Draws the content inside area (the whole preview area, padding included).
  void paint(QPainter& painter, const QRectF& area, bool vertical, bool isDark);

  // The colour of a colour card, invalid when its text is not a hexadecimal colour.
  const QColor& swatch() const { return m_swatch; }
  // The texts shown, in order (tests).
  QStringList texts() const;

private:
  enum class Shape { Text, Link, Color, Files };
  QMarginsF padding(bool vertical) const;
  void setLayout(bool vertical);

  Shape m_shape = Shape::Text;
  std::vector<TextBlock> m_blocks;  // text | host, address | code | name, folder, name, …
  QColor m_swatch;
};

// A hexadecimal colour of 3, 4, 6 or 8 digits after "#" (the last of 4 and 8 being
// alpha), or an invalid colour.
QColor parseHexColor(const QString& text);
