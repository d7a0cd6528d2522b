#pragma once
// The page's buttons and links, painted in the look's colours: a plain or primary button
// (the footer), a link (a clickable accent text) and a one-line text that ends in "…"
// when it does not fit. Buttons and links take the focus, show a ring while they have
// it and are pressed with Space (and Enter).

#include "ui/kit/lookcontrols.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QWidget>

class PageButton : public QAbstractButton {
  Q_OBJECT
public:
  enum class Kind { Plain, Primary };
  explicit PageButton(Kind kind, QWidget* parent = nullptr);

  void setColors(const look::ControlColors& colors);
  // A label colour other than the kind's (the clear button's danger colour).
  void setTextColor(const QColor& color);

  QSize sizeHint() const override;
  // With the least padding and the least font: a row short of room narrows a button
  // whose size policy lets it.
  QSize minimumSizeHint() const override;

  // The label as drawn at the current width: its font, its padding and its text ("…" only
  // when even the least font does not fit).
  struct Label {
    QFont font;
    qreal padding = 0;
    QString text;
  };
  Label label() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

private:
  Kind m_kind;
  look::ControlColors m_colors;
  QColor m_textColor;
};

class LinkButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit LinkButton(QWidget* parent = nullptr);

  void setColor(const QColor& color, const QColor& ring);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

private:
  QColor m_color;
  QColor m_ring;
};

class ElidedText : public QWidget {
  Q_OBJECT
public:
  explicit ElidedText(QWidget* parent = nullptr);

  QString text() const { return m_text; }
  void setText(const QString& text);
  void setColor(const QColor& color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString m_text;
  QColor m_color;
};

// Links are links to assistive tools, not buttons, and each settings card a group (for
// installAccessibleFactory).
QAccessibleInterface* pageAccessible(const QString& className, QObject* object);
