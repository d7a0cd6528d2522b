/*
 * Chooses the Qt platform from the session's environment. chooseDisplay works on its arguments
 * alone, while applyDisplayChoice reads the variables, sets the result and logs the note; it has
 * to run before the QGuiApplication is constructed, which is when Qt reads QT_QPA_PLATFORM.
 */
#include "app/startup/displaychoice.h"

#include "core/log.h"

#include <QtGlobal>

DisplayChoice chooseDisplay(const QByteArray& waylandDisplay, const QByteArray& x11Display,
                            const QByteArray& sessionType, const QByteArray& userPlatform,
                            bool userPlatformSet) {
  const bool wayland = !waylandDisplay.isEmpty() || sessionType == "wayland";
  if (!wayland) return {};
  // The separate flag lets a variable that is set but empty still count as the user's choice.
  if (userPlatformSet)
    return {{}, QStringLiteral("vellumbox: display: QT_QPA_PLATFORM=%1, as set").arg(QString::fromUtf8(userPlatform))};
  if (x11Display.isEmpty())
    return {{}, QStringLiteral("vellumbox: display: a Wayland session without XWayland; the toolkit picks its platform")};
  return {QByteArrayLiteral("xcb"),
          QStringLiteral("vellumbox: display: an X client through XWayland (QT_QPA_PLATFORM=xcb)")};
}

void applyDisplayChoice() {
  const DisplayChoice choice =
      chooseDisplay(qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), qgetenv("XDG_SESSION_TYPE"),
                    qgetenv("QT_QPA_PLATFORM"), qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
  // An empty platform leaves the environment untouched.
  if (!choice.platform.isEmpty()) qputenv("QT_QPA_PLATFORM", choice.platform);
  if (!choice.note.isEmpty()) vlog::line(choice.note);
}
