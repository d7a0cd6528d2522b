/*
 * Paints one history item and turns pointer and menu input into changes on the shared stripView,
 * which holds the selection, search words, masking and clock. setContent derives the accent and
 * starts the body or thumbnail when the item changes. ensureBody rebuilds the text body lazily
 * when masking or language has moved on, and paintEvent calls it before drawing. Header, scaled
 * preview and footer text are cached, so a change to what they depend on has to clear them. The
 * card enters itself in the view's cards map on construction and leaves it on destruction.
 */
#include "ui/card.h"

#include "core/excludedapps.h"
#include "core/matchtext.h"
#include "core/search.h"
#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/cardtext.h"
#include "ui/keys.h"
#include "ui/kit/keycap.h"
#include "ui/kit/look.h"
#include "ui/kit/plaintip.h"
#include "ui/previews.h"
#include "ui/strippane.h"
#include "ui/stripview.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

// --- Delete button ----------------------------------------------------------------------

DeleteButton::DeleteButton(const stripView& view, QWidget* parent)
    : HoverButton(QSize(qRound(look::deleteButtonStyle.width), qRound(look::deleteButtonStyle.height)), parent),
      m_view(view) {}

void DeleteButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool isDark = m_view.dark;
  p.setPen(Qt::NoPen);
  p.setBrush(hovered() ? look::danger.pick(isDark) : look::buttonShade);
  p.drawEllipse(QRectF(rect()));
  const qreal icon = look::deleteIconSize;
  look::drawDeleteIcon(p, QRectF(QPointF(width() - icon, height() - icon) / 2, QSizeF(icon, icon)),
                       look::headerText);
}

// --- Card -------------------------------------------------------------------------------

Card::Card(stripView& view, ItemPtr item, QWidget* parent)
    : QWidget(parent), m_view(view), m_item(std::move(item)), m_words(queryWords(view.query)) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setFocusPolicy(Qt::NoFocus);
  m_delete = new DeleteButton(view, this);
  m_delete->hide();
  connect(m_delete, &QAbstractButton::clicked, this, [this] { m_view.remove(m_item->ID); });
  setContent();
  m_view.cards.insert(m_item->ID, this);
}

Card::~Card() {
  // A newer card for the same ID may have taken the entry.
  auto it = m_view.cards.find(m_item->ID);
  if (it != m_view.cards.end() && *it == this) m_view.cards.erase(it);
}

// Drops everything derived from the old item before deriving it again; the constructor and setItem
// share it. An unparsable source colour falls back to the default accent, and the alpha is forced
// to 255 so the header is opaque. Clearing the footer's language makes footerText build its text
// anew.
void Card::setContent() {
  const QColor source = parseHexColor(m_item->Source.Color);
  m_accent = source.isValid() ? source : look::defaultAccent;
  m_accent.setAlpha(255);
  m_header = QPixmap();
  m_footerLanguage.clear();
  m_preview = QImage();
  m_previewPixmap = QPixmap();
  if (m_item->Kind == kind::Image) {
    m_body.reset();
    m_preview = m_view.previews->thumb(m_item->ID);
    if (m_preview.isNull()) {
      const QString id = m_item->ID;
      m_view.previews->loadThumb(m_item, this, [this, id](const QImage& image) {
        // The image can arrive after the card has moved on to another item, so a result for a
        // different ID is dropped.
        if (m_item->ID != id) return;
        m_preview = image;
        m_previewPixmap = QPixmap();
        update();
      });
    }
  } else {
    m_body.reset();
    ensureBody();
  }
}

// One secret at a time can be revealed by its ID, while revealAll uncovers them together. An item
// without a secret rule is not masked.
bool Card::masked() const {
  return !m_item->Secret.isEmpty() && !m_view.revealAll.value() && m_view.revealed.value() != m_item->ID;
}

// Keeps the present body while masking and language still match. An unmasked body records an empty
// language, so switching languages does not rebuild it; a masked one contains translated words and
// must follow. Callers that change the item or the words reset m_body first, since neither is
// compared here.
void Card::ensureBody() {
  if (m_item->Kind == kind::Image) return;
  const bool hide = masked();
  const QString language = hide ? locales::activeLanguage() : QString();
  if (m_body && hide == m_bodyMasked && language == m_bodyLanguage) return;
  if (hide) {
    Item shown;
    shown.Kind = kind::Text;
    shown.Text = cardtext::maskedText(*m_item);
    m_body.emplace(shown);
  } else {
    m_body.emplace(*m_item, m_words);
  }
  m_bodyMasked = hide;
  m_bodyLanguage = language;
}

// The body takes the words when it is built, so it has to be discarded here. An image card has no
// body and just repaints.
void Card::setWords(const QStringList& words) {
  if (words == m_words) return;
  m_words = words;
  if (m_body) {
    m_body.reset();
    ensureBody();
  }
  update();
}

// Tests the body as laid out at the present width, so a match that is not shown there does not
// count. Image cards have no body and go straight to the name.
bool Card::matchesOnlyTheApp() {
  if (m_words.isEmpty() || m_item->Source.Name.isEmpty()) return false;
  if (m_body && m_body->showsMatch(bodyRect().width(), m_view.vertical)) return false;
  return !matchRanges(m_item->Source.Name, m_words).isEmpty();
}

QString Card::headerTooltip() {
  const QString name = m_item->Source.Name;
  if (!matchesOnlyTheApp()) return plainToolTip(cardtext::sourceName(*m_item));
  // The name goes in as a mark, so that only the name is highlighted, whatever the
  // language puts around it.
  const QString mark(QChar(0xE000));
  // The sentence is escaped while it still holds the mark, which escaping leaves alone. The name
  // is escaped piece by piece below, so the span tags added around its matches survive.
  const QString text = locales::SourceCopiedFrom(mark).toHtmlEscaped();
  const bool isDark = m_view.dark;
  QString shown;
  qsizetype at = 0;
  // Copies the gap before each match, then the match in a span, and needs the ranges in ascending
  // order without overlap. For "Text Editor" with a match at 5 of length 6, it adds "Text ", then
  // the marked "Editor", and at ends at 11, leaving an empty tail.
  for (const MatchRange& r : matchRanges(name, m_words)) {
    shown += name.mid(at, r.start - at).toHtmlEscaped();
    shown += QStringLiteral("<span style=\"background-color:%1;color:%2\">%3</span>")
                 .arg(look::matchHighlight.pick(isDark).name(), look::matchHighlightText.pick(isDark).name(),
                      name.mid(r.start, r.length).toHtmlEscaped());
    at = r.start + r.length;
  }
  shown += name.mid(at).toHtmlEscaped();
  return QStringLiteral("<span style=\"white-space:pre\">%1</span>").arg(QString(text).replace(mark, shown));
}

QString Card::accessibleDescription() {
  return matchesOnlyTheApp() ? locales::CardMatchedApp(m_item->Source.Name) : QString();
}

QStringList Card::bodyTexts() {
  ensureBody();
  return m_body ? m_body->texts(bodyRect().width(), m_view.vertical) : QStringList();
}

QList<QList<MatchRange>> Card::bodyHighlights() {
  return m_body ? m_body->highlights(bodyRect().width(), m_view.vertical) : QList<QList<MatchRange>>();
}

// Compares before replacing m_item, because b refers to the object it holds. When just the
// creation time is newer, the body, thumbnail and header pixmap are kept and a repaint is enough,
// as the age is worked out while painting.
void Card::setItem(ItemPtr item) {
  if (item == m_item) return;
  const Item& a = *item;
  const Item& b = *m_item;
  const bool sameContent = a.Kind == b.Kind && a.Text == b.Text && a.Files == b.Files && a.Image == b.Image &&
                           a.Width == b.Width && a.Height == b.Height && a.Source == b.Source &&
                           a.Pinned == b.Pinned && a.Secret == b.Secret;
  m_item = std::move(item);
  if (!sameContent) setContent();
  update();
}

void Card::setIndex(qsizetype index) {
  if (index == m_index) return;
  // Repaints when a cap appears, changes or goes away: moving from 8 to 9 clears it, from 3 to 4
  // changes the digit, and from 9 to 12 leaves the footer untouched.
  const bool capChanged = (index < 9) != (m_index < 9) || index < 9;
  m_index = index;
  if (capChanged) update(footerRect().toAlignedRect());
}

// The index counts from zero, so 0 gives the digit 1 and 8 gives 9. The initial -1, before the
// card has a position, gives no cap.
QString Card::keyCap() const {
  if (m_index < 0 || m_index >= 9) return {};
  return keys::chordLabel(Shortcut::Ctrl, QString::number(m_index + 1));
}

// Ordinary footers are cached per language; a secret's bypasses the cache because it changes with
// the clock.
QString Card::footerText() const {
  // A secret counts down to the moment it is forgotten, on the panel clock.
  if (!m_item->Secret.isEmpty()) return cardtext::forgetText(*m_item, m_view.secretLifetime(), m_view.now);
  const QString language = locales::activeLanguage();
  if (language != m_footerLanguage) {
    m_footer = cardtext::footer(*m_item);
    m_footerLanguage = language;
  }
  return m_footer;
}

QString Card::accessibleText() const {
  const QString name =
      m_item->Secret.isEmpty() ? cardtext::kindLabel(m_item->Kind) : cardtext::secretName(m_item->Secret);
  QString text = name + QStringLiteral(", ") + cardtext::ago(m_item->Created, m_view.now);
  if (m_item->Pinned) text += QStringLiteral(", ") + locales::PinnedLabel();
  return text;
}

int Card::sidebarHeight(int width) {
  ensureBody();
  const qreal body = m_body ? m_body->sidebarHeight(width) : look::imageBodySidebarHeight;
  // Rounds up so that a fractional height is not cut off: 120.2 becomes 121.
  return int(std::ceil(look::headerStyle.height + body + look::footerStyle.height));
}

QRectF Card::headerRect() const {
  return QRectF(0, 0, width(), look::headerStyle.height);
}

QRectF Card::footerRect() const {
  return QRectF(0, height() - look::footerStyle.height, width(), look::footerStyle.height);
}

// The height is held at zero when the card is shorter than its header and footer together.
QRectF Card::bodyRect() const {
  return QRectF(0, look::headerStyle.height, width(),
                std::max<qreal>(0, height() - look::headerStyle.height - look::footerStyle.height));
}

// Both pixmaps were made for the old size. The delete button is a child widget and has to be moved
// by hand.
void Card::resizeEvent(QResizeEvent*) {
  m_header = QPixmap();
  m_previewPixmap = QPixmap();
  const QRectF button = look::deleteButtonStyle.in(QRectF(rect()));
  m_delete->move(button.topLeft().toPoint());
}

// The cache is checked by size in device pixels: a 200 by 40 header at ratio 1.5 needs 300 by 60.
// Colour and icon are not checked, so setContent clears the pixmap when they may have changed.
const QPixmap& Card::headerPixmap(qreal dpr) {
  const QSize size = (headerRect().size() * dpr).toSize();
  if (!m_header.isNull() && m_header.size() == size) return m_header;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(m_accent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const QImage* icon = m_view.previews->icon(m_item->Source.Icon))
      p.drawImage(look::headerIconStyle.in(headerRect()), *icon);
    // The card's top corners, through alpha so their edge stays smooth.
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    {
      QPainter m(&mask);
      m.setRenderHint(QPainter::Antialiasing);
      m.setPen(Qt::NoPen);
      m.setBrush(Qt::black);
      const qreal r = look::cardStyle.radius;
      // The shape is taller than the header by one radius, which pushes its lower curves outside
      // the image. With a header of 40 and a radius of 10 it ends at 50, and the sides stay
      // straight down to 40, where the surface continues.
      m.drawRoundedRect(QRectF(0, 0, width(), look::headerStyle.height + r), r, r);
    }
    // Keeps the painted header in proportion to the mask's alpha, which cuts the corners away.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(QPointF(0, 0), mask);
  }
  m_header = QPixmap::fromImage(std::move(image));
  return m_header;
}

void Card::paintHeader(QPainter& p, bool) {
  p.drawPixmap(QPointF(0, 0), headerPixmap(p.device()->devicePixelRatioF()));
  const QRectF inner = headerRect().marginsRemoved(look::headerStyle.padding);
  const QFont kindFont = look::font(look::headerKindStyle);
  const QFont ageFont = look::font(look::headerAgeStyle);
  const QFontMetricsF kindMetrics(kindFont), ageMetrics(ageFont);
  const look::HeaderInk ink = look::headerInk(m_accent);
  p.setPen(ink.kind);
  p.setFont(kindFont);
  const QString kindName =
      m_item->Secret.isEmpty() ? cardtext::kindLabel(m_item->Kind) : cardtext::secretName(m_item->Secret);
  // Space for the pin is taken off before the name is shortened, so the pin can follow the text
  // and still fit. With 180 available, an icon of 12 and a gap of 4, the name gets 164.
  const qreal pinRoom = m_item->Pinned ? look::pinIconSize + look::pinIconGap : 0;
  const QString kindText = kindMetrics.elidedText(kindName, Qt::ElideRight, inner.width() - pinRoom);
  p.drawText(QPointF(inner.left(), inner.top() + kindMetrics.ascent()), kindText);
  if (m_item->Pinned) {
    const qreal x = inner.left() + kindMetrics.horizontalAdvance(kindText) + look::pinIconGap;
    const qreal y = inner.top() + (kindMetrics.height() - look::pinIconSize) / 2;
    look::drawPinIcon(p, QRectF(x, y, look::pinIconSize, look::pinIconSize), ink.kind);
  }
  p.setFont(ageFont);
  p.setPen(ink.age);  // the age's opacity is in the colour, blended over the accent
  const QString age =
      ageMetrics.elidedText(cardtext::ago(m_item->Created, m_view.now), Qt::ElideRight, inner.width());
  p.drawText(QPointF(inner.left(), inner.top() + kindMetrics.lineSpacing() + ageMetrics.ascent()), age);
}

// The backdrop is filled first, so the area is covered even while the thumbnail is still loading.
void Card::paintImage(QPainter& p, const QRectF& area, bool isDark) {
  p.fillRect(area, look::imageBackdrop.pick(isDark));
  if (m_preview.isNull() || area.isEmpty()) return;
  const qreal dpr = p.device()->devicePixelRatioF();
  // Fits the whole image, enlarging small ones too. A 400 by 100 image in a 200 by 100 area
  // becomes 200 by 50 with 25 free above and below; at ratio 2 the cached pixmap is 400 by 100
  // pixels.
  QSizeF fit = QSizeF(m_preview.size()).scaled(area.size(), Qt::KeepAspectRatio);
  if (m_previewPixmap.isNull() || m_previewSize != fit || m_previewPixmap.devicePixelRatio() != dpr) {
    QImage scaled = m_preview.scaled((fit * dpr).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    m_previewPixmap = QPixmap::fromImage(std::move(scaled));
    m_previewSize = fit;
  }
  const QSizeF drawn = m_previewPixmap.deviceIndependentSize();
  p.drawPixmap(QPointF(area.left() + (area.width() - drawn.width()) / 2,
                       area.top() + (area.height() - drawn.height()) / 2),
               m_previewPixmap);
}

void Card::paintFooter(QPainter& p, bool isDark, bool selected) {
  const QRectF inner = footerRect().marginsRemoved(look::footerStyle.padding);
  qreal textRight = inner.right();
  const QString cap = keyCap();
  if (!cap.isEmpty()) {
    const QSizeF size = keyCapSize(cap);
    const QRectF capRect(inner.right() - size.width(), inner.center().y() - size.height() / 2, size.width(),
                         size.height());
    // The text gives way to the cap even while the cap is not drawn, so it does not shift or
    // shorten differently when the pointer enters.
    textRight = capRect.left() - look::footerStyle.padding.left();
    // The key cap shows on the selected card and while the pointer is over a card.
    if (selected || m_hovered)
      drawKeyCap(p, capRect, cap, look::hoverSurface.pick(isDark), look::mutedText.pick(isDark));
  }
  const QFont font = look::font(look::footerTextStyle);
  const QFontMetricsF metrics(font);
  p.setFont(font);
  p.setPen(look::mutedText.pick(isDark));
  const QString text = metrics.elidedText(footerText(), Qt::ElideRight, textRight - inner.left());
  p.drawText(QPointF(inner.left(), inner.center().y() - metrics.height() / 2 + metrics.ascent()), text);
}

void Card::paintEvent(QPaintEvent*) {
  const bool isDark = m_view.dark;
  const bool vertical = m_view.vertical;
  const bool selected = m_view.selected.value() == m_item->ID;
  QPainter p(this);
  const qreal r = look::cardStyle.radius;
  // The surface under everything but the header, whose own corners are drawn with it.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The rounded shape covers the whole card, but the clip hides its top, leaving rounded corners
  // at the bottom. restore() lifts the clip again, or the header would not be drawn.
  p.setClipRect(QRectF(0, look::headerStyle.height, width(), height()));
  p.setPen(Qt::NoPen);
  p.setBrush(look::cardSurface.pick(isDark));
  p.drawRoundedRect(QRectF(rect()), r, r);
  p.restore();
  paintHeader(p, isDark);
  const QRectF body = bodyRect();
  ensureBody();
  if (m_body) {
    m_body->paint(p, body, vertical, isDark);
  } else {
    paintImage(p, body, isDark);
  }
  paintFooter(p, isDark, selected);
}

// The key cap depends on hovering, so the footer alone is repainted here; the button draws itself.
void Card::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  m_delete->show();
  update(footerRect().toAlignedRect());
  QWidget::enterEvent(event);
}

void Card::leaveEvent(QEvent* event) {
  m_hovered = false;
  m_delete->hide();
  update(footerRect().toAlignedRect());
  QWidget::leaveEvent(event);
}

// The card cannot take the focus, so it passes it to the list, where the keyboard works on the
// selection. Other buttons leave the selection as it is.
void Card::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  m_view.selected = m_item->ID;
  if (m_view.strip) m_view.strip->setFocus(Qt::MouseFocusReason);
}

void Card::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  m_view.selected = m_item->ID;
  if (m_view.act) m_view.act->paste(m_item, false);
}

// An ID or a path is required to offer the exclusion; a name alone gives no entry. The label
// prefers the name, then the ID, then the path.
QString Card::excludeLabel() const {
  const SourceApp& source = m_item->Source;
  if (source.ID.isEmpty() && source.Path.isEmpty()) return {};
  return locales::CardExcludeApp(!source.Name.isEmpty() ? source.Name
                                 : !source.ID.isEmpty() ? source.ID
                                                        : source.Path);
}

void Card::contextMenuEvent(QContextMenuEvent* event) {
  openMenu(event->globalPos());
}

// Lists the same entries in the same order as openMenu builds them, so a change to one has to be
// made in both.
QStringList Card::menuEntries() const {
  QStringList entries{m_item->Pinned ? locales::CardUnpin() : locales::CardPin()};
  if (stripView::editable(*m_item)) entries << locales::CardEdit();
  if (!m_item->Secret.isEmpty()) entries << (masked() ? locales::CardShow() : locales::CardHide());
  if (const QString label = excludeLabel(); !label.isEmpty()) entries << label;
  return entries;
}

void Card::openMenu(std::optional<QPoint> at) {
  // A change of the history while the menu is open may take this card away: the menu
  // belongs to the window, not the card, and nothing after its loop reads the card.
  QPointer<stripView> view(&m_view);
  // A copy of the pointer, so the item can still be used below if the card is gone.
  const ItemPtr item = m_item;
  const QPoint below(int(look::headerStyle.padding.left()), int(headerRect().bottom()));
  const QPoint where = at ? *at : mapToGlobal(below);
  QPointer<QMenu> menu = new QMenu(window());
  QAction* pin = menu->addAction(m_item->Pinned ? locales::CardUnpin() : locales::CardPin());
  QAction* edit = stripView::editable(*m_item) ? menu->addAction(locales::CardEdit()) : nullptr;
  QAction* reveal =
      m_item->Secret.isEmpty() ? nullptr : menu->addAction(masked() ? locales::CardShow() : locales::CardHide());
  // An "&" in another program's name is a character, not a mnemonic.
  const QString label = excludeLabel();
  QAction* exclude =
      label.isEmpty() ? nullptr : menu->addAction(QString(label).replace(u'&', QStringLiteral("&&")));
  // From the keyboard the first entry starts out highlighted: Enter takes it, Escape does not.
  if (!at) menu->setActiveAction(pin);
  QAction* chosen = menu->exec(where);
  // The window owns the menu and may have been destroyed while exec ran, taking the menu with it.
  if (!menu) return;
  delete menu.data();
  // A dismissed menu returns null, and entries that were not offered are null too, so without this
  // check dismissing would match one of them. After the menu is deleted, chosen is compared but
  // not dereferenced.
  if (!chosen || !view) return;
  if (chosen == pin) view->togglePin(item->ID);
  if (chosen == reveal) view->toggleReveal(item->ID);
  if (chosen == edit) view->edit(item->ID);
  if (chosen == exclude) view->excludeApp(item);
}

bool Card::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (headerRect().contains(help->pos())) {
      // The text is made on request, so it reflects the present search. Passing the header's
      // rectangle makes the tip vanish once the pointer leaves the header.
      QToolTip::showText(help->globalPos(), headerTooltip(), this, headerRect().toRect());
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}
