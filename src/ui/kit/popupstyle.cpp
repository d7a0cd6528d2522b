#include "ui/kit/popupstyle.h"

#include "ui/kit/look.h"
#include "ui/kit/lookcontrols.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace {

bool g_rounded = false;

// The list pop-up of a select list is the toolkit's private container around the view.
bool isListPopup(const QObject* o) {
  return o->inherits("QComboBoxPrivateContainer");
}

QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace

PopupStyle::PopupStyle(std::function<bool()> dark, QObject* parent) : QObject(parent), m_dark(std::move(dark)) {
  qApp->installEventFilter(this);
}

void PopupStyle::setRounded(bool rounded) {
  g_rounded = rounded;
}

bool PopupStyle::rounded() {
  return g_rounded;
}

QString PopupStyle::menuSheet(bool dark, bool rounded) {
  const look::Colors& c = look::colors(dark);
  const int radius = rounded ? int(look::controls::buttonRadius) : 0;
  return QStringLiteral(
             "QMenu { background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: 4px; }"
             "QMenu::item { padding: 6px 16px; border-radius: %5px; background-color: transparent; }"
             "QMenu::item:selected { background-color: %6; color: %7; }"
             "QMenu::item:disabled { color: %8; }"
             "QMenu::separator { height: 1px; background-color: %3; margin: 4px 8px; }")
      .arg(rgba(c.cardSurface), rgba(c.text), rgba(c.fieldBorder))
      .arg(radius)
      .arg(std::max(radius - 2, 0))
      .arg(rgba(c.accent), rgba(look::headerText), rgba(c.mutedText));
}

bool PopupStyle::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Polish && type != QEvent::Show) return false;
  auto* menu = qobject_cast<QMenu*>(watched);
  const bool list = !menu && isListPopup(watched);
  if (!menu && !list) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // Alpha for the corners must be asked for before the window exists.
  if (type == QEvent::Polish && g_rounded && !widget->testAttribute(Qt::WA_TranslucentBackground))
    widget->setAttribute(Qt::WA_TranslucentBackground);
  const bool dark = m_dark && m_dark();
  // Polished before rounding was known (a menu made early), a pop-up stays square: its
  // corners would show an opaque background.
  const bool round = g_rounded && widget->testAttribute(Qt::WA_TranslucentBackground);
  if (menu) {
    const QString sheet = menuSheet(dark, round);
    if (menu->styleSheet() != sheet) menu->setStyleSheet(sheet);
  } else {
    const look::Colors& c = look::colors(dark);
    const int radius = round ? int(look::controls::buttonRadius) : 0;
    // The list inside draws no plate of its own, so the container's rounded one shows.
    const QString sheet = QStringLiteral("QComboBoxPrivateContainer { background-color: %1; border: 1px solid %2;"
                                         " border-radius: %3px; }"
                                         "QListView { background-color: transparent; border: none; padding: 3px; }")
                              .arg(rgba(c.cardSurface), rgba(c.fieldBorder))
                              .arg(radius);
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
  }
  return false;
}
