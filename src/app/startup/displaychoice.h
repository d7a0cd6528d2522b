#pragma once
// Which window system the toolkit starts on. In a Wayland session the program stays an X
// client through XWayland: the X capture, key grab, paste and the panel's docked place all
// work there, while the toolkit's own Wayland platform sees no other application's copy
// and lets the compositor tile the panel. The Wayland side of the seam adds what XWayland
// cannot see.

#include <QByteArray>
#include <QString>

struct DisplayChoice {
  QByteArray platform;  // the QT_QPA_PLATFORM to set; empty leaves the environment alone
  QString note;         // the one log line about it; empty outside Wayland sessions
};

// From the session's variables as they are before the toolkit starts.
DisplayChoice chooseDisplay(const QByteArray& waylandDisplay, const QByteArray& x11Display,
                            const QByteArray& sessionType, const QByteArray& userPlatform,
                            bool userPlatformSet);

// Reads the environment, sets the platform and logs the note; before the toolkit starts.
void applyDisplayChoice();
