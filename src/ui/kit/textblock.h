#pragma once
// One wrapped text of a card, laid out once per width and drawn from that layout: at most
// a bundle's number of lines, the last one ending in "…" when the text goes on.

#include "core/matchtext.h"
#include "ui/kit/look.h"

#include <QString>
#include <QTextLayout>
#include <memory>

class QPainter;

class TextBlock {
public:
  TextBlock() = default;
  TextBlock(QString text, const look::Text& style);

  // The height the block takes at that width (laying it out when the width is new).
  qreal height(qreal width);
  // Draws the block with its top left corner at origin; the highlighted ranges in the
  // look's highlight colours of that appearance.
  void draw(QPainter& painter, const QPointF& origin, qreal width, const QColor& color, bool isDark = false);
  // Ranges of text() drawn highlighted (the matches of a search).
  void setHighlights(QList<MatchRange> ranges);
  const QList<MatchRange>& highlights() const { return m_highlights; }
  // How many characters of text() the drawn lines show (the last one up to its "…").
  qsizetype shownLength(qreal width);
  // Replaces the bundle's line limit (the sidebar shows fewer lines of text).
  void setMaxLines(int lines);
  int maxLines() const { return m_style.maxLines; }
  // Lines drawn at the last width (tests and the clipped strip layout).
  int lineCount(qreal width);
  const QString& text() const { return m_text; }

private:
  void layout(qreal width);

  QString m_text;
  look::Text m_style;
  QFont m_font;
  qreal m_width = -1;
  qreal m_lineHeight = 0;
  std::unique_ptr<QTextLayout> m_layout;
  int m_lines = 0;
  QString m_lastLine;                         // the last drawn line when it is cut, "…" included
  std::unique_ptr<QTextLayout> m_lastLayout;  // that line, with its highlights
  bool m_cutLast = false;
  QList<MatchRange> m_highlights;
  bool m_dark = false;        // the appearance the highlights are laid out for
  bool m_layoutDark = false;  // that of the layout made
};

// A free text wrapped at word boundaries, and inside a word only where one word is wider
// than the line (a long search in the no-match title): its option, the size it takes at
// width, and the narrowest width at most width at which it needs no more lines than at
// width, for lines of even length rather than full lines and a lone last word.
QTextOption wrapOption(Qt::Alignment alignment);
QSizeF wrappedSize(const QString& text, const QFont& font, qreal width);
qreal balancedWidth(const QString& text, const QFont& font, qreal width);
