// The main of every Win32 test. Under Wine an unhandled access violation can end a process
// with exit code 0; the guard turns every crash into a failing exit code.
#include <windows.h>

#include <gtest/gtest.h>

namespace {
LONG WINAPI endOnCrash(EXCEPTION_POINTERS*) {
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(endOnCrash);
  testing::InitGoogleTest(&argc, argv);
  // Wine passes larger exit codes on unreliably.
  return RUN_ALL_TESTS() == 0 ? 0 : 1;
}
