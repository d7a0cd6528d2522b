#pragma once
// How the program uses the C library's memory allocator. The history is one large set of
// small, long-lived allocations; reading and saving it makes a few short-lived buffers of
// its whole size. Left alone, the allocator keeps those buffers' memory once they are freed.

// Call first thing in main: large buffers go straight back to the system when freed.
void tuneAllocator();
