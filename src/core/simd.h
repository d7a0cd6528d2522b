#pragma once
// Whether this build may use SSE2, and its intrinsics when it may: every x86-64 target has
// it, so the vector paths need no run-time check. VELLUMBOX_SSE2 is defined when they apply.

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELLUMBOX_SSE2 1
#endif
