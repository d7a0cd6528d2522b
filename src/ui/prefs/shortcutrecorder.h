#pragma once
// The shortcut recorder: shows a key combination as key caps and, once a recording has
// started (a click, or Space or Enter while it has the focus), captures the modifiers
// held and one key. Escape cancels a recording and Backspace clears the combination;
// leaving the control cancels too. Assistive tools see a hot-key field whose value is
// the combination.

#include "core/shortcut.h"
#include "ui/kit/lookcontrols.h"

#include <QWidget>
#include <optional>

class ShortcutRecorder : public QWidget {
  Q_OBJECT
public:
  explicit ShortcutRecorder(QWidget* parent = nullptr);

  // The combination shown; setValue does not report an edit.
  Shortcut value() const { return m_value; }
  void setValue(const Shortcut& value);
  bool isRecording() const { return m_recording; }
  // What assistive tools read as the control's value.
  QString valueText() const;

  void setColors(const look::ControlColors& colors);

  void startRecording();
  // Ends a recording without changing the combination.
  void cancelRecording();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  void recordingChanged(bool started);
  // The user recorded a combination, or cleared it (the empty combination); emitted
  // before the recording's end is reported.
  void edited(const Shortcut& value);

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  // Ends a recording, with the combination recorded (or cleared), or none when cancelled.
  void end(const std::optional<Shortcut>& recorded);
  void setHeld(unsigned modifiers);
  QStringList keys() const;

  Shortcut m_value;
  bool m_recording = false;
  unsigned m_held = 0;  // modifiers held during a recording
  look::ControlColors m_colors;
};
