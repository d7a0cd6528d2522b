#include "core/lastsource.h"

#include <windows.h>

// Not a thread_local object: MinGW keeps those in emulated storage that its runtime may
// free before their destructors run, so threads crashed as they ended. A fiber-local
// slot's callback gets the object itself from the system when its thread ends.
namespace {
void NTAPI destroy(void* last) {
  delete static_cast<LastSource*>(last);
}
const DWORD g_slot = FlsAlloc(destroy);
}  // namespace

LastSource* lastSource() {
  if (g_slot == FLS_OUT_OF_INDEXES) return nullptr;
  auto* last = static_cast<LastSource*>(FlsGetValue(g_slot));
  if (last) return last;
  last = new LastSource;
  if (!FlsSetValue(g_slot, last)) {
    delete last;
    return nullptr;
  }
  return last;
}
