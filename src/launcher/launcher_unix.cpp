// The command users and desktops run ("vellumbox"). When the program already runs, a launch
// only hands its command line over, and loading the toolkit's libraries for that would cost
// more than everything else it does: so this small executable, which needs nothing but the C
// library, sends the command line over the running instance's socket itself (the message
// app/startup/singleinstance.cpp reads), and otherwise, or whenever anything is less than
// certain, replaces itself with the program, which decides the rest as it always has. The
// program lives at kProgram, relative to this executable's own folder.
//
// Updates replace the program alone: this file's part of the bargain is the socket's place
// and that message, which a program must keep reading for launches of its own version.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef VELLUMBOX_PROGRAM
#error "VELLUMBOX_PROGRAM: the program's path relative to this executable's folder"
#endif

namespace {

constexpr const char* kProgram = VELLUMBOX_PROGRAM;
// No longer than the instance reads (SingleInstance::kMaxMessage); a longer command line is
// left to the program.
constexpr size_t kMaxMessage = 64 * 1024;

struct Message {
  unsigned char bytes[kMaxMessage];
  size_t size = 0;

  bool put32(unsigned long v) {
    if (size + 4 > kMaxMessage) return false;
    for (int shift = 24; shift >= 0; shift -= 8) bytes[size++] = static_cast<unsigned char>((v >> shift) & 0xFF);
    return true;
  }
  bool putUnit(unsigned u) {
    if (size + 2 > kMaxMessage) return false;
    bytes[size++] = static_cast<unsigned char>(u >> 8);
    bytes[size++] = static_cast<unsigned char>(u & 0xFF);
    return true;
  }
  // A string as the toolkit's stream writes one: its length in bytes, then UTF-16, big-endian.
  // false for text that is not valid UTF-8, is empty or starts with a byte-order mark, whose
  // decoding the program knows better, and when the message would grow too long.
  bool putString(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (!*p || (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)) return false;
    const size_t lengthAt = size;
    if (!put32(0)) return false;
    while (*p) {
      unsigned long c = *p++;
      int more = 0;
      unsigned long least = 0;
      if (c >= 0xF0 && c <= 0xF4) {
        more = 3, c &= 0x07, least = 0x10000;
      } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2, c &= 0x0F, least = 0x800;
      } else if (c >= 0xC2 && c <= 0xDF) {
        more = 1, c &= 0x1F, least = 0x80;
      } else if (c >= 0x80) {
        return false;
      }
      for (; more > 0; --more, ++p) {
        if ((*p & 0xC0) != 0x80) return false;
        c = (c << 6) | (*p & 0x3F);
      }
      if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
      if (c >= 0x10000) {
        c -= 0x10000;
        if (!putUnit(0xD800 | (c >> 10)) || !putUnit(0xDC00 | (c & 0x3FF))) return false;
      } else if (!putUnit(unsigned(c))) {
        return false;
      }
    }
    const size_t length = size - lengthAt - 4;
    const size_t end = size;
    size = lengthAt;
    put32(length);
    size = end;
    return true;
  }
};

Message message;

// What the program asks of the folder and of the socket before it trusts them: this user's,
// open to nobody else, not a link (app/startup/privatepath_unix.cpp).
bool privateEntry(const char* path, bool folder) {
  struct stat st {};
  if (::lstat(path, &st) != 0 || S_ISLNK(st.st_mode)) return false;
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISSOCK(st.st_mode)) return false;
  return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Whether the instance listening in the user's runtime folder took the command line.
bool handOver(int argc, char** argv) {
  // Only the first folder the program would use: a fallback folder is its to choose.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/' || !privateEntry(runtime, true)) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const int length = std::snprintf(address.sun_path, sizeof address.sun_path, "%s/vellumbox.sock", runtime);
  if (length < 0 || size_t(length) >= sizeof address.sun_path || !privateEntry(address.sun_path, false))
    return false;

  static char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd) || !message.put32(unsigned(argc))) return false;
  for (int i = 0; i < argc; ++i) {
    if (!message.putString(argv[i])) return false;
  }
  if (!message.putString(cwd)) return false;

  // Not blocking to connect: a socket nobody listens on (left by a crash) refuses, and an
  // instance that is still starting, or is too busy to take the connection, is the
  // program's to wait for. The message then goes out within a few seconds, or not at all.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const timeval timeout{3, 0};
  sent = sent && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
  for (size_t done = 0; sent && done < message.size;) {
    const ssize_t n = ::send(fd, message.bytes + done, message.size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    sent = n > 0;
    done += sent ? size_t(n) : 0;
  }
  ::close(fd);
  return sent;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0 && handOver(argc, argv)) return 0;

  static char self[PATH_MAX];
  static char program[PATH_MAX + 64];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "vellumbox: launch: cannot find where this program is: %s\n", std::strerror(errno));
    return 1;
  }
  self[n] = '\0';
  if (char* slash = std::strrchr(self, '/')) *slash = '\0';
  std::snprintf(program, sizeof program, "%s/%s", self, kProgram);
  ::execv(program, argv);
  std::fprintf(stderr, "vellumbox: launch: cannot start %s: %s\n", program, std::strerror(errno));
  return 1;
}
