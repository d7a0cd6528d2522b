#pragma once
// The toolkit ends the process with exit() when the display connection breaks (the
// session ended under it): the store's pending save is then written by an exit handler.
// The handler runs at most once, finds the store only while it still exists (the normal
// quit has closed and released it by then), and takes nothing but the store's own locks,
// which no thread holds while waiting on another.

#include "core/store.h"

// Registers the handler (once per process) for this store.
void saveStoreAtExit(const StorePtr& store);
