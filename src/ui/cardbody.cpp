/*
 * Turns an item into text blocks once, at construction, then measures and draws them for a given
 * width in either layout. The public calls that take a width run in one order: setLayout fixes the
 * line limit, then shownBlocks picks the blocks, since the limit decides how much of the opening
 * is visible. When there are search words, m_source keeps the start of the text so that
 * shownBlocks can swap the opening for a block cut from the first match. That block is cached in
 * the object, which is why even the querying calls are not const.
 */
#include "ui/cardbody.h"

#include "ui/cardtext.h"
#include "ui/kit/look.h"

#include <QPainter>

// Eight hexadecimal digits just fill 32 bits, so the digits are read as one number and the
// channels shifted out of it. Another length, a missing "#" or a failed parse gives an invalid
// QColor, to be tested with isValid.
QColor parseHexColor(const QString& text) {
  if (!text.startsWith(u'#')) return {};
  const QStringView digits = QStringView(text).mid(1);
  const qsizetype n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return {};
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok) return {};
  // A short form's digit stands for itself doubled, which is what 17 does: 0xf becomes 255 and 0x8
  // becomes 136, so "#f80" gives 255, 136, 0.
  const auto nibble = [&](int i) { return int((value >> (4 * (n - 1 - i))) & 0xf) * 17; };
  const auto byte = [&](int i) { return int((value >> (8 * (n / 2 - 1 - i))) & 0xff); };
  switch (n) {
    case 3:
      return QColor(nibble(0), nibble(1), nibble(2));
    case 4:
      return QColor(nibble(0), nibble(1), nibble(2), nibble(3));
    case 6:
      return QColor(byte(0), byte(1), byte(2));
    default:
      return QColor(byte(0), byte(1), byte(2), byte(3));
  }
}

namespace {

// The part of a long text searched for a match to show: beyond it a card shows its opening.
constexpr qsizetype kSearchedFor = 20000;

}  // namespace

TextBlock CardBody::block(QString text, const look::Text& style) const {
  TextBlock b(std::move(text), style);
  // The ranges come from the block's own text, because the parameter has been moved from by now.
  if (!m_words.isEmpty()) b.setHighlights(matchRanges(b.text(), m_words));
  return b;
}

CardBody::CardBody(const Item& item, const QStringList& words) : m_words(words) {
  if (item.Kind == kind::Link) {
    m_shape = Shape::Link;
    const QString t = item.Text.toString().trimmed();
    m_blocks.push_back(block(cardtext::linkHost(t), look::linkHostStyle));
    m_blocks.push_back(block(cardtext::cut(t, cardtext::kLinkCut), look::linkTextStyle));
    if (!words.isEmpty()) m_source = t.left(kSearchedFor);
  } else if (item.Kind == kind::Color) {
    m_shape = Shape::Color;
    const QString t = item.Text.toString().trimmed();
    m_swatch = parseHexColor(t);
    m_blocks.push_back(block(cardtext::cut(t, cardtext::kLinkCut), look::colorCodeStyle));
  } else if (item.Kind == kind::Files) {
    m_shape = Shape::Files;
    // The list starts at the first path that matches when the opening ones do not.
    qsizetype first = 0;
    if (!words.isEmpty()) {
      for (qsizetype i = 0; i < item.Files.size(); ++i) {
        if (!matchRanges(item.Files[i], words).isEmpty()) {
          // A match among the opening paths leaves the list as it is. With 12 paths and the first
          // match at index 7 the card lists 7 to 11; at index 10 it lists just 10 and 11.
          if (i >= cardtext::kFilesShown) first = i;
          break;
        }
      }
    }
    for (qsizetype i = first; i < std::min(item.Files.size(), first + cardtext::kFilesShown); ++i) {
      const cardtext::PathParts parts = cardtext::splitPath(item.Files[i]);
      // Name and folder are pushed as a pair even when the folder is empty: sidebarHeight and
      // paint step through the blocks two at a time and read i + 1 unchecked.
      m_blocks.push_back(block(parts.name, look::fileNameStyle));
      m_blocks.push_back(block(cardtext::shortDir(parts.dir), look::fileDirStyle));
    }
  } else {
    // Only the start of a long text is ever shown: enough units for one character more than
    // the cut keeps, so that it still knows whether the text goes on.
    m_blocks.push_back(block(cardtext::cut(item.Text.left(2 * cardtext::kTextCut + 2), cardtext::kTextCut),
                             look::plainTextStyle));
    if (!words.isEmpty()) m_source = item.Text.left(kSearchedFor);
  }
}

// The pointers lead into m_blocks and m_fromMatch, so they are for immediate use: a later call
// with another width or layout can replace the match block.
std::vector<TextBlock*> CardBody::shownBlocks(qreal inner) {
  std::vector<TextBlock*> out;
  for (TextBlock& b : m_blocks) out.push_back(&b);
  if (m_source.isEmpty() || (m_shape != Shape::Text && m_shape != Shape::Link)) return out;
  // The text, or the link's address: its opening, or the part from its first match.
  const size_t which = m_shape == Shape::Text ? 0 : 1;
  TextBlock& opening = m_blocks[which];
  const qsizetype shown = opening.shownLength(inner);
  // The shown length is the cache key: a new width that shows just as much of the opening keeps
  // the block. A start of 0 leaves m_fromMatch empty, and that outcome is remembered too.
  if (shown != m_fromMatchFor) {
    m_fromMatchFor = shown;
    m_fromMatch.reset();
    const qsizetype start = previewStart(m_source, m_words, shown);
    if (start > 0) {
      const look::Text& style = m_shape == Shape::Text ? look::plainTextStyle : look::linkTextStyle;
      const qsizetype cut = m_shape == Shape::Text ? cardtext::kTextCut : cardtext::kLinkCut;
      // The "…" is added before block() looks for matches, so the highlight ranges already count
      // it.
      m_fromMatch = block(u'…' + cardtext::cut(m_source.mid(start, 2 * cut + 2), cut), style);
    }
  }
  if (m_fromMatch) {
    // A block made just above missed the caller's setLayout, so it takes the opening's line limit
    // here.
    if (m_shape == Shape::Text) m_fromMatch->setMaxLines(opening.maxLines());
    out[which] = &*m_fromMatch;
  }
  return out;
}

QStringList CardBody::texts(qreal areaWidth, bool vertical) {
  const QMarginsF pad = padding(vertical);
  const qreal width = areaWidth - pad.left() - pad.right();
  setLayout(vertical);
  QStringList out;
  for (TextBlock* b : shownBlocks(width)) out << b->text();
  return out;
}

QList<QList<MatchRange>> CardBody::highlights(qreal areaWidth, bool vertical) {
  const QMarginsF pad = padding(vertical);
  const qreal width = areaWidth - pad.left() - pad.right();
  setLayout(vertical);
  QList<QList<MatchRange>> out;
  for (TextBlock* b : shownBlocks(width)) out << b->highlights();
  return out;
}

// Asks the shown blocks rather than the item, so a match past the searched part of a long text
// does not count.
bool CardBody::showsMatch(qreal areaWidth, bool vertical) {
  const QMarginsF pad = padding(vertical);
  const qreal width = areaWidth - pad.left() - pad.right();
  setLayout(vertical);
  for (TextBlock* b : shownBlocks(width))
    if (!b->highlights().isEmpty()) return true;
  return false;
}

QMarginsF CardBody::padding(bool vertical) const {
  return vertical ? look::bodySidebarStyle.padding : look::bodyStyle.padding;
}

void CardBody::setLayout(bool vertical) {
  if (m_shape == Shape::Text) {
    const int lines = vertical ? look::plainTextSidebarLines : look::plainTextStyle.maxLines;
    m_blocks.front().setMaxLines(lines);
    if (m_fromMatch) m_fromMatch->setMaxLines(lines);
  }
}

// The heights and gaps summed here must stay the same as those paint steps through in the vertical
// layout, or the content would be clipped or leave a blank strip.
qreal CardBody::sidebarHeight(qreal width) {
  setLayout(true);
  const QMarginsF pad = padding(true);
  const qreal inner = width - pad.left() - pad.right();
  const qreal gap = look::bodySidebarStyle.gap;
  const std::vector<TextBlock*> blocks = shownBlocks(inner);
  qreal h = 0;
  switch (m_shape) {
    case Shape::Text:
      h = blocks[0]->height(inner);
      break;
    case Shape::Link:
      h = blocks[0]->height(inner) + gap + blocks[1]->height(inner);
      break;
    case Shape::Color:
      h = look::swatchSidebarHeight + gap + blocks[0]->height(inner);
      break;
    case Shape::Files:
      // The gap goes between files, not between a name and its folder. An empty list adds nothing
      // and leaves the padding alone.
      for (size_t i = 0; i < blocks.size(); i += 2)
        h += (i ? gap : 0) + blocks[i]->height(inner) + blocks[i + 1]->height(inner);
      break;
  }
  return pad.top() + h + pad.bottom();
}

void CardBody::paint(QPainter& painter, const QRectF& area, bool vertical, bool isDark) {
  setLayout(vertical);
  const QRectF inner = area.marginsRemoved(padding(vertical));
  const qreal w = inner.width();
  const qreal gap = vertical ? look::bodySidebarStyle.gap : look::bodyStyle.gap;
  painter.save();
  painter.setClipRect(area, Qt::IntersectClip);
  QPointF at = inner.topLeft();
  const std::vector<TextBlock*> blocks = shownBlocks(w);
  const auto draw = [&](TextBlock* block, const look::Text& style) {
    block->draw(painter, at, w, look::toneColor(style.tone, isDark), isDark);
    at.ry() += block->height(w);
  };
  switch (m_shape) {
    case Shape::Text:
      draw(blocks[0], look::plainTextStyle);
      break;
    case Shape::Link:
      draw(blocks[0], look::linkHostStyle);
      at.ry() += gap;
      draw(blocks[1], look::linkTextStyle);
      break;
    case Shape::Color: {
      const qreal h = vertical ? look::swatchSidebarHeight : look::swatchStyle.height;
      // A pen stroke is centred on its path, so the rectangle is inset by half the border to keep
      // the stroke inside the swatch, and the radius shrinks by as much to keep the outer corner's
      // curve.
      const qreal half = look::swatchBorder / 2;
      const QRectF swatch(at, QSizeF(w, h));
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(look::faintBlack, look::swatchBorder));
      // A code that is not a colour shows an empty swatch.
      painter.setBrush(m_swatch.isValid() ? QBrush(m_swatch) : QBrush(Qt::NoBrush));
      painter.drawRoundedRect(swatch.adjusted(half, half, -half, -half), look::swatchStyle.radius - half,
                              look::swatchStyle.radius - half);
      at.ry() += h + gap;
      draw(blocks[0], look::colorCodeStyle);
      break;
    }
    case Shape::Files:
      for (size_t i = 0; i < blocks.size(); i += 2) {
        if (i) at.ry() += gap;
        draw(blocks[i], look::fileNameStyle);
        draw(blocks[i + 1], look::fileDirStyle);
      }
      break;
  }
  painter.restore();
}
