/*
 * Hands out a thread-local object, built on a thread's first call, so the pointer is never null
 * here.
 */
#include "core/lastsource.h"

LastSource* lastSource() {
  thread_local LastSource last;
  return &last;
}
