#include "support.h"
#include "system/system.h"

#include <gtest/gtest.h>

#include <string>

// The single-instance mutex: held by a live process, taken once that process has ended
// (without releasing it), and never taken twice by the same process.
TEST(SessionMutex, HeldWhileItsHolderLives) {
  std::string error;
  {
    support::Child holder;
    ASSERT_TRUE(holder.start(support::binDir() + L"\\child.exe", L"mutex")) << holder.error();
    EXPECT_EQ(sys::takeSessionMutex("VellumboxTestInstance", &error), sys::MutexState::Held);
    holder.stop();
  }
  EXPECT_EQ(sys::takeSessionMutex("VellumboxTestInstance", &error), sys::MutexState::Taken) << error;
  EXPECT_EQ(sys::takeSessionMutex("VellumboxTestInstance", &error), sys::MutexState::Held);

  // Names are per folder: another one is free.
  EXPECT_EQ(sys::takeSessionMutex("VellumboxTestInstance-other", &error), sys::MutexState::Taken) << error;
}
