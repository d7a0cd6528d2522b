/*
 * Settles light or dark from up to three answers and swaps the application's palette to match.
 * Each source stores its answer and calls update(), which sets dark and then lets restyleToolkit()
 * act on it. The constructor records the platform's palettes before any of ours can replace them,
 * and the destructor puts them back if needed. Setting a palette raises a change event too, so
 * m_settingPalette marks those events as our own.
 */
#include "ui/kit/appearance.h"

#include "ui/kit/look.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleHints>
#include <QToolTip>

namespace {

bool isDark(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool styleDrawsFromPalette() {
  const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QApplication::style() &&
         QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

}  // namespace

Appearance::Appearance(QObject* parent)
    : QObject(parent), m_platformPalette(QGuiApplication::palette()), m_platformTips(QToolTip::palette()) {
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
      default:
        // An unknown scheme drops the earlier answer, so the platform's preference or palette
        // decides again.
        m_toolkit.reset();
    }
    update();
  };
  connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, fromToolkit);
  // The signal reports later changes only, so the present scheme is fetched once here.
  fromToolkit();
#endif
  startPlatform();
  update();
}

Appearance::~Appearance() {
  if (!m_restyled) return;
  m_settingPalette = true;
  QGuiApplication::setPalette(m_platformPalette);
  QToolTip::setPalette(m_platformTips);
}

void Appearance::setPlatformPreference(std::optional<bool> isDark) {
  m_platform = isDark;
  update();
}

void Appearance::update() {
  if (m_toolkit) {
    dark = *m_toolkit;
  } else if (m_platform) {
    dark = *m_platform;
  } else {
    dark = isDark(m_platformPalette);  // ours would only say what we made it
  }
  restyleToolkit();
}

void Appearance::restyleToolkit() {
  const bool restyle = dark && !isDark(m_platformPalette) && styleDrawsFromPalette();
  if (restyle == m_restyled) return;
  m_restyled = restyle;
  m_settingPalette = true;
  const QPalette palette = restyle ? look::darkToolkitPalette() : m_platformPalette;
  QGuiApplication::setPalette(palette);
  QToolTip::setPalette(restyle ? palette : m_platformTips);
  m_settingPalette = false;
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_settingPalette) {
    // While ours is installed, palette() returns it; recording that would make the dark palette
    // pass for the platform's, and the light one could not be restored.
    if (!m_restyled) m_platformPalette = QGuiApplication::palette();
    update();
  }
  return false;
}
