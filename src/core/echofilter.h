#pragma once
// Where the clipboard is watched on two paths (the toolkit's X clipboard and the Wayland
// seat's, which XWayland bridges into each other), one copy is seen on both, in either
// order and sometimes much later (XWayland passes a Wayland copy to X only when an X window
// gets the focus). Each recorded sighting expects one echo on the other path; the echo
// is dropped, so the copy is recorded once and keeps its first source and time. A copy
// repeated on purpose is recorded again: each sighting has at most one echo.
// Inactive (nothing is ever an echo) while only one path runs.

#include <QString>
#include <mutex>

enum class CapturePath { Toolkit = 0, Wayland = 1 };

class EchoFilter {
public:
  void setActive(bool active);
  // Called for each copy about to be recorded: true when it is the other path's sighting
  // of a copy already recorded (drop it); else it is remembered for the other path.
  bool echo(CapturePath path, const QString& hash);

private:
  std::mutex m_mu;
  bool m_active = false;
  QString m_expected[2];  // by path: the hash whose sighting there is an echo
};

// The process-wide filter.
EchoFilter& captureEchoes();
