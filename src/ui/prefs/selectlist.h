#pragma once
// A select list over a fixed list of text values, each shown through a label function.
// A current value that is not one of the options (a limit set by hand in the file) is
// shown as one more entry instead of as a wrong option. Painted as a plate with the
// label and a chevron; its pop-up is the toolkit's, with rows as tall as the plate and
// labelled where the plate is, opened over the plate so the chosen label stays put.

#include "ui/kit/lookcontrols.h"

#include <QComboBox>
#include <QStringList>
#include <functional>

class SelectList : public QComboBox {
  Q_OBJECT
public:
  using Label = std::function<QString(const QString&)>;
  SelectList(QStringList options, Label label, QWidget* parent = nullptr);

  // Shows value, adding it as an extra entry when it is not an option.
  void setValue(const QString& value);
  QString value() const;
  // The labels again, in the current language.
  void relabel();

  void setColors(const look::ControlColors& colors);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void showPopup() override;

signals:
  // The user chose value (not emitted by setValue).
  void chosen(const QString& value);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  const QStringList m_options;
  Label m_label;
  look::ControlColors m_colors;
};
