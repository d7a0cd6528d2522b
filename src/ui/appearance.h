#pragma once
// Light or dark, following the system while the program runs, as one bindable value.
// Linux: the desktop's appearance setting through the settings portal, with its change
// signal. Windows: the "AppsUseLightTheme" value and its change message. Where the
// toolkit knows the colour scheme itself (Qt 6.5 and later) that comes first; where
// nothing answers, the lightness of the platform palette decides.

#include <QObject>
#include <QProperty>
#include <optional>

class Appearance : public QObject {
  Q_OBJECT
public:
  explicit Appearance(QObject* parent = nullptr);
  ~Appearance() override;

  QProperty<bool> dark{false};

  // What the platform's own setting says: dark, light, or no preference (the palette
  // decides). Called by the platform file, on the UI thread.
  void setPlatformPreference(std::optional<bool> isDark);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void startPlatform();  // per platform: appearance_unix.cpp, appearance_windows.cpp
  void update();
  bool paletteIsDark() const;

  std::optional<bool> m_platform;
  std::optional<bool> m_toolkit;
  QObject* m_platformWatcher = nullptr;
};
