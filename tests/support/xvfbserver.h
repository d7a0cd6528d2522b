#pragma once
// A private X server for tests that need a real display: Xvfb picks a free display
// number itself (-displayfd), so parallel tests never collide. Sets DISPLAY for this
// process and the programs it starts.

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

class XvfbServer {
public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() { stop(); }

  // Empty on success, else why not.
  QString start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return QStringLiteral("pipe failed");
    m_pid = fork();
    if (m_pid < 0) return QStringLiteral("fork failed");
    if (m_pid == 0) {
      // Only async-signal-safe calls between fork and exec. The server ends with the
      // test, even one that crashes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (fds[1] == 3) {
        fcntl(3, F_SETFD, 0);
      } else {
        dup2(fds[1], 3);
      }
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    QByteArray number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!number.endsWith('\n') && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;  // Xvfb ended (not installed, or failed)
      number.append(buf, n);
    }
    close(fds[0]);
    if (!number.endsWith('\n')) {
      stop();
      return QStringLiteral("Xvfb did not start");
    }
    m_display = ":" + number.trimmed();
    setenv("DISPLAY", m_display.constData(), 1);
    return {};
  }

  QByteArray display() const { return m_display; }

private:
  void stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  pid_t m_pid = -1;
  QByteArray m_display;
};
