/*
 * A password-mode QLineEdit whose frame is painted here, with the base class drawing the dots and
 * cursor over it. Return leads to enter(), which ignores an empty field and otherwise clears it
 * before emitting what was typed.
 */
#include "ui/prefs/passphrasefield.h"

#include "ui/kit/look.h"

#include <QPainter>

using namespace look::controls;

PassphraseField::PassphraseField(QWidget* parent) : QLineEdit(parent) {
  setEchoMode(QLineEdit::Password);
  setFrame(false);
  setFont(look::font(look::Text{}));
  setAttribute(Qt::WA_MacShowFocusRect, false);
  // Nothing typed here goes to the input method's history or suggestions.
  setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  const int pad = ringMargin + int(recorderPadding);
  setTextMargins(pad, 0, pad, 0);
  setColors(m_colors);
  connect(this, &QLineEdit::returnPressed, this, &PassphraseField::enter);
}

void PassphraseField::setColors(const look::ControlColors& colors) {
  m_colors = colors;
  QPalette pal = palette();
  // An opaque base colour would let the line edit's own painting cover the frame drawn before it.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, colors.text);
  pal.setColor(QPalette::PlaceholderText, colors.muted);
  pal.setColor(QPalette::Highlight, colors.ring);
  setPalette(pal);
  update();
}

void PassphraseField::enter() {
  QString typed = text();
  if (typed.isEmpty()) return;
  clear();
  emit entered(typed);
  // Overwritten only after emit returns, because directly connected slots read this very string
  // through their reference.
  typed.fill(u'\0');
}

QSize PassphraseField::sizeHint() const {
  return ceilSize(fieldMinWidth + 2 * ringMargin, recorderHeight + 2 * ringMargin);
}

QSize PassphraseField::minimumSizeHint() const {
  return sizeHint();
}

void PassphraseField::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(disabledOpacity);
    drawField(p, rect(), m_colors, hasFocus(), m_colors.fieldBorder);
  }
  QLineEdit::paintEvent(event);
}
