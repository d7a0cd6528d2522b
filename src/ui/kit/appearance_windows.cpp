// The apps' appearance on Windows: "AppsUseLightTheme" under the user's Personalize key
// (0 dark, 1 light), read again when the system broadcasts the "ImmersiveColorSet"
// setting change.

#include "ui/kit/appearance.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSettings>

#include <windows.h>

namespace {

std::optional<bool> readRegistry() {
  const QSettings key(
      QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
      QSettings::NativeFormat);
  const QVariant value = key.value(QStringLiteral("AppsUseLightTheme"));
  // Without the value there is no preference, which leaves the decision to the palette.
  if (!value.isValid()) return std::nullopt;
  return value.toInt() == 0;
}

// Owned by the Appearance through the QObject parent, so the filter is removed when that object's
// children are deleted.
class ThemeMessages : public QObject, public QAbstractNativeEventFilter {
public:
  explicit ThemeMessages(Appearance* appearance) : QObject(appearance), m_appearance(appearance) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~ThemeMessages() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    // The lParam of this message may be null, so it is tested before being read as a string;
    // lstrcmpW gives 0 for equal texts.
    if (msg->message == WM_SETTINGCHANGE && msg->lParam &&
        lstrcmpW(reinterpret_cast<LPCWSTR>(msg->lParam), L"ImmersiveColorSet") == 0) {
      m_appearance->setPlatformPreference(readRegistry());
    }
    // False even after a match, so the message still reaches Qt and other filters.
    return false;
  }

private:
  Appearance* m_appearance;
};

}  // namespace

void Appearance::startPlatform() {
  m_platformWatcher = new ThemeMessages(this);
  // The broadcast only announces changes, so the current value is read once at start.
  setPlatformPreference(readRegistry());
}
