/*
 * Shows the view's items as a scrolling list of cards and turns keys, wheel turns and input-method
 * text into calls on that view. Property notifiers drive it: new shown items run syncCards, which
 * matches cards to items and then calls relayout, while changes of selection, query or theme
 * repaint what depends on them. The list widget paints what lies around the cards, such as shadows
 * and the selection ring. Scroll offsets flow back into the view, which derives from them when to
 * add a page. Scrolling to a card relies on its geometry, so relayout must have placed it first.
 */
#include "ui/strippane.h"

#include "core/search.h"
#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/accessible.h"
#include "ui/card.h"
#include "ui/keys.h"
#include "ui/kit/look.h"
#include "ui/kit/scrollindicator.h"
#include "ui/kit/shadow.h"
#include "ui/kit/textblock.h"
#include "ui/stripview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {

// One wheel notch (120 units) scrolls this many pixels, as web views do.
constexpr double kNotchPixels = 100;

QMarginsF listPadding(bool vertical) {
  return vertical ? look::stripSidebarStyle.padding : look::stripStyle.padding;
}

}  // namespace

// --- CardList ---------------------------------------------------------------------------

CardList::CardList(stripView& view, QWidget* parent) : QWidget(parent), m_view(view) {
  setAutoFillBackground(false);
}

void CardList::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  if (m_view.results.value().isEmpty()) return paintEmpty(p);
  const qreal reach = look::shadowReach() + look::selectedRing;
  const QRect exposed = event->rect();
  const QString selected = m_view.selected;
  const Card* ringed = nullptr;
  for (const Card* card : ordered) {
    const QRect area = card->geometry().adjusted(-reach, -reach, reach, reach);
    // Shadow and ring reach beyond the card, so the widened area is tested; the bare geometry
    // would leave stale edges when only the margin is exposed.
    if (!area.intersects(exposed)) continue;
    look::drawCardShadow(p, QRectF(card->geometry()), look::cardStyle.radius);
    if (card->item()->ID == selected) ringed = card;
  }
  // Drawn after the loop, so that no neighbour's shadow falls on the ring.
  if (ringed)
    look::drawSelectedRing(p, QRectF(ringed->geometry()), look::cardStyle.radius,
                           look::accent.pick(m_view.dark));
  if (!pinnedLabel.isEmpty() && pinnedLabel.intersects(exposed)) paintPinnedLabel(p);
}

void CardList::paintPinnedLabel(QPainter& p) {
  const QFont font = look::font(look::pinnedLabelStyle);
  const QFontMetricsF metrics(font);
  p.save();
  p.setFont(font);
  p.setPen(look::toneColor(look::pinnedLabelStyle.tone, m_view.dark));
  const QString text = locales::PinnedLabel();
  if (m_view.vertical) {
    // On the label's line, its baseline a little above the first card.
    const qreal baseline =
        pinnedLabel.bottom() - (pinnedLabel.height() - metrics.height()) / 2 - metrics.descent();
    p.drawText(QPointF(pinnedLabel.left() + look::footerStyle.padding.left(), baseline),
               metrics.elidedText(text, Qt::ElideRight, pinnedLabel.width()));
  } else {
    // Upright along the card's left edge, read from the bottom up, level with its top.
    p.translate(pinnedLabel.center().x() + (metrics.ascent() - metrics.descent()) / 2,
                pinnedLabel.top() + look::headerStyle.padding.top());
    // After this turn the ascent points left and the descent right, which is why the origin was
    // moved right by half their difference: the glyphs end up centred across the label.
    p.rotate(-90);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, pinnedLabel.height());
    // Local x now runs up the screen, so starting at minus the text's width makes it end at the
    // origin, the top.
    p.drawText(QPointF(-metrics.horizontalAdvance(shown), 0), shown);
  }
  p.restore();
}

QPair<QString, QString> CardList::emptyTexts() const {
  // A query of blanks alone counts as no search and gets the texts of an empty history.
  const QString trimmed = m_view.query.value().trimmed();
  if (trimmed.isEmpty()) return {locales::EmptyNothing(), locales::EmptyHint()};
  return {locales::EmptyNoMatch(trimmed), locales::EmptyNoMatchHint()};
}

QPair<QRectF, QRectF> CardList::emptyLayout() const {
  const auto [title, hint] = emptyTexts();
  const QRectF area = QRectF(rect()).marginsRemoved(listPadding(m_view.vertical));
  const auto box = [&](const QString& text, const look::Text& style) {
    const QFont font = look::font(style);
    const qreal width = balancedWidth(text, font, area.width());
    return QSizeF(width, wrappedSize(text, font, width).height());
  };
  const QSizeF titleSize = box(title, look::emptyTitleStyle);
  const QSizeF hintSize = box(hint, look::emptyHintStyle);
  // Title, gap and hint are centred as one block: in an area 400 high, with 30, 10 and 40, the
  // title starts 160 down and the hint at 200.
  const qreal top =
      area.top() + (area.height() - titleSize.height() - look::emptyGap - hintSize.height()) / 2;
  const auto centred = [&](const QSizeF& size, qreal y) {
    return QRectF(area.center().x() - size.width() / 2, y, size.width(), size.height());
  };
  return {centred(titleSize, top), centred(hintSize, top + titleSize.height() + look::emptyGap)};
}

void CardList::paintEmpty(QPainter& p) {
  const bool isDark = m_view.dark;
  const auto [title, hint] = emptyTexts();
  // These boxes were measured with the fonts set below; another font here would wrap differently
  // and could overflow them.
  const auto [titleRect, hintRect] = emptyLayout();
  const QTextOption centred = wrapOption(Qt::AlignHCenter | Qt::AlignTop);
  p.setFont(look::font(look::emptyTitleStyle));
  p.setPen(look::toneColor(look::emptyTitleStyle.tone, isDark));
  p.drawText(titleRect, title, centred);
  p.setFont(look::font(look::emptyHintStyle));
  p.setPen(look::toneColor(look::emptyHintStyle.tone, isDark));
  p.drawText(hintRect, hint, centred);
}

// --- StripPane --------------------------------------------------------------------------

StripPane::StripPane(stripView& view, QWidget* parent) : QScrollArea(parent), m_view(view) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // The list is sized by relayout, from the cards; a resizable widget would be fitted to the
  // viewport instead.
  setWidgetResizable(false);
  // The hidden bars still hold the range and value that the scrolling code, the indicators and the
  // animation work with.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setAccessibleName(locales::StripLabel());

  m_list = new CardList(view, this);
  setWidget(m_list);
  m_list->setAutoFillBackground(false);  // setWidget turns it on; the panel background shows

  m_vertical = new ScrollIndicator(verticalScrollBar(), Qt::Vertical, view.dark, this);
  m_horizontal = new ScrollIndicator(horizontalScrollBar(), Qt::Horizontal, view.dark, this);

  m_animation = new QVariantAnimation(this);
  m_animation->setDuration(180);
  m_animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    (m_view.vertical ? verticalScrollBar() : horizontalScrollBar())->setValue(value.toInt());
  });
  connect(m_animation, &QVariantAnimation::finished, this, [this] { m_view.scroll.scrolling = false; });

  // The view's near-end test reads these copies. Range changes count as well as value changes,
  // because an added page moves the maximum while the offset stays where it is.
  const auto track = [this] {
    m_view.scroll.offset = QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m_view.scroll.maxOffset = QPointF(horizontalScrollBar()->maximum(), verticalScrollBar()->maximum());
    // After the offsets, so that the first look at the end sees the real ones.
    if (isVisible() && !viewport()->size().isEmpty()) m_view.scroll.measured = true;
  };
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    connect(bar, &QScrollBar::valueChanged, this, track);
    connect(bar, &QScrollBar::rangeChanged, this, track);
  }

  // The handles in m_watches keep the notifiers registered. They are destroyed with the pane's
  // members, before the base class deletes the child widgets, so none of them runs on cards
  // already gone.
  m_watches.push_back(m_view.shown.addNotifier([this] { syncCards(); }));
  m_watches.push_back(m_view.vertical.addNotifier([this] { relayout(); }));
  m_watches.push_back(m_view.selected.addNotifier([this] {
    // The notifier tells only the new selection, so m_painted remembers which card must lose its
    // ring.
    repaintCard(m_painted);
    m_painted = m_view.selected;
    repaintCard(m_painted);
    if (hasFocus()) announceCard(m_view.cards.value(m_painted));
  }));
  const auto repaintAll = [this] {
    m_list->update();
    for (Card* card : m_list->ordered) card->update();
  };
  m_watches.push_back(m_view.now.addNotifier(repaintAll));
  // Revealed and masked texts differ in height.
  const auto revealChanged = [this, repaintAll] {
    relayout();
    repaintAll();
  };
  m_watches.push_back(m_view.revealAll.addNotifier(revealChanged));
  m_watches.push_back(m_view.revealed.addNotifier(revealChanged));
  m_watches.push_back(m_view.dark.addNotifier(repaintAll));
  // The choice between cards and empty state depends on the results, not on the shown items, so it
  // needs its own repaint.
  m_watches.push_back(m_view.results.addNotifier([this] { m_list->update(); }));
  // Every text of the cards and the empty state is formatted as it is drawn.
  connect(&locales::catalog(), &locales::Catalog::languageChanged, this, [this, repaintAll] {
    setAccessibleName(locales::StripLabel());
    repaintAll();
  });
  m_watches.push_back(m_view.query.addNotifier([this] {
    // The same cards may stay for a new query: each shows its own matches of it.
    const QStringList words = queryWords(m_view.query);
    for (Card* card : m_list->ordered) card->setWords(words);
    // Only the column asks the cards for their heights; in the row each card takes the full height
    // whatever its text.
    if (m_view.vertical) relayout();
    // The no-match title quotes the query, so it changes even while the results stay empty.
    if (m_view.results.value().isEmpty()) m_list->update();
  }));
  m_view.strip = this;
  // Notifiers report later changes only, so the present selection and items are taken up by hand
  // here.
  m_painted = m_view.selected;
  syncCards();
}

StripPane::~StripPane() {
  // If another pane has registered itself meanwhile, its pointer is left alone.
  if (m_view.strip == this) m_view.strip = nullptr;
}

// Matches cards to items by ID. Going from A, B, C to B, C, D keeps the cards of B and C with new
// indexes 0 and 1, makes one for D, and leaves A in the old map to be removed.
void StripPane::syncCards() {
  const QList<ItemPtr> shown = m_view.shown;
  QHash<QString, Card*> old;
  for (Card* card : m_list->ordered) old.insert(card->item()->ID, card);
  QList<Card*> ordered;
  ordered.reserve(shown.size());
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const ItemPtr& item = shown[i];
    // Taking the card out of the map means that whatever remains after the loop has no item any
    // more; an unknown ID gives null.
    Card* card = old.take(item->ID);
    if (card) {
      card->setItem(item);
    } else {
      card = new Card(m_view, item, m_list);
    }
    card->setIndex(i);
    ordered.append(card);
  }
  for (Card* gone : std::as_const(old)) {
    gone->hide();
    // Dropped now rather than at the deferred deletion, so that a lookup cannot find a hidden
    // card. The comparison spares an entry that belongs to a different card.
    auto it = m_view.cards.find(gone->item()->ID);
    if (it != m_view.cards.end() && *it == gone) m_view.cards.erase(it);
    gone->deleteLater();  // it may be the one whose button started this
  }
  m_list->ordered = std::move(ordered);
  relayout();
  // A child added to a visible parent stays hidden until shown. Doing it after relayout keeps a
  // new card from appearing at the origin first.
  for (Card* card : m_list->ordered) card->show();
}

void StripPane::relayout() {
  const bool vertical = m_view.vertical;
  const QMarginsF pad = listPadding(vertical);
  const QSize port = viewport()->size();
  // Looking at the first card is enough only while pinned items lead the list; the label has room
  // nowhere else.
  const bool pins = !m_list->ordered.isEmpty() && m_list->ordered.first()->item()->Pinned;
  m_list->pinnedLabel = QRectF();
  if (vertical) {
    // At least 1, since the viewport can be narrower than the padding before the first real
    // layout.
    const int w = std::max(1, int(port.width() - pad.left() - pad.right()));
    qreal y = pad.top();
    if (pins) {
      m_list->pinnedLabel = QRectF(pad.left(), y, w, look::pinnedLabelExtent);
      y += look::pinnedLabelExtent;
    }
    for (Card* card : m_list->ordered) {
      const int h = card->sidebarHeight(w);
      card->setGeometry(int(pad.left()), int(y), w, h);
      y += h + look::stripSidebarStyle.gap;
    }
    // The loop leaves one gap too many after the last card. With padding 8, gap 6 and cards of 50
    // and 70, y ends at 140 and the total is 140 - 6 + 8 = 142.
    const int total = m_list->ordered.isEmpty() ? 0 : int(y - look::stripSidebarStyle.gap + pad.bottom());
    // Never smaller than the viewport, so that a short list fills it and the empty state is
    // centred in the visible area.
    m_list->resize(port.width(), std::max(total, port.height()));
  } else {
    const int w = int(look::cardStyle.width);
    const int h = std::max(1, int(port.height() - pad.top() - pad.bottom()));
    qreal x = pad.left();
    if (pins) {
      m_list->pinnedLabel = QRectF(x, pad.top(), look::pinnedLabelExtent, h);
      x += look::pinnedLabelExtent;
    }
    for (Card* card : m_list->ordered) {
      card->setGeometry(int(x), int(pad.top()), w, h);
      x += w + look::stripStyle.gap;
    }
    const int total = m_list->ordered.isEmpty() ? 0 : int(x - look::stripStyle.gap + pad.right());
    m_list->resize(std::max(total, port.width()), port.height());
  }
  // The shadows, the ring and the label belong to the list's own painting and must follow the
  // moved cards.
  m_list->update();
}

void StripPane::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The cards take their width or height from the viewport, so a new size means placing them all
  // again.
  relayout();
  m_vertical->place(rect());
  m_horizontal->place(rect());
}

void StripPane::enterEvent(QEnterEvent* event) {
  (m_view.vertical ? m_vertical : m_horizontal)->setHovered(true);
  QScrollArea::enterEvent(event);
}

void StripPane::leaveEvent(QEvent* event) {
  // Both are cleared because the orientation may have changed while the pointer was inside.
  m_vertical->setHovered(false);
  m_horizontal->setHovered(false);
  QScrollArea::leaveEvent(event);
}

QRect StripPane::ringArea(const Card* card) const {
  // Rounded up, with a pixel to spare for the smoothed edge: a ring of 2.5 gives 3 + 1 = 4.
  const int ring = int(std::ceil(look::selectedRing)) + 1;
  return card->geometry().adjusted(-ring, -ring, ring, ring);
}

void StripPane::repaintCard(const QString& id) {
  if (id.isEmpty()) return;
  Card* card = m_view.cards.value(id);
  if (!card) return;
  // The ring lies outside the card, on the list, so the list's area is repainted along with the
  // card.
  m_list->update(ringArea(card));
  card->update();
}

void StripPane::ensureVisible(Card* card, bool animate) {
  const bool vertical = m_view.vertical;
  QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
  // A card comes into view with the list's padding around it, as the first card sits, so
  // its ring never touches the edge; the first and the last bring the list's very ends.
  const QRect area = ringArea(card);
  const QMargins pad = listPadding(vertical).toMargins();
  const QRect room = card->geometry().marginsAdded(pad).united(area);
  int start = vertical ? room.top() : room.left();
  // QRect's bottom and right are the last pixel inside, so adding 1 gives an exclusive end that
  // compares directly with offset plus extent.
  int end = vertical ? room.bottom() + 1 : room.right() + 1;
  if (!m_list->ordered.isEmpty() && card == m_list->ordered.front()) start = 0;
  if (!m_list->ordered.isEmpty() && card == m_list->ordered.back())
    end = vertical ? m_list->height() : m_list->width();
  const int extent = vertical ? viewport()->height() : viewport()->width();
  // During a smooth scroll the destination counts, not the passing value, so quick repeated moves
  // build on where the list is going.
  const int current =
      m_animation->state() == QAbstractAnimation::Running ? m_animation->endValue().toInt() : bar->value();
  int target = current;
  if (start < current) {
    target = start;
  } else if (end > current + extent) {
    // With a viewport of 600 at offset 0, a card from 580 to 800 gives min(580, 200) = 200, just
    // enough to show its end. One from 700 to 1500 gives min(700, 900) = 700: when it cannot fit,
    // its start wins.
    target = std::min(start, end - extent);
  }
  target = std::clamp(target, bar->minimum(), bar->maximum());
  // Leaving before stop() lets a scroll already heading there run on undisturbed.
  if (target == current) return;
  m_animation->stop();
  if (!animate) {
    bar->setValue(target);
    return;
  }
  m_view.scroll.scrolling = true;
  // Starts from the actual position, so a scroll redirected halfway does not jump.
  m_animation->setStartValue(bar->value());
  m_animation->setEndValue(target);
  m_animation->start();
}

void StripPane::scrollToStart() {
  m_animation->stop();
  // An animation stopped before its end does not emit finished, so the flag is cleared by hand
  // here and in scrollAlong.
  m_view.scroll.scrolling = false;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

void StripPane::scrollAlong(double x) {
  m_animation->stop();
  m_view.scroll.scrolling = false;
  QScrollBar* bar = horizontalScrollBar();
  bar->setValue(std::clamp(int(std::lround(x)), 0, bar->maximum()));
  verticalScrollBar()->setValue(0);
}

bool StripPane::event(QEvent* event) {
  // Tab belongs to the key table, not to the focus chain.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      // QWidget's own handling would move the focus on Tab before any key handler saw it.
      // Returning true ends the event here even if the key table has no use for the key.
      keyPressEvent(key);
      return true;
    }
  }
  return QScrollArea::event(event);
}

void StripPane::keyPressEvent(QKeyEvent* event) {
  // Holding Shift reveals; the release or a loss of focus ends it. The key still goes on to the
  // table, since it may be part of a shortcut.
  if (event->key() == Qt::Key_Shift) m_view.revealAll = true;
  if (keys::stripKey(m_view, *event)) return event->accept();
  const QString text = event->text();
  // Shift is left out of the mask so that capitals count as typing. The key table is asked first,
  // and control characters, such as the one Escape carries, fail the isPrint test.
  const auto m = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (m == Qt::NoModifier && !text.isEmpty() && text.front().isPrint()) {
    keys::insertText(m_view, text);
    return event->accept();
  }
  QScrollArea::keyPressEvent(event);
}

void StripPane::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) m_view.revealAll = false;
  QScrollArea::keyReleaseEvent(event);
}

void StripPane::contextMenuEvent(QContextMenuEvent* event) {
  // The menu key: the selected card's menu, as a secondary click on it opens it.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    if (Card* card = m_view.cards.value(m_view.selected.value())) card->openMenu();
    return event->accept();
  }
  QScrollArea::contextMenuEvent(event);
}

void StripPane::wheelEvent(QWheelEvent* event) {
  QPointF delta = event->pixelDelta();
  // Devices without pixel deltas report angles: a full notch of 120 becomes 100 pixels, half a
  // notch 50.
  if (delta.isNull()) delta = QPointF(event->angleDelta()) * kNotchPixels / 120;
  // Qt's deltas are positive towards the start.
  if (keys::wheel(m_view, -delta.x(), -delta.y())) return event->accept();
  QScrollArea::wheelEvent(event);
}

void StripPane::inputMethodEvent(QInputMethodEvent* event) {
  // One event can both commit text and begin the next composition; the committed part goes in
  // first to keep the order of typing.
  if (!event->commitString().isEmpty()) keys::insertText(m_view, event->commitString());
  if (!event->preeditString().isEmpty()) {
    keys::compose(m_view, event->preeditString());
    // The composition goes on in the search field.
    if (m_view.search) QCoreApplication::sendEvent(m_view.search.data(), event);
  }
  event->accept();
}

QVariant StripPane::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return QRect(20, 0, 1, 20);
    // The empty texts and the zero positions below have to agree: a cursor elsewhere would point
    // outside the text reported.
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
      return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
      return 0;
    default:
      return QScrollArea::inputMethodQuery(query);
  }
}

void StripPane::focusInEvent(QFocusEvent* event) {
  // QScrollArea would scroll a focused child into view; the list itself has the focus.
  QWidget::focusInEvent(event);
  announceCard(m_view.cards.value(m_view.selected));
}

void StripPane::focusOutEvent(QFocusEvent* event) {
  m_view.revealAll = false;  // the Shift release goes elsewhere now
  QWidget::focusOutEvent(event);
}
