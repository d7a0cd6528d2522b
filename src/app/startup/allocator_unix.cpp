#include "app/startup/allocator.h"

#include <malloc.h>

void tuneAllocator() {
  // The allocator raises its threshold for serving a request with its own mapping each time
  // such a mapping is freed, up to 32 MiB: after the first read of a 10 MB "items.json",
  // every save's buffer would come from the heap and stay there once freed. A fixed
  // threshold (the usual 128 KiB) keeps large buffers as mappings, returned when freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}
