/*
 * Paints the page's buttons and eliding text from colours their setters store, each setter asking
 * for a repaint. Size hints come from the current font and text plus a margin on each side, which
 * keeps a focus ring inside the widget. A page button fits its label to its width at paint time,
 * so a resize needs no stored result. Both buttons offer a key press to one shared Enter helper
 * first and give the base class what it turns down. The accessibility factory serves the links
 * here and the settings cards.
 */
#include "ui/prefs/pagebuttons.h"

#include "ui/kit/accessibility.h"
#include "ui/kit/look.h"
#include "ui/kit/plaintip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

using namespace look::controls;

namespace {

QFont buttonFont() {
  look::Text style;
  style.weight = buttonWeight;
  return look::font(style);
}

// Enter presses a focused button or link as Space does.
bool pressOnEnter(QAbstractButton* button, QKeyEvent* event) {
  // Auto-repeats are turned down, so holding the key presses once. False tells the caller to hand
  // the key to the base class, which handles Space.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->modifiers() &&
      !event->isAutoRepeat()) {
    // The button is drawn down for a moment and clicked is emitted later, after this function has
    // returned.
    button->animateClick();
    return true;
  }
  return false;
}

// QAccessibleWidget knows nothing of a button's text or press, so both are supplied here. The cast
// in button() holds because pageAccessible makes this interface for LinkButton alone.
class LinkAccessible : public QAccessibleWidget {
public:
  explicit LinkAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Link) {}
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    // A name set with setAccessibleName wins; the visible text only fills in for an empty one.
    if (t == QAccessible::Name && s.isEmpty()) s = button()->text();
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      if (button()->isEnabled()) button()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

}  // namespace

// Qt asks with the object's class name and then those of its base classes. Null means "not mine"
// and lets other factories answer; an interface returned from here belongs to Qt.
QAccessibleInterface* pageAccessible(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String("LinkButton")) return new LinkAccessible(widget);
  // A settings card is a group named by its title.
  if (className == QLatin1String("PrefsCard")) return new QAccessibleWidget(widget, QAccessible::Grouping);
  return nullptr;
}

// --- PageButton ------------------------------------------------------------------------

PageButton::PageButton(Kind kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFont(buttonFont());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PageButton::setColors(const look::ControlColors& colors) {
  m_colors = colors;
  update();
}

void PageButton::setTextColor(const QColor& color) {
  m_textColor = color;
  update();
}

QSize PageButton::sizeHint() const {
  const QFontMetricsF fm(font());
  return ceilSize(fm.horizontalAdvance(text()) + 2 * buttonPadding + 2 * ringMargin,
                  buttonHeight + 2 * ringMargin);
}

// Capped at the hint's width, so a font already smaller than buttonMinFontSize cannot make the
// minimum wider than the preferred size.
QSize PageButton::minimumSizeHint() const {
  QFont least = font();
  least.setPixelSize(int(buttonMinFontSize));
  const QFontMetricsF fm(least);
  return ceilSize(std::min(fm.horizontalAdvance(text()) + 2 * buttonMinPadding + 2 * ringMargin,
                           qreal(sizeHint().width())),
                  buttonHeight + 2 * ringMargin);
}

// Gives way in order: padding, then font size, then the text itself. Say the plate is 100 wide and
// the least padding 4: a text of 90 gets a padding of 5 and keeps its font, while one of 96 gets
// 4, needs 104, and has its font lowered until it measures 92 or less.
PageButton::Label PageButton::label() const {
  const qreal plate = width() - 2 * ringMargin;
  Label out{font(), buttonPadding, text()};
  const auto advance = [&out] { return QFontMetricsF(out.font).horizontalAdvance(out.text); };
  if (advance() + 2 * out.padding <= plate) return out;
  out.padding = std::max(buttonMinPadding, (plate - advance()) / 2);
  // The size is tested before it is lowered: from 13 with a minimum of 11 it tries 12 and 11, then
  // stops. The font must be sized in pixels, since pixelSize() is -1 for one sized in points and
  // the loop would not run.
  for (int size = out.font.pixelSize(); advance() + 2 * out.padding > plate && size > buttonMinFontSize;) {
    out.font.setPixelSize(--size);
  }
  const qreal room = plate - 2 * out.padding;
  if (advance() > room) out.text = QFontMetricsF(out.font).elidedText(out.text, Qt::ElideRight, room);
  return out;
}

bool PageButton::event(QEvent* event) {
  if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
  return QAbstractButton::event(event);
}

void PageButton::keyPressEvent(QKeyEvent* event) {
  if (!pressOnEnter(this, event)) QAbstractButton::keyPressEvent(event);
}

void PageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(disabledOpacity);
  // The plate is inset because painting is clipped to the widget, and the ring around it needs
  // that room.
  const QRectF plate = QRectF(rect()).adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
  if (hasFocus()) drawFocusRing(p, plate, buttonRadius, m_colors.ring);

  const bool primary = m_kind == Kind::Primary;
  QColor fill = primary ? m_colors.primary : (underMouse() ? m_colors.plateHover : m_colors.plate);
  // The primary kind has no hover colour of its own, so it is computed, and a press darkens
  // whatever hover left: a brightness of 200 goes to 220 under the mouse and to about 204 when
  // pressed.
  if (primary && underMouse()) fill = fill.lighter(110);
  if (isDown()) fill = fill.darker(108);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(plate, buttonRadius, buttonRadius);

  QColor color = primary ? m_colors.onPrimary : m_colors.text;
  // A colour that was never set is invalid, which leaves the kind's own in place.
  if (m_textColor.isValid()) color = m_textColor;
  p.setPen(color);
  const Label shown = label();
  p.setFont(shown.font);
  p.drawText(plate, Qt::AlignCenter | Qt::TextSingleLine, shown.text);
}

// --- LinkButton ------------------------------------------------------------------------

LinkButton::LinkButton(QWidget* parent) : QAbstractButton(parent) {
  installAccessibleFactory(pageAccessible);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFont(look::font(look::prefsLinkStyle));
  // As wide as its text: a link cut short reads as broken, so its card makes room.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LinkButton::setColor(const QColor& color, const QColor& ring) {
  m_color = color;
  m_ring = ring;
  update();
}

QSize LinkButton::sizeHint() const {
  const QFontMetricsF fm(font());
  return ceilSize(fm.horizontalAdvance(text()) + 2 * linkFocusPad, fm.height() + 2 * linkFocusPad);
}

QSize LinkButton::minimumSizeHint() const {
  return sizeHint();
}

bool LinkButton::event(QEvent* event) {
  if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
  return QAbstractButton::event(event);
}

void LinkButton::keyPressEvent(QKeyEvent* event) {
  if (!pressOnEnter(this, event)) QAbstractButton::keyPressEvent(event);
}

void LinkButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(disabledOpacity);
  // Half a pixel in puts the outline on pixel centres: a link 80 wide gets a box from 0.5 to 79.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (hasFocus()) {
    p.setPen(QPen(m_ring, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, linkRadius, linkRadius);
  }
  QFont f = font();
  f.setUnderline(underMouse() || isDown());
  p.setFont(f);
  p.setPen(m_color);
  const QRectF area = QRectF(rect()).adjusted(linkFocusPad, 0, -linkFocusPad, 0);
  p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             QFontMetricsF(f).elidedText(text(), Qt::ElideRight, area.width()));
}

// --- ElidedText ------------------------------------------------------------------------

ElidedText::ElidedText(QWidget* parent) : QWidget(parent) {
  // Together with the minimum width of 0 this lets the text take spare room in a row and be the
  // first to yield it.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setContentsMargins(ringMargin, ringMargin, ringMargin, ringMargin);
}

void ElidedText::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  setToolTip(plainToolTip(text));  // often another program's name
  // The size hint depends on the text, so the layout has to ask again; an unchanged text returned
  // above and costs no layout pass.
  updateGeometry();
  update();
}

void ElidedText::setColor(const QColor& color) {
  m_color = color;
  update();
}

QSize ElidedText::sizeHint() const {
  const QFontMetricsF fm(font());
  return ceilSize(fm.horizontalAdvance(m_text) + 2 * ringMargin, fm.height() + 2 * ringMargin);
}

QSize ElidedText::minimumSizeHint() const {
  return QSize(0, sizeHint().height());
}

void ElidedText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(m_color);
  const QFontMetricsF fm(font());
  const QRectF area = QRectF(contentsRect());
  p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             fm.elidedText(m_text, Qt::ElideRight, area.width()));
}
