#pragma once
// The preview area of a card for every kind but images: the text, the link's host and
// address, the colour swatch and code, or the first file names with their folders. Texts
// are cut before they are laid out, and laid out once per width.
//
// While the search has words the area shows why the item matched: every match in the
// shown text is highlighted, and when the first match lies past what the opening shows,
// the text (or link) is shown from the line that holds it, after "…", and a file list
// from the first path that matches.

#include "core/item.h"
#include "ui/kit/textblock.h"

#include <QColor>
#include <QRectF>
#include <optional>
#include <vector>

class QPainter;

class CardBody {
public:
  // words: the search's words, folded (queryWords); none for no highlighting.
  explicit CardBody(const Item& item, const QStringList& words = {});

  // The area's height in the sidebar layout, padding included.
  qreal sidebarHeight(qreal width);
  // Draws the content inside area (the whole preview area, padding included).
  void paint(QPainter& painter, const QRectF& area, bool vertical, bool isDark);

  // The colour of a colour card, invalid when its text is not a hexadecimal colour.
  const QColor& swatch() const { return m_swatch; }
  // The texts shown in an area of that width (padding included) in that layout, in order.
  QStringList texts(qreal areaWidth, bool vertical);
  // The highlighted ranges of each of those texts.
  QList<QList<MatchRange>> highlights(qreal areaWidth, bool vertical);
  // Whether any of the shown texts holds a match.
  bool showsMatch(qreal areaWidth, bool vertical);

private:
  enum class Shape { Text, Link, Color, Files };
  QMarginsF padding(bool vertical) const;
  void setLayout(bool vertical);
  // The blocks drawn at that inner width: the opening ones, or the ones from the match.
  std::vector<TextBlock*> shownBlocks(qreal inner);
  TextBlock block(QString text, const look::Text& style) const;

  Shape m_shape = Shape::Text;
  std::vector<TextBlock> m_blocks;  // text | host, address | code | name, folder, name, …
  QColor m_swatch;
  QStringList m_words;
  // The text or link address from which a preview after "…" is made, the part searched.
  QString m_source;
  std::optional<TextBlock> m_fromMatch;  // the text, or the address, from its first match
  qsizetype m_fromMatchFor = -1;         // the opening's shown length it was made for
};

// A hexadecimal colour of 3, 4, 6 or 8 digits after "#" (the last of 4 and 8 being
// alpha), or an invalid colour.
QColor parseHexColor(const QString& text);
