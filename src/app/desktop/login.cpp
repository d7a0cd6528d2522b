#include "app/desktop/login.h"

#include "app/startup/command.h"
#include "system/system.h"

namespace {

// Names the Windows Run value and the Linux autostart entry, like the desktop entry.
constexpr char kAppId[] = "vellumbox";

std::string executable() {
  return programCommand().toStdString();
}

}  // namespace

bool opensAtLogin() {
  return sys::openAtLogin(kAppId, executable());
}

Error setOpenAtLogin(bool on) {
  const std::string error = sys::setOpenAtLogin(kAppId, executable(), on);
  return error.empty() ? Error() : Error(QString::fromStdString(error));
}
