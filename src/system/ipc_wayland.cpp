// Commands to the compositor over its IPC socket: a message is the magic "i3-ipc", the
// payload's length and the message type (both 32-bit, native order), then the payload; the
// answer has the same shape, its payload a JSON list with one "success" per command.

#include "system/wayland.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sys::wayland {

namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kRunCommand = 0;
constexpr int kAnswerMs = 250;
constexpr std::size_t kMaxAnswer = 64 * 1024;

const char* socketPath() {
  const char* path = std::getenv("SWAYSOCK");
  return path && *path ? path : nullptr;
}

// Reads exactly size bytes within the answer's time; false on an error, an end or a timeout.
bool readAll(int fd, char* out, std::size_t size) {
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kAnswerMs) <= 0) return false;
    const ssize_t n = read(fd, out, size);
    if (n <= 0) return false;
    out += n;
    size -= std::size_t(n);
  }
  return true;
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// Whether every command of the answer succeeded: each "success" followed by true.
bool succeeded(const std::string& answer) {
  bool any = false;
  for (std::size_t at = answer.find("\"success\""); at != std::string::npos;
       at = answer.find("\"success\"", at + 1)) {
    const std::size_t value = answer.find_first_not_of(" \t\r\n:", at + 9);
    if (value == std::string::npos || answer.compare(value, 4, "true") != 0) return false;
    any = true;
  }
  return any;
}

std::string runCommand(const std::string& command) {
  const char* path = socketPath();
  if (!path) return "no compositor IPC socket";
  sockaddr_un address{};
  if (std::strlen(path) >= sizeof address.sun_path) return "the compositor IPC socket's path is too long";
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("compositor IPC: ") + std::strerror(errno);
  std::string error;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = std::string("compositor IPC: ") + std::strerror(errno);
  } else {
    std::string message(kMagic, sizeof kMagic);
    const std::uint32_t header[2] = {std::uint32_t(command.size()), kRunCommand};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message += command;
    char reply[sizeof kMagic + sizeof header];
    std::uint32_t length = 0;
    if (!writeAll(fd, message) || !readAll(fd, reply, sizeof reply) ||
        std::memcmp(reply, kMagic, sizeof kMagic) != 0) {
      error = "compositor IPC: no answer";
    } else if (std::memcpy(&length, reply + sizeof kMagic, sizeof length); length > kMaxAnswer) {
      error = "compositor IPC: an answer too long";
    } else {
      std::string answer(length, '\0');
      if (!readAll(fd, answer.data(), length)) {
        error = "compositor IPC: no answer";
      } else if (!succeeded(answer)) {
        error = "compositor IPC: the command failed: " + answer;
      }
    }
  }
  close(fd);
  return error;
}

}  // namespace

bool compositorIpc() {
  return socketPath() != nullptr;
}

std::string moveXWindow(std::uint32_t window, int x, int y) {
  return runCommand("[id=" + std::to_string(window) + "] move absolute position " + std::to_string(x) + " " +
                    std::to_string(y));
}

}  // namespace sys::wayland
