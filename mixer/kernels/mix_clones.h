// The mixer's kernels take a 512-bit clone beside the AVX2 and plain ones: on machines that
// have it, byte blends run about twice as fast (same bytes: the loops are integer-exact in any
// width). Same limits as SORM_CLONES: gcc only, not in sanitizer builds.
#pragma once
#include "gfx/kernel_clones.h"

#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define MIX_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), optimize("O3")))
#else
#define MIX_CLONES SORM_CLONES
#endif
