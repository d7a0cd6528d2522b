/*
 * Puts a plain text editor where the card list was, and hands the edited text to the view when it
 * is saved. A non-null m_item is what marks the editor as open: open() sets it, and dismiss()
 * clears it and brings the list back. Keys reach the inner text widget first, so eventFilter
 * catches the ones that save or cancel. The frame around the text is painted by hand, and
 * resizeEvent and paintEvent must agree on the header and footer heights.
 */
#include "ui/editor.h"

#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/kit/look.h"
#include "ui/kit/shadow.h"
#include "ui/strippane.h"
#include "ui/stripview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace {

QMarginsF listPadding(bool vertical) {
  return vertical ? look::stripSidebarStyle.padding : look::stripStyle.padding;
}

}  // namespace

ItemEditor::ItemEditor(stripView& view, QWidget* parent) : QWidget(parent), m_view(view) {
  setAttribute(Qt::WA_NoSystemBackground);
  m_edit = new QPlainTextEdit(this);
  m_edit->setFrameShape(QFrame::NoFrame);
  // Tab moves the focus instead of typing a tab character into the text.
  m_edit->setTabChangesFocus(true);
  m_edit->setFont(look::font(look::plainTextStyle));
  m_edit->document()->setDocumentMargin(0);  // the look's padding is the margin
  m_edit->installEventFilter(this);
  m_edit->setAccessibleName(locales::EditorLabel());
  connect(&locales::catalog(), &locales::Catalog::languageChanged, this, [this] {
    m_edit->setAccessibleName(locales::EditorLabel());
    update();
  });
  // The notifiers are kept in m_watches because a QPropertyNotifier stops calling when it is
  // destroyed. They report later changes only, hence the direct applyColors call below.
  m_watches.push_back(m_view.dark.addNotifier([this] { applyColors(); }));
  // The list padding differs between layouts, so the text must be placed again even if the widget
  // keeps its size. The handler ignores its argument, which lets it be called with null.
  m_watches.push_back(m_view.vertical.addNotifier([this] { resizeEvent(nullptr); }));
  applyColors();
  hide();
}

void ItemEditor::applyColors() {
  const look::Colors& c = look::colors(m_view.dark);
  QPalette pal = m_edit->palette();
  pal.setColor(QPalette::Base, look::cardSurface.pick(m_view.dark));
  pal.setColor(QPalette::Text, c.text);
  pal.setColor(QPalette::Highlight, c.accent);
  pal.setColor(QPalette::HighlightedText, look::headerText);
  m_edit->setPalette(pal);
  update();
}

QString ItemEditor::title() const {
  return locales::EditorTitle();
}

QString ItemEditor::hint() const {
  return locales::EditorHint();
}

QRectF ItemEditor::cardRect() const {
  return QRectF(rect()).marginsRemoved(listPadding(m_view.vertical));
}

void ItemEditor::resizeEvent(QResizeEvent*) {
  const QRectF card = cardRect();
  const qreal top = look::headerStyle.height;
  const QMarginsF pad = look::bodyStyle.padding;
  // toAlignedRect rounds outwards to whole pixels: a left edge of 10.5 with a width of 20 becomes
  // 10 to 31.
  m_edit->setGeometry(QRectF(card.left() + pad.left(), card.top() + top, card.width() - pad.left() - pad.right(),
                             card.height() - top - look::footerStyle.height)
                          .toAlignedRect());
}

void ItemEditor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool isDark = m_view.dark;
  const QRectF card = cardRect();
  look::drawCardShadow(p, card, look::cardStyle.radius);
  p.setPen(Qt::NoPen);
  p.setBrush(look::cardSurface.pick(isDark));
  p.drawRoundedRect(card, look::cardStyle.radius, look::cardStyle.radius);
  look::drawSelectedRing(p, card, look::cardStyle.radius, look::accent.pick(isDark));

  // Title and hint in line with the text, at the preview's padding.
  const QMarginsF pad(look::bodyStyle.padding.left(), look::headerStyle.padding.top(), look::bodyStyle.padding.right(),
                      look::headerStyle.padding.bottom());
  const QRectF header = QRectF(card.topLeft(), QSizeF(card.width(), look::headerStyle.height)).marginsRemoved(pad);
  const QFont titleFont = look::font(look::headerKindStyle);
  const QFontMetricsF titleMetrics(titleFont);
  p.setFont(titleFont);
  p.setPen(look::text.pick(isDark));
  // drawText takes the baseline, not the top. With the centre at 20, a line height of 16 and an
  // ascent of 12, the baseline is 20 - 8 + 12 = 24, which centres the line.
  p.drawText(QPointF(header.left(), header.center().y() - titleMetrics.height() / 2 + titleMetrics.ascent()),
             titleMetrics.elidedText(title(), Qt::ElideRight, header.width()));

  const QRectF footer(card.left(), card.bottom() - look::footerStyle.height, card.width(), look::footerStyle.height);
  const QRectF inner = footer.marginsRemoved(QMarginsF(pad.left(), 0, pad.right(), 0));
  const QFont hintFont = look::font(look::footerTextStyle);
  const QFontMetricsF hintMetrics(hintFont);
  p.setFont(hintFont);
  p.setPen(look::mutedText.pick(isDark));
  p.drawText(QPointF(inner.left(), inner.center().y() - hintMetrics.height() / 2 + hintMetrics.ascent()),
             hintMetrics.elidedText(hint(), Qt::ElideRight, inner.width()));
}

// The item must not be null. Opening another item while one is open replaces the text without
// saving it.
void ItemEditor::open(const ItemPtr& item) {
  m_item = item;
  m_edit->setPlainText(item->Text);
  m_edit->moveCursor(QTextCursor::End);
  resizeEvent(nullptr);
  // In place of the list, as the settings page is: nothing of it shows around the editor.
  if (m_view.strip) m_view.strip->hide();
  show();
  raise();
  m_edit->setFocus(Qt::OtherFocusReason);
}

void ItemEditor::dismiss() {
  // Without this check a call while closed would show the list and pull the focus to it.
  if (!m_item) return;
  m_item.reset();
  hide();
  m_edit->clear();
  if (!m_view.strip) return;
  // An open settings page takes the place of the list too, so the list then stays hidden.
  m_view.strip->setVisible(!m_view.settingsOpen);
  m_view.strip->setFocus(Qt::OtherFocusReason);
}

// Item and text are copied first because dismiss() resets the one and clears the other. The view
// gets the edit once the editor is closed; with nothing open there is no item and nothing is
// saved.
void ItemEditor::save() {
  const ItemPtr item = m_item;
  const QString text = m_edit->toPlainText();
  dismiss();
  if (item) m_view.saveEdit(item, text);
}

bool ItemEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The mask drops the keypad flag, so Ctrl+Enter on the keypad saves as well.
    const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && mods == Qt::ControlModifier) {
      save();
      return true;
    }
    // Returning true ends the key press here, so the same Escape does not go on to the text widget
    // and its parents.
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
      dismiss();
      return true;
    }
    // The panel's Ctrl+number and Ctrl+"," would paste or leave behind the text being edited.
    if (mods == Qt::ControlModifier &&
        ((key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) || key->key() == Qt::Key_Comma))
      return true;
  }
  return QWidget::eventFilter(watched, event);
}
