// Open at login on freedesktop desktops: an autostart entry, $XDG_CONFIG_HOME/autostart/
// <app id>.desktop, that runs this executable with the start-at-login flag. The session
// starts every such entry unless it is Hidden or turned off by the GNOME key.
#include "system/desktopfile_x11.h"
#include "system/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace sys {

namespace {

// Marks a launch made by the login entry.
constexpr char kLoginFlag[] = "--opened-at-login";

std::string errorText(int code) {
  return std::generic_category().message(code);
}

// Empty when neither XDG_CONFIG_HOME (absolute) nor HOME says where it is.
fs::path autostartDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return fs::path(config) / "autostart";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return fs::path(home) / ".config" / "autostart";
  return {};
}

fs::path entryPath(const std::string& appId) {
  const fs::path dir = autostartDir();
  return dir.empty() ? fs::path() : dir / (appId + ".desktop");
}

bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// The executable as one Exec word: quoted, with the characters the quoting reserves
// escaped, then the file's own escaping of backslashes, and "%" doubled.
std::string execWord(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '%')
      out += "%%";
    else
      out += c;
  }
  return out;
}

// Creates the folder and any missing parents, those it makes with mode 0700.
std::string makeDir(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return {};
  if (dir.has_parent_path() && dir.parent_path() != dir)
    if (std::string error = makeDir(dir.parent_path()); !error.empty()) return error;
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir.string() + ": " + errorText(errno);
  return {};
}

std::string writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errorText(errno);
    done += std::size_t(n);
  }
  return {};
}

}  // namespace

bool openAtLogin(const std::string& appId, const std::string& exePath) {
  const fs::path path = entryPath(appId);
  if (path.empty()) return false;
  const std::map<std::string, std::string> keys = desktop::mainGroup(path);
  auto value = [&keys](const char* key) {
    const auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
  };
  if (value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false") return false;
  const std::vector<std::string> words = desktop::execWords(value("Exec"));
  return !words.empty() && sameFile(words[0], exePath);
}

std::string setOpenAtLogin(const std::string& appId, const std::string& exePath, bool on) {
  const fs::path path = entryPath(appId);
  if (path.empty()) return "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set";
  if (!on) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return path.string() + ": " + errorText(errno);
    return {};
  }
  // A line break cannot be written inside an Exec value.
  if (exePath.find_first_of("\n\r") != std::string::npos) return "the program's path holds a line break";

  if (std::string error = makeDir(path.parent_path()); !error.empty()) return error;
  const std::string content =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Vellumbox\n"
      "Exec=" +
      execWord(exePath) + " " + kLoginFlag +
      "\n"
      "Icon=" +
      appId +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  // Written beside the entry under a name the session ignores, then renamed over it, so
  // a login never finds half an entry.
  std::string temp = (path.parent_path() / ("." + appId + ".desktop.XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) return path.parent_path().string() + ": " + errorText(errno);
  std::string error = writeAll(fd, content);
  if (error.empty() && fchmod(fd, 0600) != 0) error = errorText(errno);
  if (error.empty() && fsync(fd) != 0) error = errorText(errno);
  if (close(fd) != 0 && error.empty()) error = errorText(errno);
  if (error.empty() && rename(temp.c_str(), path.c_str()) != 0) error = errorText(errno);
  if (!error.empty()) {
    unlink(temp.c_str());
    return path.string() + ": " + error;
  }
  return {};
}

}  // namespace sys
