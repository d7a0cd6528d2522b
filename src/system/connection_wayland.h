#pragma once
// The Wayland side's connection and thread, shared by its clipboard and keyboard files.
// Every Wayland object is made, used and destroyed on the one thread; other threads reach
// it by posting tasks. Pipes to and from other clients are read and written without
// blocking from the same loop, so one slow client never holds up another's copy.

#include "system/wayland.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct pollfd;

namespace sys::wayland::detail {

class Session;

// The parts that use the connection; each is made on the Wayland thread once the globals
// are known and destroyed there before the connection closes.
class Part {
public:
  virtual ~Part() = default;
};

struct Global {
  std::uint32_t name = 0;
  std::uint32_t version = 0;
};

// Started when the globals are known; nullptr when the compositor offers nothing for it.
std::unique_ptr<Part> startClipboard(Session& session, ChooseFormats choose, OnSelection onSelection,
                                     Capabilities& found);
std::unique_ptr<Part> startKeyboard(Session& session, Capabilities& found);

class Session {
public:
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  // The globals this side uses, by interface name; absent ones have name 0.
  Global global(const std::string& interface) const;
  // Binds a global at up to maxVersion; nullptr when it is not offered.
  void* bind(const std::string& interface, const void* wlInterface, std::uint32_t maxVersion) const;

  // Reads fd to its end without blocking, then calls done on the Wayland thread with the
  // bytes, or with failed set when the peer stalled, the data outgrew kMaxRepresentation
  // or the read failed. The fd is closed either way.
  void readAll(int fd, std::function<void(std::vector<std::uint8_t> bytes, bool failed)> done);
  // Writes the bytes to fd without blocking and closes it; a peer that goes away or
  // stalls is dropped.
  void writeAll(int fd, std::shared_ptr<const std::vector<std::uint8_t>> bytes);

  // The part made by start* for the other files to reach, on the Wayland thread.
  Part* clipboard = nullptr;
  Part* keyboard = nullptr;

  struct Impl;
  Impl* impl = nullptr;
};

// Runs task on the Wayland thread and waits for its answer; an error when the side has not
// started or the thread did not answer in time.
std::string call(std::function<std::string(Session&)> task);

}  // namespace sys::wayland::detail
