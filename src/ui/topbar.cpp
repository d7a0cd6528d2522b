/*
 * Draws the panel's top row and keeps it in step with the view's reactive values. Typed text
 * reaches the view's query through textChanged, and a query set elsewhere comes back through a
 * notifier; both sides write only when the values differ, so they do not echo each other. A change
 * of the count text is copied to m_count before relayout, which measures that copy and sets the
 * rectangles that painting and freeArea read. Colours are looked up while painting, except the
 * search field's palette and clear icon, which applyColors must rebuild when dark changes.
 */
#include "ui/topbar.h"

#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/keys.h"
#include "ui/kit/bind.h"
#include "ui/kit/keycap.h"
#include "ui/kit/look.h"
#include "ui/kit/lookcontrols.h"
#include "ui/stripview.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>

// --- SearchField ------------------------------------------------------------------------

namespace {

QIcon clearIcon(bool isDark) {
  // Drawn at each pixel ratio a screen is likely to have, so the cross is never scaled.
  const qreal side = look::searchClearIconSize;
  QIcon icon;
  for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
    QPixmap pixmap(QSize(qRound(side * ratio), qRound(side * ratio)));
    // With the ratio set before the painter opens, every size is drawn in the same logical
    // coordinates: a side of 10 at ratio 1.5 has 15 pixels but is still drawn from 0 to 10.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it is cleared before the cross is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    look::drawDeleteIcon(p, QRectF(0, 0, side, side), look::mutedText.pick(isDark));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

SearchField::SearchField(stripView& view, QWidget* parent) : QLineEdit(parent), m_view(view) {
  setFrame(false);
  setFont(look::font(look::Text{}));
  setAttribute(Qt::WA_MacShowFocusRect, false);
  const QMarginsF pad = look::searchFieldStyle.padding;
  setTextMargins(int(pad.left()), 0, int(pad.right()), 0);
  // Our own clear button rather than the toolkit's: that one first searches the icon theme
  // for its icon (thousands of file look-ups at start), which ours replaces anyway. It keeps
  // its place while the field is empty, drawing nothing, so the text never moves.
  m_clear = addAction(QIcon(), QLineEdit::TrailingPosition);
  // Clearing emits textChanged, which in turn empties the view's query and hides the cross.
  connect(m_clear, &QAction::triggered, this, [this] {
    if (!text().isEmpty()) clear();
  });
  // Needs m_clear to exist already, since it ends in showClear, which sets that action's icon.
  applyColors();
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    showClear();
    if (m_view.query.value() != text) m_view.query = text;
  });
}

void SearchField::showClear() {
  m_clear->setIcon(text().isEmpty() ? QIcon() : m_clearIcon);
}

void SearchField::applyColors() {
  const look::Colors& c = look::colors(m_view.dark);
  QPalette pal = palette();
  // A transparent base lets the rounded surface painted in paintEvent show behind the text.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, c.text);
  pal.setColor(QPalette::PlaceholderText, c.mutedText);
  pal.setColor(QPalette::Highlight, c.accent);
  pal.setColor(QPalette::HighlightedText, look::headerText);
  setPalette(pal);
  m_clearIcon = clearIcon(m_view.dark);
  showClear();
  update();
}

// QWidget::event would use Tab to move the focus before keyPressEvent saw it, so a plain Tab is
// handed over here and the base handler is skipped.
bool SearchField::event(QEvent* event) {
  // Tab belongs to the key table, not to the focus chain; Shift+Tab still goes back along it.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
      keyPressEvent(key);
      return true;
    }
  }
  return QLineEdit::event(event);
}

// The key table has the first say, then Escape, then ordinary editing. With text in the field, the
// first Escape empties it and is consumed; the next finds it empty and is ignored, so it travels
// on to the parent. During a composition Escape is left to the line edit.
void SearchField::keyPressEvent(QKeyEvent* event) {
  if (keys::searchKey(m_view, *event, m_composing)) return event->accept();
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !m_composing) {
    if (text().isEmpty()) return event->ignore();  // on to the panel
    clear();
    return event->accept();
  }
  QLineEdit::keyPressEvent(event);
}

void SearchField::inputMethodEvent(QInputMethodEvent* event) {
  QLineEdit::inputMethodEvent(event);
  // An empty preedit string means the composition was committed or cancelled. While the base
  // handler above runs, the flag still holds its former value.
  m_composing = !event->preeditString().isEmpty();
}

// The border's width and colour depend on the focus, so gaining or losing it repaints the field.
void SearchField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  update();
}

void SearchField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  update();
}

// The surface, border and magnifier are painted first, then the line edit draws its text on top.
// The inner block ends our painter before the base class opens its own on the same widget.
void SearchField::paintEvent(QPaintEvent* event) {
  {
    const look::Colors& c = look::colors(m_view.dark);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = look::searchFieldStyle.radius;
    const bool focused = hasFocus();
    const qreal border = focused ? look::searchFocusBorder : look::searchBorder;
    p.setPen(QPen(focused ? c.accent : c.fieldBorder, border));
    p.setBrush(c.cardSurface);
    // A pen is centred on its outline, so the rectangle shrinks by half the border: a border of 2
    // moves each edge in by 1 and the stroke stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), r, r);
    const qreal icon = look::searchIconSize;
    const qreal left = (look::searchFieldStyle.padding.left() - icon) / 2 + look::searchIconNudge;
    look::drawSearchIcon(p, QRectF(left, (height() - icon) / 2, icon, icon), c.mutedText);
  }
  QLineEdit::paintEvent(event);
}

// --- SettingsButton ---------------------------------------------------------------------

SettingsButton::SettingsButton(const stripView& view, QWidget* parent)
    : HoverButton(QSize(int(look::settingsButtonStyle.width), int(look::settingsButtonStyle.height)), parent),
      m_view(view) {}

void SettingsButton::paintEvent(QPaintEvent*) {
  const look::Colors& c = look::colors(m_view.dark);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(look::controls::disabledOpacity);
  const bool hover = hovered();
  if (hover) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.hoverSurface);
    p.drawRoundedRect(QRectF(rect()), look::settingsButtonStyle.radius, look::settingsButtonStyle.radius);
  }
  const qreal icon = look::settingsIconSize;
  look::drawSettingsIcon(p, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon),
                         hover ? c.text : c.mutedText);
}

// --- TopBar -----------------------------------------------------------------------------

TopBar::TopBar(stripView& view, QWidget* parent) : QWidget(parent), m_view(view) {
  setFixedHeight(int(look::topBarStyle.height));
  m_search = new SearchField(view, this);
  m_settings = new SettingsButton(view, this);
  connect(m_settings, &QAbstractButton::clicked, this,
          [this] { m_view.settingsOpen = !m_view.settingsOpen; });
  view.search = m_search;

  // The open settings page wins over everything else. A query of spaces alone counts as none, a
  // real query shows its count even at 0, and an empty list without a query shows no text.
  bindTo(m_countText, [this] {
    if (m_view.settingsOpen) return locales::SettingsTitle();
    const qsizetype n = m_view.results.value().size();
    if (!m_view.query.value().trimmed().isEmpty()) return locales::ResultCount(n);
    if (n == 0) return QString();
    return locales::ItemCount(n);
  });
  // The notifier below runs only on later changes, so the first value is copied by hand.
  m_count = m_countText;
  // A notifier stops watching when it is destroyed, so m_watches keeps them for the life of the
  // bar.
  m_watches.push_back(m_countText.addNotifier([this] {
    m_count = m_countText;
    relayout();
    update();
  }));
  m_watches.push_back(m_view.vertical.addNotifier([this] { relayout(); }));
  m_watches.push_back(m_view.settingsOpen.addNotifier([this] { update(); }));
  m_watches.push_back(m_view.dark.addNotifier([this] {
    m_search->applyColors();
    m_settings->update();
    update();
  }));
  m_watches.push_back(m_view.query.addNotifier([this] {
    if (m_search->text() != m_view.query.value()) m_search->setText(m_view.query);
  }));
  connect(&locales::catalog(), &locales::Catalog::languageChanged, this, [this] {
    relabel();
    relayout();
    update();
  });
  relabel();
}

void TopBar::relabel() {
  m_search->setPlaceholderText(locales::SearchPlaceholder());
  m_search->setAccessibleName(locales::SearchPlaceholder());
  m_settings->setAccessibleName(locales::SettingsTitle());
}

QList<QPair<QString, QString>> TopBar::hints() const {
  return {
      {keys::enterKey(), locales::HintPaste()},
      {keys::chordLabel(Shortcut::Shift, QStringLiteral("Enter")), locales::HintPlain()},
      {keys::chordLabel(Shortcut::Ctrl, QStringLiteral("C")), locales::HintCopy()},
      {keys::deleteKey(), locales::HintDelete()},
  };
}

// Must add up the same widths and gaps that paintEvent steps through, or freeArea would overlap
// the hints; four hints have three gaps between them.
qreal TopBar::hintsWidth() const {
  const QFontMetricsF labelMetrics(look::font(look::hintLabelStyle));
  qreal width = 0;
  for (const auto& [key, label] : hints())
    width += keyCapSize(key).width() + look::hintGap + std::ceil(labelMetrics.horizontalAdvance(label));
  return width + look::hintsStyle.gap * qreal(std::max<qsizetype>(0, hints().size() - 1));
}

// The hints are packed to the right, so the free stretch ends where they begin. With the count
// ending at 300, the hints' edge at 1000, their width 400 and a gap of 20, it runs from 320 to
// 580.
QRect TopBar::freeArea() const {
  if (m_hintsRect.isEmpty()) return {};
  const qreal left = m_countRect.right() + look::hintsStyle.gap;
  const qreal right = m_hintsRect.right() - hintsWidth() - look::hintsStyle.gap;
  if (right <= left) return {};
  return QRectF(left, 0, right - left, height()).toAlignedRect();
}

void TopBar::resizeEvent(QResizeEvent*) {
  relayout();
}

// The sidebar places the count beside the settings button and gives the search field what is left;
// the strip has a search field of fixed width, then the count, then the hints.
void TopBar::relayout() {
  const bool vertical = m_view.vertical;
  const look::Box& box = vertical ? look::topBarSidebarStyle : look::topBarStyle;
  const qreal h = height();
  const qreal field = look::searchFieldStyle.height;
  const qreal button = look::settingsButtonStyle.width;
  const qreal countWidth = std::ceil(QFontMetricsF(look::font(look::countStyle)).horizontalAdvance(m_count));
  const qreal settingsX = width() - box.padding.right() - button;
  m_settings->move(int(settingsX), int((h - button) / 2));
  if (vertical) {
    const qreal countX = settingsX - box.gap - countWidth;
    m_countRect = QRectF(countX, 0, countWidth, h);
    const qreal left = box.padding.left();
    m_search->setGeometry(int(left), int((h - field) / 2), std::max(0, int(countX - box.gap - left)),
                          int(field));
    // An empty rectangle tells both paintEvent and freeArea that there are no hints.
    m_hintsRect = QRectF();
  } else {
    const qreal left = box.padding.left();
    m_search->setGeometry(int(left), int((h - field) / 2), int(look::searchFieldStyle.width), int(field));
    const qreal countX = left + look::searchFieldStyle.width + box.gap;
    m_countRect = QRectF(countX, 0, countWidth, h);
    const qreal hintsX = countX + countWidth + box.gap;
    // A negative width is held at 0, which leaves the rectangle empty and so skips the hints.
    m_hintsRect = QRectF(hintsX, 0, std::max<qreal>(0, settingsX - box.gap - hintsX), h);
  }
}

void TopBar::paintEvent(QPaintEvent*) {
  const look::Colors& c = look::colors(m_view.dark);
  QPainter p(this);
  const QFont countFont = look::font(look::countStyle);
  p.setFont(countFont);
  p.setPen(look::toneColor(look::countStyle.tone, m_view.dark));
  p.drawText(m_countRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_count);
  if (m_hintsRect.isEmpty() || m_view.settingsOpen) return;  // hidden hints keep their place

  // Packed to the end of the row, cut off at its start when the row is too short.
  p.setClipRect(m_hintsRect);
  const QFont labelFont = look::font(look::hintLabelStyle);
  const QFontMetricsF labelMetrics(labelFont);
  qreal x = m_hintsRect.right();
  const QList<QPair<QString, QString>> all = hints();
  // Goes from the last hint to the first, moving x left past each label and then its key cap, so
  // in a short row the first hints are the ones cut off. From 1000, a label of 60, a gap of 6 and
  // a cap of 34 put the cap at 900.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const qreal labelWidth = std::ceil(labelMetrics.horizontalAdvance(it->second));
    x -= labelWidth;
    p.setFont(labelFont);
    p.setPen(look::toneColor(look::hintLabelStyle.tone, m_view.dark));
    p.drawText(QRectF(x, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, it->second);
    const QSizeF cap = keyCapSize(it->first);
    x -= look::hintGap + cap.width();
    drawKeyCap(p, QRectF(QPointF(x, (height() - cap.height()) / 2), cap), it->first, c.hoverSurface, c.text);
    x -= look::hintsStyle.gap;
  }
}
