// Open at login, through the seam: the entry is named by the application's identifier and
// runs the command that starts the running executable (startup/command.h).

#include "app/application.h"
#include "app/startup/command.h"
#include "system/system.h"

namespace {

// Names the Windows Run value and the Linux autostart entry, like the desktop entry.
constexpr char kAppId[] = "vellumbox";

std::string executable() {
  return programCommand().toStdString();
}

}  // namespace

bool Application::opensAtLogin() const {
  return sys::openAtLogin(kAppId, executable());
}

Error Application::setOpenAtLogin(bool on) {
  const std::string error = sys::setOpenAtLogin(kAppId, executable(), on);
  return error.empty() ? Error() : Error(QString::fromStdString(error));
}
