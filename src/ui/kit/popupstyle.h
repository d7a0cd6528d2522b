#pragma once
// Pop-ups and context menus in the look: the card surface, the look's corner radius, the
// accent behind the row under the pointer or the keys, in the current appearance. It
// watches the application for menus and list pop-ups as they are polished and shown, so
// every one of them, made anywhere, follows.

#include <QObject>
#include <QString>
#include <functional>

class PopupStyle : public QObject {
public:
  // dark: the current appearance.
  PopupStyle(std::function<bool()> dark, QObject* parent);

  // Whether a pop-up's corners can be rounded through its alpha channel (a compositor
  // runs, or the platform always composes); else they stay square, never black.
  static void setRounded(bool rounded);
  static bool rounded();

  // The style sheet of a menu in that appearance, with rounded corners or square ones.
  static QString menuSheet(bool dark, bool rounded);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<bool()> m_dark;
};
