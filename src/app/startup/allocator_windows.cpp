#include "app/startup/allocator.h"

// The Windows heap returns large blocks to the system by itself.
void tuneAllocator() {}
