#pragma once
// The top bar: the search field, the count label, the keyboard hints (strip layout only)
// and the settings button. The count and the hints are painted by the bar itself.

#include "ui/kit/hoverbutton.h"

#include <QIcon>
#include <QLineEdit>
#include <QProperty>
#include <QPropertyNotifier>
#include <QWidget>
#include <vector>

class stripView;

// The search field: a line edit bound to the view's query, with a magnifier, a clear
// button while it has text, and the search field's key table before its own editing.
class SearchField : public QLineEdit {
  Q_OBJECT
public:
  SearchField(stripView& view, QWidget* parent);
  bool composing() const { return m_composing; }
  void applyColors();

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void showClear();

  stripView& m_view;
  QAction* m_clear = nullptr;
  QIcon m_clearIcon;  // in the current appearance
  bool m_composing = false;
};

// A 32 × 32 button drawing the settings icon in the muted text colour (text colour and a
// plate on hover); Ctrl+"," does the same from anywhere in the panel.
class SettingsButton : public HoverButton {
  Q_OBJECT
public:
  SettingsButton(const stripView& view, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  const stripView& m_view;
};

class TopBar : public QWidget {
  Q_OBJECT
public:
  TopBar(stripView& view, QWidget* parent);

  SearchField* searchField() const { return m_search; }
  SettingsButton* settingsButton() const { return m_settings; }
  // The count label's text as shown now.
  QString countText() const { return m_count; }
  // The strip layout's hints, as key and label pairs.
  QList<QPair<QString, QString>> hints() const;
  // The strip layout's free stretch of the bar, between the count and the hints, where
  // the note after a deletion goes; empty in the sidebar.
  QRect freeArea() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void relayout();
  void relabel();
  // How wide the hints are, packed to the end of their stretch.
  qreal hintsWidth() const;

  stripView& m_view;
  SearchField* m_search = nullptr;
  SettingsButton* m_settings = nullptr;
  QProperty<QString> m_countText;
  QString m_count;
  QRectF m_countRect;
  QRectF m_hintsRect;
  std::vector<QPropertyNotifier> m_watches;
};
