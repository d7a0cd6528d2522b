#pragma once
// Light or dark, following the system while the program runs, as one bindable value.
// Linux: the desktop's appearance setting through the settings portal, with its change
// signal. Windows: the "AppsUseLightTheme" value and its change message. Where the
// toolkit knows the colour scheme itself (Qt 6.5 and later) that comes first; where
// nothing answers, the lightness of the platform palette decides.
//
// The toolkit's own surfaces (the tray menu, a card's context menu, tooltips, the clear
// dialog, the update window) follow too: when the appearance is dark but the platform's
// palette is light (a desktop set to dark without a matching toolkit theme), the
// application gets the look's dark palette, and the platform's comes back once the two
// agree. Only where the style draws from the palette (Fusion): a native style would mix
// it with its own light drawing.

#include <QObject>
#include <QPalette>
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

  // Whether the toolkit's surfaces now have the look's dark palette.
  bool toolkitRestyled() const { return m_restyled; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void startPlatform();  // per platform: appearance_unix.cpp, appearance_windows.cpp
  void update();
  void restyleToolkit();

  std::optional<bool> m_platform;
  std::optional<bool> m_toolkit;
  QObject* m_platformWatcher = nullptr;
  // The palettes the platform gave, before any of ours.
  QPalette m_platformPalette;
  QPalette m_platformTips;
  bool m_restyled = false;
  bool m_settingPalette = false;
};
