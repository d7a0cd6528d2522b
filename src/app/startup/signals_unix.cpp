/*
 * Carries a signal out of its handler as a byte through a socket pair: a notifier on the other end
 * drains it in the event loop and calls onQuit.
 */
#include "app/startup/signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace {

int g_fds[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  // Nothing but write(2) is safe here; a full pipe already holds a pending quit.
  [[maybe_unused]] ssize_t n = ::write(g_fds[0], &byte, 1);
}

}  // namespace

bool installQuitSignals(std::function<void()> onQuit) {
  // A repeated call keeps the first callback and discards the new one.
  if (g_fds[0] >= 0) return true;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) return false;

  auto* notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onQuit = std::move(onQuit)] {
    char buffer[16];
    // Emptied fully, since leftover bytes would fire the notifier again; the socket is
    // non-blocking, so read returns -1 once empty, and signals that piled up give one onQuit.
    while (::read(g_fds[1], buffer, sizeof buffer) > 0) {
    }
    onQuit();
  });

  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0 &&
         ::sigaction(SIGHUP, &action, nullptr) == 0;
}
