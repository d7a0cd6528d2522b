/*
 * Puts a small pill-shaped button over its parent after a removal and hides it again on a timer.
 * Notifiers on the view's properties drive it: a change of `removals` runs appear(), which places,
 * shows and raises the note and starts the countdown. A click is only passed to the view; the note
 * then goes when `undoable` drops. sizeHint() and paintEvent() add up the same texts, fonts and
 * paddings, so they must change together. Until setSpot() has supplied a callback, place() leaves
 * the geometry alone.
 */
#include "ui/undonote.h"

#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/kit/keycap.h"
#include "ui/kit/look.h"
#include "ui/stripview.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QPainter>

namespace {

const QString kSeparator = QStringLiteral(" · ");

// What the step that Undo takes back did: "Deleted", or "Edited".
QString stepText(const stripView& view) {
  return view.lastStepEdited ? locales::UndoEdited() : locales::UndoDeleted();
}

}  // namespace

UndoNote::UndoNote(stripView& view, QWidget* parent) : QAbstractButton(parent), m_view(view) {
  setFocusPolicy(Qt::NoFocus);  // Ctrl+Z on the list does the same
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
  m_timer.setSingleShot(true);
  m_timer.setInterval(kShowMs);
  connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
  connect(this, &QAbstractButton::clicked, this, [this] { m_view.undoRemove(); });
  // A QPropertyNotifier ends its subscription when destroyed, so each one is kept in m_watches for
  // as long as the note lives.
  m_watches.push_back(view.removals.addNotifier([this] { appear(); }));
  m_watches.push_back(view.undoable.addNotifier([this] {
    // The notifier passes no old value, so m_undoable remembers it: going from 2 to 1 hides the
    // note, going from 1 to 2 leaves it as it is.
    const int now = m_view.undoable;
    // Taken back or given up: nothing left to say.
    if (now < m_undoable || now == 0) hide();
    m_undoable = now;
  }));
  m_watches.push_back(view.settingsOpen.addNotifier([this] {
    if (m_view.settingsOpen) hide();
  }));
  m_watches.push_back(view.dark.addNotifier([this] { update(); }));
  // New texts have new widths, so the note is measured and centred again after the relabelling.
  connect(&locales::catalog(), &locales::Catalog::languageChanged, this, [this] {
    relabel();
    place();
  });
  relabel();
}

QString UndoNote::undoKey() {
  return QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText);
}

void UndoNote::relabel() {
  setText(locales::UndoAction());
  setAccessibleName(locales::UndoAction());
  setAccessibleDescription(stepText(m_view));
}

QSize UndoNote::sizeHint() const {
  const look::Box& box = look::undoNoteStyle;
  const QFontMetricsF textMetrics(look::font(look::undoNoteTextStyle));
  const QFontMetricsF actionMetrics(look::font(look::undoNoteActionStyle));
  // Widths in painting order; the gap counts once, between the action and the key cap, as the
  // separator brings its own blanks.
  const qreal width = box.padding.left() +
                      textMetrics.horizontalAdvance(stepText(m_view) + kSeparator) +
                      actionMetrics.horizontalAdvance(locales::UndoAction()) + box.gap +
                      keyCapSize(undoKey()).width() + box.padding.right();
  const qreal edge = look::undoNoteEdge;
  // Rounded up so that no fraction is cut off: a width of 180.3 with an edge of 1 gives 183.
  return QSize(int(std::ceil(width + 2 * edge)), int(std::ceil(box.height + 2 * edge)));
}

void UndoNote::setSpot(std::function<Spot()> spot) {
  m_spot = std::move(spot);
}

void UndoNote::place() {
  if (!m_spot) return;
  const Spot spot = m_spot();
  if (spot.area.isEmpty()) return;
  // An area smaller than the note shrinks it; paintEvent() then clips the text, not the key cap.
  const QSize size = sizeHint().boundedTo(spot.area.size());
  const int x = spot.area.left() + (spot.area.width() - size.width()) / 2;
  // QRect::bottom() is the last row inside, hence the + 1: for an area from 0 with height 100, a
  // margin of 10 and a note 30 high, y is 60.
  const int y = spot.bottom ? spot.area.bottom() + 1 - int(look::undoNoteBottom) - size.height()
                            : spot.area.top() + (spot.area.height() - size.height()) / 2;
  setGeometry(x, y, size.width(), size.height());
  update();
}

QRectF UndoNote::pill() const {
  const qreal edge = look::undoNoteEdge;
  return QRectF(rect()).adjusted(edge, edge, -edge, -edge);
}

void UndoNote::appear() {
  // Any change of `removals` leads here, a return to 0 included, which is no deletion to report.
  if (m_view.settingsOpen || m_view.removals == 0) return;
  place();
  show();
  raise();
  // Starting a running timer begins the full time anew: a second removal after 3 s keeps the note
  // until 8 s. Under the pointer, leaveEvent() starts the count instead.
  if (!underMouse()) m_timer.start();
  QAccessibleEvent shown(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&shown);
}

void UndoNote::enterEvent(QEnterEvent* event) {
  m_timer.stop();  // it stays while it is being reached for
  // The action is underlined under the pointer, so entering and leaving both repaint.
  update();
  QAbstractButton::enterEvent(event);
}

void UndoNote::leaveEvent(QEvent* event) {
  // Hiding the note under the pointer can send a leave event too, and a hidden note needs no
  // countdown.
  if (isVisible()) m_timer.start();
  update();
  QAbstractButton::leaveEvent(event);
}

void UndoNote::paintEvent(QPaintEvent*) {
  const bool isDark = m_view.dark;
  const look::Box& box = look::undoNoteStyle;
  const QRectF shape = pill();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal edge = look::undoNoteEdge;
  p.setPen(Qt::NoPen);
  p.setBrush(look::undoNoteEdgeColor.pick(isDark));
  // The edge is a larger filled shape beneath the surface; adding its width to the radius keeps
  // both corners concentric.
  p.drawRoundedRect(QRectF(rect()), box.radius + edge, box.radius + edge);
  p.setBrush(look::undoNoteSurface.pick(isDark));
  p.drawRoundedRect(shape, box.radius, box.radius);

  const QRectF inner = shape.marginsRemoved(box.padding);
  const QSizeF cap = keyCapSize(undoKey());
  const QRectF capRect(inner.right() - cap.width(), inner.center().y() - cap.height() / 2, cap.width(),
                       cap.height());
  const QColor text = look::undoNoteText.pick(isDark);
  const QFont textFont = look::font(look::undoNoteTextStyle);
  const QFont actionFont = look::font(look::undoNoteActionStyle);
  const QFontMetricsF textMetrics(textFont), actionMetrics(actionFont);
  // Centres the line of text and steps down to its baseline: centre 20, height 16 and ascent 12
  // give 24. The action shares this baseline.
  const qreal baseline = inner.center().y() - textMetrics.height() / 2 + textMetrics.ascent();
  const qreal right = capRect.left() - box.gap;
  // Text too long for a shrunken note ends one gap before the key cap instead of running beneath
  // it.
  p.setClipRect(QRectF(inner.left(), shape.top(), right - inner.left(), shape.height()));
  qreal x = inner.left();
  p.setFont(textFont);
  p.setPen(text);
  p.drawText(QPointF(x, baseline), stepText(m_view));
  x += textMetrics.horizontalAdvance(stepText(m_view));
  p.setOpacity(look::undoNoteSeparatorOpacity);
  p.drawText(QPointF(x, baseline), kSeparator);
  x += textMetrics.horizontalAdvance(kSeparator);
  p.setOpacity(1);
  p.setFont(actionFont);
  p.setPen(look::undoNoteAction.pick(isDark));
  QFont underlined = actionFont;
  underlined.setUnderline(underMouse() || isDown());
  p.setFont(underlined);
  p.drawText(QPointF(x, baseline), locales::UndoAction());
  p.setClipping(false);
  drawKeyCap(p, capRect, undoKey(), look::undoNoteCapPlate.pick(isDark), look::undoNoteCapText.pick(isDark));
}
