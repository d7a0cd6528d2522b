/*
 * Lays out, measures and paints a text limited to a number of lines, and separately measures
 * wrapped text. The TextBlock methods that measure or draw first call layout(), which reuses its
 * result until the width, highlights, line limit or, with highlights, the appearance changes. A
 * text that doesn't fit gets its last line as a separate string ending in an ellipsis, which
 * draw() paints in place of the laid-out one. The free functions use the font's own line height,
 * not the style's, so their heights can differ from a block's.
 */
#include "ui/kit/textblock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

// Each replacement swaps one character for one, so offsets into the caller's text still match;
// only the end gets shorter.
TextBlock::TextBlock(QString text, const look::Text& style)
    : m_text(std::move(text)), m_style(style), m_font(look::font(style)) {
  // Line breaks stay line breaks inside one layout; tabs would stretch to the next stop.
  m_text.replace(u'\n', QChar::LineSeparator);
  m_text.replace(u'\r', QChar::LineSeparator);
  m_text.replace(u'\t', u' ');
  // Trailing line breaks would only add blank lines at the bottom.
  while (m_text.endsWith(QChar::LineSeparator)) m_text.chop(1);
  m_lineHeight = look::lineHeight(style);
}

namespace {

// The ranges from offset on, shifted to start there and cut at length.
QList<QTextLayout::FormatRange> formatsFor(const QList<MatchRange>& ranges, qsizetype offset,
                                           qsizetype length, bool isDark) {
  QList<QTextLayout::FormatRange> formats;
  for (const MatchRange& r : ranges) {
    // For offset 10 and length 5, a range at 8 of length 4 becomes 0 to 2, and one at 12 of length
    // 10 becomes 2 to 5. Ranges wholly outside are dropped.
    const qsizetype start = std::max(r.start - offset, qsizetype(0));
    const qsizetype end = std::min(r.start + r.length - offset, length);
    if (end <= start) continue;
    QTextLayout::FormatRange f;
    f.start = int(start);
    f.length = int(end - start);
    f.format.setBackground(look::matchHighlight.pick(isDark));
    f.format.setForeground(look::matchHighlightText.pick(isDark));
    formats << f;
  }
  return formats;
}

}  // namespace

void TextBlock::setHighlights(QList<MatchRange> ranges) {
  if (ranges == m_highlights) return;
  m_highlights = std::move(ranges);
  m_layout.reset();
}

void TextBlock::layout(qreal width) {
  // Highlight colours are stored in the layout's formats, so a change of appearance forces a
  // rebuild only when there are highlights; the plain text colour comes from the painter's pen.
  if (width == m_width && m_layout && (m_highlights.isEmpty() || m_layoutDark == m_dark)) return;
  m_width = width;
  m_layoutDark = m_dark;
  m_lastLayout.reset();
  m_layout = std::make_unique<QTextLayout>(m_text, m_font);
  if (!m_highlights.isEmpty()) m_layout->setFormats(formatsFor(m_highlights, 0, m_text.size(), m_dark));
  QTextOption option;
  option.setWrapMode(m_style.maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(true);
  m_layout->setTextOption(option);
  m_layout->setCacheEnabled(true);
  m_layout->beginLayout();
  m_lines = 0;
  m_cutLast = false;
  qreal y = 0;
  while (m_lines < m_style.maxLines) {
    QTextLine line = m_layout->createLine();
    if (!line.isValid()) break;
    // The width must be set before the next createLine(), which continues where this line ends.
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += m_lineHeight;
    ++m_lines;
  }
  m_layout->endLayout();
  if (m_lines == 0) return;
  const QTextLine last = m_layout->lineAt(m_lines - 1);
  const int end = last.textStart() + last.textLength();
  // White space alone after the last line doesn't count as cut text, so it brings no ellipsis.
  const bool more = end < m_text.size() && !QStringView(m_text).mid(end).trimmed().isEmpty();
  const bool overflows = m_style.maxLines == 1 && last.naturalTextWidth() > width;
  if (more || overflows) {
    // The last line with "…" after it, cut to the width (elision ends in "…" too).
    QString text = m_text.mid(last.textStart(), last.textLength());
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == QChar::LineSeparator)) text.chop(1);
    if (more) text += u'…';
    m_lastLine = QFontMetricsF(m_font).elidedText(text, Qt::ElideRight, width);
    m_cutLast = true;
    if (!m_highlights.isEmpty()) {
      m_lastLayout = std::make_unique<QTextLayout>(m_lastLine, m_font);
      QTextOption one;
      one.setWrapMode(QTextOption::NoWrap);
      one.setUseDesignMetrics(true);
      m_lastLayout->setTextOption(one);
      // The ellipsis isn't highlighted. If the last line starts at 10 and was cut to "brown f…",
      // kept is 7, and a match on "fox" at 16 to 19 marks just the "f".
      const qsizetype kept = m_lastLine.endsWith(u'…') ? m_lastLine.size() - 1 : m_lastLine.size();
      m_lastLayout->setFormats(formatsFor(m_highlights, last.textStart(), kept, m_dark));
      m_lastLayout->beginLayout();
      QTextLine only = m_lastLayout->createLine();
      only.setLineWidth(width * 2);
      only.setPosition(QPointF(0, 0));
      m_lastLayout->endLayout();
    }
  }
}

// Counts characters from the start of the text, without the added ellipsis: a last line starting
// at 10 and cut to "brown f…" gives 17.
qsizetype TextBlock::shownLength(qreal width) {
  layout(width);
  if (m_lines == 0) return 0;
  const QTextLine last = m_layout->lineAt(m_lines - 1);
  if (!m_cutLast) return last.textStart() + last.textLength();
  const qsizetype kept = m_lastLine.endsWith(u'…') ? m_lastLine.size() - 1 : m_lastLine.size();
  return last.textStart() + kept;
}

qreal TextBlock::height(qreal width) {
  layout(width);
  return m_lines * m_lineHeight;
}

int TextBlock::lineCount(qreal width) {
  layout(width);
  return m_lines;
}

void TextBlock::draw(QPainter& painter, const QPointF& origin, qreal width, const QColor& color,
                     bool isDark) {
  // Must be set before layout(), which compares it with the appearance the highlights were built
  // for.
  m_dark = isDark;
  layout(width);
  painter.save();
  painter.setPen(color);
  painter.setFont(m_font);
  if (m_style.opacity < 1) painter.setOpacity(painter.opacity() * m_style.opacity);
  // Each line sits in a box of the bundle's line height, its glyphs centred in it.
  const QFontMetricsF metrics(m_font);
  // drawText() wants a baseline: with a line height of 20, a font height of 16 and an ascent of
  // 12, lead is 2 and the third line's baseline lies 2 + 40 + 12 = 54 below the origin.
  const qreal lead = (m_lineHeight - metrics.height()) / 2;
  const int full = m_cutLast ? m_lines - 1 : m_lines;
  for (int i = 0; i < full; ++i) {
    const QTextLine line = m_layout->lineAt(i);
    // The line adds its own position, set in layout(), to this point, so only the centring offset
    // is given here.
    line.draw(&painter, origin + QPointF(0, (m_lineHeight - line.height()) / 2));
  }
  if (m_cutLast && m_lastLayout) {
    const QTextLine line = m_lastLayout->lineAt(0);
    // This layout's single line sits at 0, so the height of the lines above it is added here.
    m_lastLayout->draw(
        &painter, origin + QPointF(0, (m_lines - 1) * m_lineHeight + (m_lineHeight - line.height()) / 2));
  } else if (m_cutLast) {
    const qreal y = origin.y() + lead + (m_lines - 1) * m_lineHeight + metrics.ascent();
    painter.drawText(QPointF(origin.x(), y), m_lastLine);
  }
  painter.restore();
}

void TextBlock::setMaxLines(int lines) {
  if (lines == m_style.maxLines) return;
  m_style.maxLines = lines;
  // Dropping the layout is enough: the next measuring or drawing call rebuilds the line count and
  // the cut line with it.
  m_layout.reset();
}

QTextOption wrapOption(Qt::Alignment alignment) {
  QTextOption option(alignment);
  // A word too long for the width is broken inside rather than running past the edge.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

namespace {

// The lines text takes at width, and the widest of them.
std::pair<int, QSizeF> wrap(const QString& text, const QFont& font, qreal width) {
  QTextLayout layout(text, font);
  layout.setTextOption(wrapOption(Qt::AlignLeft));
  layout.beginLayout();
  int lines = 0;
  qreal widest = 0, height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
    widest = std::max(widest, line.naturalTextWidth());
    ++lines;
  }
  layout.endLayout();
  return {lines, QSizeF(std::ceil(widest), std::ceil(height))};
}

}  // namespace

QSizeF wrappedSize(const QString& text, const QFont& font, qreal width) {
  return wrap(text, font, width).second;
}

// Finds, to within a pixel, the narrowest width that keeps the line count, so the lines come out
// similar in length. With a width of 400 and two lines the search runs between 200 and 400: if 300
// still gives two lines it becomes high, and if 250 then needs three it becomes low. high
// therefore never needs more lines than wanted, which is why it is the one returned. Text of one
// line or none keeps the full width.
qreal balancedWidth(const QString& text, const QFont& font, qreal width) {
  const int wanted = wrap(text, font, width).first;
  if (wanted <= 1) return width;
  qreal low = width / wanted;  // never fewer lines than this narrow
  qreal high = width;
  while (high - low > 1) {
    const qreal mid = (low + high) / 2;
    (wrap(text, font, mid).first > wanted ? low : high) = mid;
  }
  return std::ceil(high);
}
