// The Wayland side's connection, its thread and its loop: the registry's globals, tasks
// posted from other threads, and the pipes other clients read and write, all without
// blocking.

#include "system/connection_wayland.h"

#include <wayland-client.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace sys::wayland {

namespace detail {

namespace {

using Clock = std::chrono::steady_clock;
// A peer that sends or takes nothing for this long is given up: the next copy must not
// wait behind it.
constexpr auto kStall = std::chrono::seconds(2);
// Limits the caller's wait, not the task: a task already queued can still run after call has
// returned its timeout message.
constexpr auto kCallWait = std::chrono::seconds(2);

// Bytes going through one pipe. It is a write when out is set and a read otherwise, and it owns fd
// until service finishes it or the loop ends.
struct Transfer {
  int fd = -1;
  // When bytes last moved, or when the transfer began. The stall limit counts from here, so a slow
  // but steady peer is not cut off.
  Clock::time_point last;
  // reading
  std::vector<std::uint8_t> in;
  std::function<void(std::vector<std::uint8_t>, bool)> done;
  // writing
  std::shared_ptr<const std::vector<std::uint8_t>> out;
  std::size_t offset = 0;
};

// A write to a reader that has gone raises SIGPIPE, which would end the program: blocked
// on this thread, and taken back after each such write.
void blockSigpipe() {
  // Applies to the calling thread, which is where a failed pipe write raises the signal. Blocked,
  // the signal stays pending until takeSigpipe collects it.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void takeSigpipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  // A zero timeout makes this a poll: it returns a positive signal number while one is pending,
  // then fails and ends the loop.
  const timespec none{0, 0};
  while (sigtimedwait(&set, nullptr, &none) > 0) {
  }
}

}  // namespace

// tasks and stopping are shared between threads under mu. The other fields need no lock: start
// fills them before the thread exists, the loop then uses them, and stop touches them after the
// join.
struct Session::Impl {
  std::map<std::string, Global> globals;
  std::deque<Transfer> transfers;
  // An eventfd that gets poll to return when a task is posted or the loop must stop.
  int wake = -1;
  std::mutex mu;  // guards tasks and stopping
  std::deque<std::function<void(Session&)>> tasks;
  bool stopping = false;
  std::thread thread;
  std::unique_ptr<Part> clipboardPart, keyboardPart;
};

Global Session::global(const std::string& interface) const {
  const auto it = impl->globals.find(interface);
  // An interface that was not announced gives an empty Global, whose name bind takes to mean
  // absent.
  return it == impl->globals.end() ? Global{} : it->second;
}

void* Session::bind(const std::string& interface, const void* wlInterface, std::uint32_t maxVersion) const {
  const Global g = global(interface);
  if (!g.name) return nullptr;
  // Binds the lower of the two versions: version 7 offered and 1 asked for gives 1.
  return wl_registry_bind(registry, g.name, static_cast<const wl_interface*>(wlInterface),
                          g.version < maxVersion ? g.version : maxVersion);
}

// Takes over fd. done gets the bytes with false, or an empty vector with true. If the loop ends
// first, fd is closed and done is not called. Must run on the loop's thread or before it starts,
// as transfers has no lock.
void Session::readAll(int fd, std::function<void(std::vector<std::uint8_t>, bool)> done) {
  Transfer t;
  t.fd = fd;
  t.last = Clock::now();
  t.done = std::move(done);
  // service reads until the pipe is empty. On a blocking descriptor that last read would stop the
  // loop.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  impl->transfers.push_back(std::move(t));
}

void Session::writeAll(int fd, std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  Transfer t;
  t.fd = fd;
  t.last = Clock::now();
  t.out = std::move(bytes);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  impl->transfers.push_back(std::move(t));
}

namespace {

std::mutex g_mu;  // guards the three below
Session* g_session = nullptr;
Capabilities g_found;
// Set by the first start and not reset by stop, so later starts return what the first one found.
bool g_started = false;

void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto& globals = static_cast<Session*>(data)->impl->globals;
  // The first seat is the one the compositor's own keyboard and clipboard belong to.
  if (!globals.count(interface)) globals[interface] = Global{name, version};
}

// Does nothing, but the listener needs a function for this event, since the library calls the
// entry whenever a global goes away.
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

// One step of a transfer; true when it has ended (the fd closed, done called).
bool service(Transfer& t, short revents, Clock::time_point now) {
  auto finish = [&t](bool failed) {
    // Closed before the callback, which may queue further transfers.
    close(t.fd);
    if (t.done) t.done(failed ? std::vector<std::uint8_t>() : std::move(t.in), failed);
    return true;
  };
  if (!t.out) {
    // A hang-up can come with bytes still in the pipe, so it is handled by reading on until read
    // returns 0.
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
      std::uint8_t chunk[65536];
      for (;;) {
        const ssize_t n = read(t.fd, chunk, sizeof chunk);
        if (n > 0) {
          // Checked before appending, so the limit is not exceeded in memory. Too large a
          // representation fails as a whole instead of arriving cut short.
          if (t.in.size() + std::size_t(n) > kMaxRepresentation) return finish(true);
          t.in.insert(t.in.end(), chunk, chunk + n);
          t.last = now;
          continue;
        }
        if (n == 0) return finish(false);
        if (errno == EINTR) continue;
        if (errno == EAGAIN) break;
        return finish(true);
      }
    }
  } else {
    if (revents & (POLLOUT | POLLHUP | POLLERR)) {
      while (t.offset < t.out->size()) {
        const ssize_t n = write(t.fd, t.out->data() + t.offset, t.out->size() - t.offset);
        if (n > 0) {
          t.offset += std::size_t(n);
          t.last = now;
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        takeSigpipe();
        return finish(true);
      }
      // Closing the descriptor tells the reader that the data is complete. Empty data gets here
      // without a write.
      if (t.offset >= t.out->size()) return finish(false);
    }
  }
  if (now - t.last > kStall) return finish(true);
  return false;
}

void runLoop(Session& s) {
  blockSigpipe();
  Session::Impl& impl = *s.impl;
  const int displayFd = wl_display_get_fd(s.display);
  for (;;) {
    // Tasks are swapped out and run without the lock, so other threads can post meanwhile. Those
    // wait for the next turn.
    std::deque<std::function<void(Session&)>> tasks;
    {
      std::lock_guard lock(impl.mu);
      if (impl.stopping) break;
      tasks.swap(impl.tasks);
    }
    for (auto& task : tasks) task(s);

    while (wl_display_prepare_read(s.display) != 0) wl_display_dispatch_pending(s.display);
    // A successful prepare_read must be followed by a read or a cancel, so the exits from here to
    // the read cancel first.
    if (wl_display_flush(s.display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(s.display);
      break;
    }
    // The display is at 0 and the eventfd at 1, so transfer i is polled at i + 2.
    std::vector<pollfd> fds{{displayFd, POLLIN, 0}, {impl.wake, POLLIN, 0}};
    const Clock::time_point now = Clock::now();
    // With no transfers the wait has no limit, and the eventfd is what ends it for tasks and stop.
    int timeout = -1;
    for (const Transfer& t : impl.transfers) {
      fds.push_back({t.fd, short(t.out ? POLLOUT : POLLIN), 0});
      // For a transfer that last moved 500 ms ago this gives 1500 + 1 = 1501 ms. The extra
      // millisecond makes up for the rounding down, so that on waking the limit has really passed.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.last + kStall - now).count() + 1;
      const int ms = left < 0 ? 0 : int(left);
      if (timeout < 0 || ms < timeout) timeout = ms;
    }
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
      wl_display_cancel_read(s.display);
      break;
    }
    if (fds[0].revents & POLLIN) {
      if (wl_display_read_events(s.display) < 0) break;
    } else {
      wl_display_cancel_read(s.display);
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) break;  // the compositor has gone
    if (wl_display_dispatch_pending(s.display) < 0) break;
    if (fds[1].revents & POLLIN) {
      // Reading resets the counter to zero, so several wake-ups posted before this cost one turn.
      std::uint64_t count;
      (void)!read(impl.wake, &count, sizeof count);
    }
    // New transfers made while dispatching wait for the next turn; those polled are
    // served in their order.
    const Clock::time_point after = Clock::now();
    std::deque<Transfer> kept;
    const std::size_t polled = fds.size() - 2;
    // Goes by index, because a callback may append transfers during the loop. Those lie beyond
    // polled and get no events this turn.
    for (std::size_t i = 0; i < impl.transfers.size(); ++i) {
      const short revents = i < polled ? fds[i + 2].revents : 0;
      if (!service(impl.transfers[i], revents, after)) kept.push_back(std::move(impl.transfers[i]));
    }
    impl.transfers.swap(kept);
  }
  // Ended by itself when the compositor went away: later calls fail at once instead of
  // waiting for a loop that no longer runs.
  {
    std::lock_guard lock(impl.mu);
    impl.stopping = true;
  }
  // The transfers go before the parts, since their callbacks can point into the clipboard part.
  // They are dropped without being called.
  for (Transfer& t : impl.transfers) close(t.fd);
  impl.transfers.clear();
  impl.keyboardPart.reset();
  impl.clipboardPart.reset();
  s.clipboard = s.keyboard = nullptr;
  // Sends the destroy requests the parts have just made, as no further turn will flush them.
  wl_display_flush(s.display);
}

}  // namespace

// Runs a task on the loop's thread and returns its answer. It must not be called from that thread,
// which would then wait for itself until the timeout.
std::string call(std::function<std::string(Session&)> task) {
  auto answer = std::make_shared<std::promise<std::string>>();
  std::future<std::string> future = answer->get_future();
  {
    // Held until the task is posted, so stop cannot take and delete the session in between. The
    // order is g_mu first, then mu.
    std::lock_guard global(g_mu);
    if (!g_session) return "no Wayland connection";
    Session::Impl& impl = *g_session->impl;
    std::lock_guard lock(impl.mu);
    if (impl.stopping) return "no Wayland connection";
    // The promise is shared because a std::function must be copyable and a promise is not, and
    // because the task can outlive this call.
    impl.tasks.push_back([answer, task = std::move(task)](Session& s) { answer->set_value(task(s)); });
    const std::uint64_t one = 1;
    (void)!write(impl.wake, &one, sizeof one);
  }
  if (future.wait_for(kCallWait) != std::future_status::ready) return "the Wayland connection did not answer";
  try {
    return future.get();
  } catch (const std::future_error&) {
    return "the Wayland connection has closed";  // stopped before the task ran
  }
}

}  // namespace detail

using detail::Session;

Capabilities start(ChooseFormats choose, OnSelection onSelection) {
  // Held throughout, so a call from another thread sees either no session or a finished one.
  std::lock_guard lock(detail::g_mu);
  if (detail::g_started) return detail::g_found;
  detail::g_started = true;
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) return {};
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return {};

  auto s = new Session;
  s->impl = new Session::Impl;
  s->display = display;
  s->impl->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  s->registry = wl_display_get_registry(display);
  wl_registry_add_listener(s->registry, &detail::kRegistryListener, s);
  // Waits until the registry has listed its globals. Without this, the binds below would find
  // nothing.
  wl_display_roundtrip(display);
  s->seat = static_cast<wl_seat*>(s->bind("wl_seat", &wl_seat_interface, 1));

  Capabilities found;
  found.connected = true;
  if (s->seat) {
    // The parts are made before the thread starts, so they can do round trips here without
    // competing with the loop for events.
    s->impl->clipboardPart = detail::startClipboard(*s, std::move(choose), std::move(onSelection), found);
    s->impl->keyboardPart = detail::startKeyboard(*s, found);
    s->clipboard = s->impl->clipboardPart.get();
    s->keyboard = s->impl->keyboardPart.get();
  }
  detail::g_found = found;
  detail::g_session = s;
  s->impl->thread = std::thread([s] { detail::runLoop(*s); });
  return found;
}

void stop() {
  Session* s = nullptr;
  {
    std::lock_guard lock(detail::g_mu);
    s = detail::g_session;
    // New calls find no session from here on, and a second stop returns at once. The lock is
    // released before the join, so a callback on the loop's thread that asks for capabilities is
    // not blocked.
    detail::g_session = nullptr;
  }
  if (!s) return;
  {
    std::lock_guard lock(s->impl->mu);
    s->impl->stopping = true;
    const std::uint64_t one = 1;
    (void)!write(s->impl->wake, &one, sizeof one);
  }
  s->impl->thread.join();
  // Tasks that never ran answer nothing; their callers have stopped waiting.
  s->impl->tasks.clear();
  // After the join nothing else uses the display. Its objects are released before the connection
  // is closed.
  if (s->seat) wl_seat_destroy(s->seat);
  wl_registry_destroy(s->registry);
  wl_display_disconnect(s->display);
  close(s->impl->wake);
  delete s->impl;
  delete s;
}

Capabilities capabilities() {
  std::lock_guard lock(detail::g_mu);
  return detail::g_found;
}

}  // namespace sys::wayland
