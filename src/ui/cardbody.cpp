#include "ui/cardbody.h"

#include "ui/cardtext.h"
#include "ui/look.h"

#include <QPainter>

QColor parseHexColor(const QString& text) {
  if (!text.startsWith(u'#')) return {};
  const QStringView digits = QStringView(text).mid(1);
  const qsizetype n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return {};
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok) return {};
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

CardBody::CardBody(const Item& item) {
  if (item.Kind == kind::Link) {
    m_shape = Shape::Link;
    const QString t = item.Text.toString().trimmed();
    m_blocks.emplace_back(cardtext::linkHost(t), look::linkHostStyle);
    m_blocks.emplace_back(cardtext::cut(t, cardtext::kLinkCut), look::linkTextStyle);
  } else if (item.Kind == kind::Color) {
    m_shape = Shape::Color;
    const QString t = item.Text.toString().trimmed();
    m_swatch = parseHexColor(t);
    m_blocks.emplace_back(cardtext::cut(t, cardtext::kLinkCut), look::colorCodeStyle);
  } else if (item.Kind == kind::Files) {
    m_shape = Shape::Files;
    for (qsizetype i = 0; i < std::min(item.Files.size(), cardtext::kFilesShown); ++i) {
      const cardtext::PathParts parts = cardtext::splitPath(item.Files[i]);
      m_blocks.emplace_back(parts.name, look::fileNameStyle);
      m_blocks.emplace_back(cardtext::shortDir(parts.dir), look::fileDirStyle);
    }
  } else {
    // Only the start of a long text is ever shown: enough units for one character more than
    // the cut keeps, so that it still knows whether the text goes on.
    m_blocks.emplace_back(cardtext::cut(item.Text.left(2 * cardtext::kTextCut + 2), cardtext::kTextCut),
                          look::plainTextStyle);
  }
}

QStringList CardBody::texts() const {
  QStringList out;
  for (const TextBlock& b : m_blocks) out << b.text();
  return out;
}

QMarginsF CardBody::padding(bool vertical) const {
  return vertical ? look::bodySidebarStyle.padding : look::bodyStyle.padding;
}

void CardBody::setLayout(bool vertical) {
  if (m_shape == Shape::Text)
    m_blocks.front().setMaxLines(vertical ? look::plainTextSidebarLines : look::plainTextStyle.maxLines);
}

qreal CardBody::sidebarHeight(qreal width) {
  setLayout(true);
  const QMarginsF pad = padding(true);
  const qreal inner = width - pad.left() - pad.right();
  const qreal gap = look::bodySidebarStyle.gap;
  qreal h = 0;
  switch (m_shape) {
    case Shape::Text:
      h = m_blocks[0].height(inner);
      break;
    case Shape::Link:
      h = m_blocks[0].height(inner) + gap + m_blocks[1].height(inner);
      break;
    case Shape::Color:
      h = look::swatchSidebarHeight + gap + m_blocks[0].height(inner);
      break;
    case Shape::Files:
      for (size_t i = 0; i < m_blocks.size(); i += 2)
        h += (i ? gap : 0) + m_blocks[i].height(inner) + m_blocks[i + 1].height(inner);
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
  const auto draw = [&](TextBlock& block, const look::Text& style) {
    block.draw(painter, at, w, look::toneColor(style.tone, isDark));
    at.ry() += block.height(w);
  };
  switch (m_shape) {
    case Shape::Text:
      draw(m_blocks[0], look::plainTextStyle);
      break;
    case Shape::Link:
      draw(m_blocks[0], look::linkHostStyle);
      at.ry() += gap;
      draw(m_blocks[1], look::linkTextStyle);
      break;
    case Shape::Color: {
      const qreal h = vertical ? look::swatchSidebarHeight : look::swatchStyle.height;
      const qreal half = look::swatchBorder / 2;
      const QRectF swatch(at, QSizeF(w, h));
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(look::faintBlack, look::swatchBorder));
      // A code that is not a colour shows an empty swatch.
      painter.setBrush(m_swatch.isValid() ? QBrush(m_swatch) : QBrush(Qt::NoBrush));
      painter.drawRoundedRect(swatch.adjusted(half, half, -half, -half), look::swatchStyle.radius - half,
                              look::swatchStyle.radius - half);
      at.ry() += h + gap;
      draw(m_blocks[0], look::colorCodeStyle);
      break;
    }
    case Shape::Files:
      for (size_t i = 0; i < m_blocks.size(); i += 2) {
        if (i) at.ry() += gap;
        draw(m_blocks[i], look::fileNameStyle);
        draw(m_blocks[i + 1], look::fileDirStyle);
      }
      break;
  }
  painter.restore();
}
