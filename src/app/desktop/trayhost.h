#pragma once
// Whether the desktop offers a tray now, and a call once it does (trayhost_*.cpp).

#include <QObject>
#include <functional>

bool trayHostPresent();

// Calls ready once, on the UI thread, when a tray appears; never once context has gone.
void whenTrayHostAppears(QObject* context, std::function<void()> ready);
