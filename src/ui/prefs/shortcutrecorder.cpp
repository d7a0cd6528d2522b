/*
 * Records a key combination as a small state machine over m_recording and m_held. A click, a key
 * or the accessible press action calls startRecording; from then on key presses and releases
 * update the held modifiers until a key that can be recorded, a cancel or a clear goes through
 * end, the one place where a recording stops. keys and valueText read the same state, so the
 * painted caps, the size hint and what assistive tools read stay in step. The control needs the
 * focus to receive keys, and losing it ends the recording.
 */
#include "ui/prefs/shortcutrecorder.h"

#include "ui/keys.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/keycap.h"
#include "ui/prefs/recordedkey.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

using namespace look::controls;

namespace {

// Shown after the held modifiers while waiting for the key.
const QString kWaiting = QStringLiteral("…");

// As the key caps show them, in the interface's language.
QStringList shownModifiers(unsigned bits) {
  QStringList names = modifierNames(bits);
  for (QString& name : names) name = keys::keyLabel(name);
  return names;
}

// The modifier a key is, or 0. Platforms differ on whether a modifier's own press and
// release events already count it among the event's modifiers, so it is added or
// removed explicitly.
unsigned modifierOf(int key) {
  switch (key) {
    case Qt::Key_Control:
      return Shortcut::Ctrl;
    case Qt::Key_Alt:
      return Shortcut::Alt;
    case Qt::Key_Shift:
      return Shortcut::Shift;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      return Shortcut::Super;
    default:
      return 0;
  }
}

bool isModifierKey(int key) {
  // AltGr and Hyper have no Shortcut bit, so modifierOf gives 0 for them; listing them here makes
  // them count as held keys instead of being tried as the key of the combination.
  return modifierOf(key) || key == Qt::Key_AltGr || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

QFont keyFont() {
  return look::font(recorderKeyCapStyle);
}

// A cap as wide as its text and padding, not rounded to whole pixels as the panel's are.
qreal capWidth(const QFontMetricsF& fm, const QString& key) {
  return fm.horizontalAdvance(key) + recorderKeyCapBox.padding.left() + recorderKeyCapBox.padding.right();
}

// The recorder as assistive tools see it. It stores nothing and asks the widget each time: the
// value is valueText, and the pressed state means that a recording is running.
class RecorderAccessible : public QAccessibleWidget {
public:
  explicit RecorderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::HotkeyField) {}

  // The cast holds because controlFactory creates this interface only for the class name
  // ShortcutRecorder.
  ShortcutRecorder* recorder() const { return static_cast<ShortcutRecorder*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return recorder()->valueText();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.pressed = recorder()->isRecording();
    return s;
  }
  QStringList actionNames() const override {
    // The press action is put ahead of the inherited ones and is handled in doAction below.
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      // Focus comes before recording, as with a mouse click, since the keys go to the focused
      // widget. Unlike a click, pressing again during a recording does not cancel it, because
      // startRecording then returns at once.
      recorder()->setFocus(Qt::OtherFocusReason);
      recorder()->startRecording();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

QAccessibleInterface* controlFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("ShortcutRecorder") && object && object->isWidgetType())
    return new RecorderAccessible(static_cast<QWidget*>(object));
  // Null tells the toolkit that this factory does not handle the object, so it goes on looking
  // elsewhere.
  return nullptr;
}

}  // namespace

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QWidget(parent) {
  installAccessibleFactory(controlFactory);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Without an input method, keys arrive as plain key events instead of being taken up for
  // composing text.
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

// Stores and announces a combination without emitting edited. An equal value returns early, so
// assistive tools hear only of real changes.
void ShortcutRecorder::setValue(const Shortcut& value) {
  if (value == m_value) return;
  m_value = value;
  updateGeometry();
  update();
  QAccessibleValueChangeEvent event(this, valueText());
  QAccessible::updateAccessibility(&event);
}

// During a recording this is the held modifiers and the waiting sign: with only Ctrl held, Ctrl's
// label, a plus and "…"; with nothing held, just "…". An empty combination gives an empty string.
QString ShortcutRecorder::valueText() const {
  if (m_recording) return (shownModifiers(m_held) << kWaiting).join(u'+');
  return m_value.key.isEmpty() ? QString() : keys::shortcutLabel(m_value.normalForm());
}

void ShortcutRecorder::setColors(const look::ControlColors& colors) {
  m_colors = colors;
  update();
}

void ShortcutRecorder::startRecording() {
  if (m_recording) return;
  m_recording = true;
  // Modifiers already down at this moment are not shown until the next modifier event, but they
  // still count in the recorded combination, which is read from the key event itself.
  m_held = 0;
  update();
  QAccessible::State changed;
  // The event names the states that changed, not their new values, so end sets the same flag when
  // pressed goes off.
  changed.pressed = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
  emit recordingChanged(true);
}

void ShortcutRecorder::cancelRecording() {
  if (m_recording) end(std::nullopt);
}

// None means cancelled and leaves m_value alone, an empty Shortcut clears it, and anything else
// replaces it. edited is emitted even when the recorded combination equals the old one.
void ShortcutRecorder::end(const std::optional<Shortcut>& recorded) {
  // Must be reset before setValue, whose accessibility event carries valueText; during a recording
  // that would be the held modifiers instead of the new combination.
  m_recording = false;
  m_held = 0;
  update();
  // The edit first, so whoever hears of the end of the recording finds the new value.
  if (recorded) {
    setValue(*recorded);
    emit edited(*recorded);
  }
  QAccessible::State changed;
  changed.pressed = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
  emit recordingChanged(false);
}

void ShortcutRecorder::setHeld(unsigned modifiers) {
  if (modifiers == m_held) return;
  // Only a repaint follows, no updateGeometry, so the layout is not asked for a new size with each
  // modifier pressed.
  m_held = modifiers;
  update();
}

bool ShortcutRecorder::event(QEvent* event) {
  // While recording every combination is ours, including the window's own shortcuts.
  if (event->type() == QEvent::ShortcutOverride && m_recording) {
    // Accepting the override makes the toolkit deliver the combination as a normal key press,
    // which keyPressEvent can record, instead of firing a matching shortcut.
    event->accept();
    return true;
  }
  // A Tab without Ctrl or Alt is used by QWidget::event to move the focus and so normally ends a
  // recording through focusOutEvent.
  return QWidget::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (!m_recording) {
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Repeats of a held key are swallowed without starting, so keeping Enter down cannot begin a
      // recording by itself.
      if (!event->isAutoRepeat()) startRecording();
      return;
    }
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  const unsigned held = shortcutModifiers(event->modifiers());
  // Escape and Backspace have their special meaning only without modifiers: Ctrl+Backspace is
  // recorded like any other combination.
  if (held == 0 && key == Qt::Key_Escape) {
    end(std::nullopt);
  } else if (held == 0 && key == Qt::Key_Backspace) {
    end(Shortcut{});
  } else if (isModifierKey(key)) {
    // Pressing Ctrl may report no modifiers or Ctrl already; adding the key's own bit gives Ctrl
    // in both cases. A key that matches no branch is ignored and the recording goes on.
    setHeld(held | modifierOf(key));
  } else if (const std::optional<Shortcut> recorded = recordedKey(key, event->modifiers())) {
    end(*recorded);
  }
}

void ShortcutRecorder::keyReleaseEvent(QKeyEvent* event) {
  if (!m_recording) {
    QWidget::keyReleaseEvent(event);
    return;
  }
  event->accept();
  // The reverse of the press: the released key's bit is removed even if the event still reports
  // it.
  setHeld(shortcutModifiers(event->modifiers()) & ~modifierOf(event->key()));
}

void ShortcutRecorder::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  // A second click cancels, leaving the combination as it was.
  if (m_recording)
    end(std::nullopt);
  else
    startRecording();
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
  cancelRecording();
  QWidget::focusOutEvent(event);
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
  // startRecording does not take the focus itself, so a recorder hidden without having it would
  // get no focusOutEvent and would still be recording when shown again.
  cancelRecording();
  QWidget::hideEvent(event);
}

QStringList ShortcutRecorder::keys() const {
  if (m_recording) return shownModifiers(m_held);
  if (m_value.key.isEmpty()) return {};
  return shownModifiers(m_value.modifiers) << keys::keyLabel(m_value.key);
}

QSize ShortcutRecorder::sizeHint() const {
  const QFontMetricsF fm(keyFont());
  qreal width = 2 * recorderPadding;
  for (const QString& k : keys()) width += capWidth(fm, k) + recorderKeyCapBox.gap;
  width = std::max(width, recorderMinWidth);
  return ceilSize(width + 2 * ringMargin, recorderHeight + 2 * ringMargin);
}

// Does not depend on the combination, because paintEvent falls back to shortened text when the
// caps do not fit.
QSize ShortcutRecorder::minimumSizeHint() const {
  return ceilSize(recorderMinWidth + 2 * ringMargin, recorderHeight + 2 * ringMargin);
}

void ShortcutRecorder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(disabledOpacity);
  const QRectF field =
      drawField(p, rect(), m_colors, hasFocus(), m_recording ? m_colors.ring : m_colors.fieldBorder);

  const QFont font = keyFont();
  const QFontMetricsF fm(font);
  p.setFont(font);
  const qreal capHeight = fm.height() + recorderKeyCapBox.padding.top() + recorderKeyCapBox.padding.bottom();
  qreal x = field.left() + recorderPadding;
  const qreal top = field.center().y() - capHeight / 2;
  const QStringList parts = keys();
  qreal needed = 0;
  for (const QString& k : parts) needed += capWidth(fm, k) + recorderKeyCapBox.gap;
  // The waiting sign's width is set aside first. The last cap's gap is not needed, so three caps
  // of 30 with gaps of 4 add up to 102 but need only 98.
  const qreal room = field.right() - recorderPadding - x - (m_recording ? fm.horizontalAdvance(kWaiting) : 0);
  if (needed - recorderKeyCapBox.gap > room) {
    // Too narrow for key caps: the combination as text, cut short.
    p.setPen(m_colors.text);
    const QRectF line(x, field.top(), field.right() - recorderPadding - x, field.height());
    p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fm.elidedText(valueText(), Qt::ElideRight, line.width()));
    return;
  }
  for (const QString& k : parts) {
    const QRectF cap(x, top, capWidth(fm, k), capHeight);
    drawKeyCap(p, cap, k, m_colors.keyCap, m_colors.text, recorderKeyCapStyle, recorderKeyCapBox);
    x = cap.right() + recorderKeyCapBox.gap;
  }
  if (m_recording) {
    p.setPen(m_colors.muted);
    p.drawText(QRectF(x, field.top(), field.right() - x, field.height()), Qt::AlignVCenter | Qt::AlignLeft,
               kWaiting);
  }
}
