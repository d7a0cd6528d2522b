#pragma once
// The paste task: once the focus has had its time to go back, the paste keystroke into the
// window it went back to, and nothing at all when the task comes too late to be the
// user's paste.

#include "system/system.h"

#include <chrono>

namespace pastetask {

using Clock = std::chrono::steady_clock;

// Time for the panel to hide and the previous window to take the focus back.
constexpr std::chrono::milliseconds kDelay{120};
// How far past that the keystroke may still go out. Later, the user has moved on (or the
// system stalled): Ctrl+V would land in whatever has the focus by then.
constexpr std::chrono::milliseconds kLateLimit{1000};

// Starts one on the paste pool; requested: the moment the item went back on the clipboard
// and the focus was sent back.
void start(Clock::time_point requested, sys::PasteChord chord);
// The task itself: waits until kDelay after requested, then types the chord unless it is
// late; logs "vellumbox: paste: " with the reason when nothing, or not all, was typed.
// True when the chord was sent.
bool run(Clock::time_point requested, sys::PasteChord chord = sys::PasteChord::CtrlV);

}  // namespace pastetask
