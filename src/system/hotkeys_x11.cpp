// Global shortcuts on X11: passive key grabs on the root window, on an X connection of
// their own so that no other part of the program reads their key events. One thread owns
// that connection: it waits for presses and also carries out every grab and ungrab, so
// once unregisterHotkey returns no callback of that shortcut is running or will run.
#include "system/key_name.h"
#include "system/keymap_x11.h"
#include "system/reply_x11.h"
#include "system/system.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace sys {

namespace {

using x11::KeySymbols;
using x11::Reply;

constexpr std::uint8_t kBadAccess = 10;

struct Entry {
  KeyCombo combo;                       // as registered, which is how it is unregistered
  std::uint16_t modifiers = 0;          // the combination's X modifier mask
  std::vector<xcb_keycode_t> keycodes;  // every key that produces the keysym
  std::uint16_t numLock = 0;            // NumLock's modifier bit, 0 when unmapped
  // Every grab made, key and full modifier mask: the ungrab undoes exactly these, whatever
  // the keyboard map has become since.
  std::vector<std::pair<xcb_keycode_t, std::uint16_t>> grabs;
  std::function<void()> onPress;
};

// Per key, its last release. Without detectable auto-repeat, which this connection never
// asks for, a held key repeats as release and press pairs that share one time stamp; a
// new press always comes later.
struct KeyState {
  xcb_timestamp_t releasedAt = 0;
  bool released = false;
};

class Hotkeys {
public:
  Hotkeys() {
    int screenNumber = 0;
    m_conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_conn)) {
      xcb_disconnect(m_conn);
      m_conn = nullptr;
      return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem || pipe(m_wake) != 0) {
      xcb_disconnect(m_conn);
      m_conn = nullptr;
      return;
    }
    m_root = it.data->root;
    m_thread = std::thread([this] { run(); });
  }

  ~Hotkeys() {
    if (!m_conn) return;
    {
      std::lock_guard lock(m_mu);
      m_stop = true;
    }
    wake();
    if (m_thread.joinable()) {
      if (std::this_thread::get_id() == m_thread.get_id())
        m_thread.detach();
      else
        m_thread.join();
    }
    close(m_wake[0]);
    close(m_wake[1]);
    xcb_disconnect(m_conn);
  }

  // False once the display is gone: the grabs went with it.
  bool usable() const { return m_conn && !xcb_connection_has_error(m_conn); }

  // Runs fn on the connection's thread and waits for it; at once when already there, or
  // when that thread has ended with the connection.
  template <class Fn>
  auto call(Fn fn) -> decltype(fn()) {
    using R = decltype(fn());
    if (std::this_thread::get_id() == m_thread.get_id()) return fn();
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    std::future<R> done = task->get_future();
    {
      std::lock_guard lock(m_mu);
      if (m_ended) {
        (*task)();
        return done.get();
      }
      m_tasks.emplace_back([task] { (*task)(); });
    }
    wake();
    return done.get();
  }

  std::string add(const KeyCombo& combo, std::function<void()> onPress) {
    const std::string name = displayName(combo);
    const std::vector<xcb_keysym_t> keysyms = x11::keysymsOf(combo.key);
    if (keysyms.empty()) return "the key \"" + combo.key + "\" has no X11 key symbol";

    KeySymbols symbols(xcb_key_symbols_alloc(m_conn));
    if (!symbols) return "could not read the keyboard map";
    Entry entry;
    entry.combo = combo;
    for (xcb_keysym_t keysym : keysyms) {
      Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym));
      for (const xcb_keycode_t* c = codes.get(); c && *c != XCB_NO_SYMBOL; ++c)
        if (std::find(entry.keycodes.begin(), entry.keycodes.end(), *c) == entry.keycodes.end())
          entry.keycodes.push_back(*c);
      if (!entry.keycodes.empty()) break;
    }
    if (entry.keycodes.empty()) return "the key " + combo.key + " is not on this keyboard";

    const x11::Masks masks = x11::modifierMasks(m_conn, symbols.get());
    entry.modifiers = x11::xModifiers(combo.modifiers, masks);
    // The grab matches the modifier state exactly, so CapsLock or NumLock being on would
    // hide the press: grab every combination of the two as well.
    std::vector<std::uint16_t> variants = {0, XCB_MOD_MASK_LOCK};
    entry.numLock = masks.numLock;
    if (masks.numLock)
      variants.insert(variants.end(), {masks.numLock, std::uint16_t(masks.numLock | XCB_MOD_MASK_LOCK)});

    for (const auto& [id, other] : m_entries)
      if (other.modifiers == entry.modifiers)
        for (xcb_keycode_t c : entry.keycodes)
          if (std::find(other.keycodes.begin(), other.keycodes.end(), c) != other.keycodes.end())
            return "the shortcut " + name + " is already registered";

    std::uint8_t failure = 0;
    for (xcb_keycode_t code : entry.keycodes) {
      for (std::uint16_t variant : variants) {
        const std::uint16_t mods = entry.modifiers | variant;
        xcb_generic_error_t* error = xcb_request_check(
            m_conn,
            xcb_grab_key_checked(m_conn, 1, m_root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
          failure = error->error_code;
          std::free(error);
          break;
        }
        entry.grabs.emplace_back(code, mods);
      }
      if (failure) break;
    }
    if (failure) {
      ungrab(entry);
      if (failure == kBadAccess) return "another application holds " + name;
      return "could not register " + name + ": X error " + std::to_string(failure);
    }
    entry.onPress = std::move(onPress);
    m_entries[m_nextId++] = std::move(entry);
    return {};
  }

  void remove(const KeyCombo& combo) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->second.combo.modifiers != combo.modifiers || it->second.combo.key != combo.key) continue;
      ungrab(it->second);
      m_entries.erase(it);
      return;
    }
  }

private:
  void ungrab(const Entry& entry) {
    for (const auto& [code, mods] : entry.grabs) xcb_ungrab_key(m_conn, code, m_root, mods);
    // A round trip, not a flush: once unregisterHotkey returns the server has released the
    // keys, so another program taking the combination right after cannot find it grabbed.
    Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
  }

  void wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(m_wake[1], &byte, 1);
  }

  void run() {
    serve();
    // Requests still queued fail quickly on the broken connection; run them so that
    // their callers stop waiting.
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(m_mu);
      m_ended = true;
      tasks.swap(m_tasks);
    }
    for (auto& task : tasks) task();
  }

  void serve() {
    const int fd = xcb_get_file_descriptor(m_conn);
    for (;;) {
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard lock(m_mu);
        if (m_stop) return;
        tasks.swap(m_tasks);
      }
      for (auto& task : tasks) task();
      // A task's request may have read events off the socket: serve the queue before
      // sleeping on the descriptor again.
      while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
        handle(event);
        std::free(event);
      }
      if (xcb_connection_has_error(m_conn)) return;  // the display is gone
      pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) {
        char buffer[64];
        [[maybe_unused]] const ssize_t n = read(m_wake[0], buffer, sizeof buffer);
      }
    }
  }

  void handle(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    KeyState& state = m_keys[key->detail];
    if (type == XCB_KEY_RELEASE) {
      state.released = true;
      state.releasedAt = key->time;
      return;
    }
    if (state.released && state.releasedAt == key->time) return;  // auto-repeat
    for (const auto& [id, entry] : m_entries) {
      if (std::find(entry.keycodes.begin(), entry.keycodes.end(), key->detail) == entry.keycodes.end())
        continue;
      const std::uint16_t locks = XCB_MOD_MASK_LOCK | entry.numLock;
      if ((key->state & 0xff & ~locks) != entry.modifiers) continue;
      // A copy: the callback may unregister its own shortcut.
      const std::function<void()> onPress = entry.onPress;
      if (onPress) onPress();
      return;
    }
  }

  xcb_connection_t* m_conn = nullptr;
  xcb_window_t m_root = 0;
  int m_wake[2] = {-1, -1};
  std::thread m_thread;

  std::mutex m_mu;
  bool m_stop = false;                        // guarded by m_mu
  bool m_ended = false;                       // guarded by m_mu
  std::deque<std::function<void()>> m_tasks;  // guarded by m_mu

  // Only touched on m_thread.
  std::map<int, Entry> m_entries;
  std::map<xcb_keycode_t, KeyState> m_keys;
  int m_nextId = 1;
};

std::mutex g_mu;

// Made on first use; a failed connection is retried on the next registration.
Hotkeys* hotkeys() {
  static std::unique_ptr<Hotkeys> instance;
  std::lock_guard lock(g_mu);
  if (!instance || !instance->usable()) instance = std::make_unique<Hotkeys>();
  return instance->usable() ? instance.get() : nullptr;
}

}  // namespace

std::string registerHotkey(const KeyCombo& combo, std::function<void()> onPress) {
  Hotkeys* h = hotkeys();
  if (!h) return "cannot open the display";
  return h->call([&] { return h->add(combo, std::move(onPress)); });
}

void unregisterHotkey(const KeyCombo& combo) {
  Hotkeys* h = hotkeys();
  if (!h) return;
  h->call([&] { h->remove(combo); });
}

}  // namespace sys
