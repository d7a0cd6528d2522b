#pragma once
// A one-line field for a passphrase, drawn like the shortcut recorder's field: what is
// typed shows as dots, and Enter hands it over (entered) and empties the field, so it is
// never shown back.

#include "ui/kit/lookcontrols.h"

#include <QLineEdit>

class PassphraseField : public QLineEdit {
  Q_OBJECT
public:
  explicit PassphraseField(QWidget* parent = nullptr);

  void setColors(const look::ControlColors& colors);
  // Hands over what is typed (when anything is) and empties the field.
  void enter();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  void entered(const QString& passphrase);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  look::ControlColors m_colors = look::controlColors(false);
};
