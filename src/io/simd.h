// Whether the block fast paths use the processor's 16-byte instructions. The portable paths
// do the same work eight bytes or one byte at a time; building with KIVRA_PORTABLE (the
// CMake option of that name) takes them everywhere, so that they are built and tested too.
#pragma once

#if defined(__SSE2__) && !defined(KIVRA_PORTABLE)
#define KIVRA_SSE2 1
#include <emmintrin.h>
#else
#define KIVRA_SSE2 0
#endif
