/*
 * Keeps one bindable dark flag by asking three sources in order: the toolkit, the platform
 * setting, then the palette. Each source's change handler stores its answer and calls update(),
 * which decides again from the start.
 */
#include "ui/appearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

Appearance::Appearance(QObject* parent) : QObject(parent) {
  qApp->installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  const auto fromToolkit = [this] {
    switch (QGuiApplication::styleHints()->colorScheme()) {
      case Qt::ColorScheme::Dark:
        m_toolkit = true;
        break;
      case Qt::ColorScheme::Light:
        m_toolkit = false;
        break;
      // An unknown scheme empties the answer, so update() moves on to the platform setting.
      default:
        m_toolkit.reset();
    }
    update();
  };
  connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, fromToolkit);
  fromToolkit();
#endif
  startPlatform();
  update();
}

Appearance::~Appearance() = default;

void Appearance::setPlatformPreference(std::optional<bool> isDark) {
  m_platform = isDark;
  update();
}

bool Appearance::paletteIsDark() const {
  const QPalette palette = QGuiApplication::palette();
  // Equal lightness counts as light.
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void Appearance::update() {
  if (m_toolkit) {
    dark = *m_toolkit;
  } else if (m_platform) {
    dark = *m_platform;
  } else {
    dark = paletteIsDark();
  }
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) update();
  // Returning false lets the application handle the event too.
  return false;
}
