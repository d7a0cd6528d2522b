/*
 * A combo box that keeps each option's value as item data and its label as item text, so values
 * can be found and reported whatever the language. The constructor fills the list, setValue
 * selects an entry or inserts one, and a user's choice leaves through the activated signal as
 * chosen. SelectRow draws the pop-up rows and paintEvent the closed box, both with the colours
 * setColors hands out. showPopup lets the toolkit open its pop-up first and then moves it.
 */
#include "ui/prefs/selectlist.h"

#include "ui/kit/look.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyledItemDelegate>

using namespace look::controls;

namespace {

// A row of the pop-up: the plate's height, its label at the plate's padding.
class SelectRow : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QFontMetricsF fm(option.font);
    return ceilSize(fm.horizontalAdvance(index.data().toString()) + 2 * buttonPadding, selectHeight);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool hot = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    if (hot) {
      // The accent as a rounded plate inside the pop-up's own rounded edge.
      p->save();
      p->setRenderHint(QPainter::Antialiasing);
      p->setPen(Qt::NoPen);
      p->setBrush(option.palette.highlight());
      p->drawRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), buttonRadius - 3, buttonRadius - 3);
      // The view paints its rows with one painter, so the antialiasing and the brush must not
      // carry over to the label or the next row.
      p->restore();
    }
    p->setPen(hot ? option.palette.highlightedText().color() : option.palette.text().color());
    p->setFont(option.font);
    const QRectF label = QRectF(option.rect).adjusted(buttonPadding, 0, -buttonPadding, 0);
    p->drawText(
        label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        QFontMetricsF(option.font).elidedText(index.data().toString(), Qt::ElideRight, label.width()));
  }
};

// True only when each value parses as a whole 64-bit integer; an empty string or "10 MB" makes it
// false.
bool allNumbers(const QStringList& values) {
  for (const QString& v : values) {
    bool ok = false;
    v.toLongLong(&ok);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

SelectList::SelectList(QStringList options, Label label, QWidget* parent)
    : QComboBox(parent), m_options(std::move(options)), m_label(std::move(label)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(look::font(look::Text{}));
  setAttribute(Qt::WA_Hover);
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setItemDelegate(new SelectRow(this));
  for (const QString& option : m_options) addItem(m_label(option), option);
  // The toolkit also sends activated when the user picks the entry that is already current, so
  // chosen can repeat the same value.
  connect(this, &QComboBox::activated, this, [this](int index) { emit chosen(itemData(index).toString()); });
  // minimumSizeHint follows the current label, so the layout has to ask again after each change of
  // selection.
  connect(this, &QComboBox::currentIndexChanged, this, [this] { updateGeometry(); });
}

// Looks the value up among the item data, not the labels. An entry added here stays in the list,
// so setting the same value again finds it instead of adding a second one.
void SelectList::setValue(const QString& value) {
  int index = findData(value);
  if (index < 0) {
    // Numbers go where they belong among the options; anything else at the end.
    index = count();
    // With the options 10, 20 and 50, the value 30 stops at 50 and is inserted at index 2; 100
    // finds nothing larger and keeps the index count(), the end.
    if (allNumbers(m_options + QStringList{value})) {
      for (int i = 0; i < count(); ++i)
        if (itemData(i).toString().toLongLong() > value.toLongLong()) {
          index = i;
          break;
        }
    }
    insertItem(index, m_label(value), value);
  }
  setCurrentIndex(index);
}

QString SelectList::value() const {
  return currentData().toString();
}

void SelectList::relabel() {
  // Only the texts change; the data and the selection stay, so value() is the same before and
  // after.
  for (int i = 0; i < count(); ++i) setItemText(i, m_label(itemData(i).toString()));
  updateGeometry();
}

void SelectList::setColors(const look::ControlColors& colors) {
  m_colors = colors;
  QPalette pal = palette();
  pal.setColor(QPalette::Base, colors.field);
  pal.setColor(QPalette::Window, colors.field);
  pal.setColor(QPalette::Text, colors.text);
  pal.setColor(QPalette::WindowText, colors.text);
  pal.setColor(QPalette::ButtonText, colors.text);
  pal.setColor(QPalette::Highlight, colors.primary);
  pal.setColor(QPalette::HighlightedText, colors.onPrimary);
  setPalette(pal);
  // SelectRow takes its colours from the option's palette, which comes from the view, so the view
  // needs the new palette as well as the box.
  if (view()) view()->setPalette(pal);
  update();
}

QSize SelectList::sizeHint() const {
  const QFontMetricsF fm(font());
  qreal widest = 0;
  // Measured over every entry rather than the current one, so the preferred width does not jump
  // when another option is chosen.
  for (int i = 0; i < count(); ++i) widest = std::max(widest, fm.horizontalAdvance(itemText(i)));
  return ceilSize(widest + 2 * buttonPadding + selectChevronGap + selectChevron + 2 * ringMargin,
                  selectHeight + 2 * ringMargin);
}

QSize SelectList::minimumSizeHint() const {
  // Never so narrow that the chosen option is cut short.
  const QFontMetricsF fm(font());
  return ceilSize(fm.horizontalAdvance(currentText()) + 2 * buttonPadding + selectChevronGap + selectChevron +
                      2 * ringMargin,
                  selectHeight + 2 * ringMargin);
}

void SelectList::showPopup() {
  // The pop-up has to be open first: the row's position and the frame width measured below exist
  // only once the toolkit has laid it out.
  QComboBox::showPopup();
  QWidget* popup = view()->window();
  // If the view has no window of its own, the geometry set below would move the whole window the
  // box sits in.
  if (popup == window()) return;
  // The toolkit lays the chosen row over the whole box, ring margin included: move the
  // row onto the plate, at least as wide as the plate (wider for a longer option), and
  // keep it on the screen.
  const QRect plate =
      QRect(mapToGlobal(QPoint(int(ringMargin), int(ringMargin))), size() - QSize(2, 2) * int(ringMargin));
  const QRect row = view()->visualRect(view()->currentIndex());
  const QPoint rowAt = view()->viewport()->mapToGlobal(row.topLeft());
  // What the pop-up has beyond its rows, such as borders; added back so that the rows themselves
  // reach the plate's width.
  const int frame = popup->width() - view()->viewport()->width();
  QRect placed = popup->geometry();
  placed.setWidth(std::max(plate.width(), view()->sizeHintForColumn(0)) + frame);
  // Shifts the pop-up by the distance from the chosen row to the plate: a row at y 260 over a
  // plate at y 200 moves it up by 60.
  placed.translate(plate.topLeft() - rowAt);
  if (const QScreen* screen = this->screen()) {
    // QRect's right() is left + width - 1, hence the + 1: on a screen from 0 to 1919, a pop-up 400
    // wide may start at 1520 at most. If it is larger than the screen that limit falls below the
    // near edge; std::max then raises it to that edge, because std::clamp needs its lower bound
    // not to exceed the upper, and the pop-up starts at the left or top.
    const QRect room = screen->availableGeometry();
    placed.moveLeft(
        std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() + 1 - placed.width())));
    placed.moveTop(
        std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() + 1 - placed.height())));
  }
  popup->setGeometry(placed);
}

void SelectList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(disabledOpacity);
  // The ring margin around the plate is kept free for the focus ring, which is why the size hints
  // add it on both sides.
  const QRectF plate = QRectF(rect()).adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
  if (hasFocus()) drawFocusRing(p, plate, buttonRadius, m_colors.ring);
  p.setPen(QPen(m_colors.fieldBorder, 1));
  p.setBrush(underMouse() ? m_colors.plateHover : m_colors.field);
  // Half a pixel inwards puts the one-pixel border on pixel centres, so its straight edges stay
  // sharp.
  p.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), buttonRadius, buttonRadius);

  // The right side gives up the chevron, its gap and the padding, the same amounts the size hints
  // count.
  const QRectF label =
      plate.adjusted(buttonPadding, 0, -(buttonPadding + selectChevronGap + selectChevron), 0);
  const QFontMetricsF fm(font());
  p.setPen(m_colors.text);
  p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             fm.elidedText(currentText(), Qt::ElideRight, label.width()));

  const QPointF c(plate.right() - buttonPadding - selectChevron / 2, plate.center().y());
  QPainterPath chevron;
  // A chevron 8 wide runs from (-4, -2) down to (0, 2) and up to (4, -2) around c, so its right
  // end stops at the plate's padding.
  chevron.moveTo(c + QPointF(-selectChevron / 2, -selectChevron / 4));
  chevron.lineTo(c + QPointF(0, selectChevron / 4));
  chevron.lineTo(c + QPointF(selectChevron / 2, -selectChevron / 4));
  p.setPen(QPen(m_colors.muted, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(chevron);
}
