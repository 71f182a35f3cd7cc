// Hot per-pixel loops get an AVX2 clone chosen at run time beside the plain one (gcc only:
// clang 14 mis-names the clones at link time, and ThreadSanitizer crashes in their load-time
// resolver, so those builds keep the plain loop).
#pragma once

#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define SORM_CLONES __attribute__((target_clones("avx2", "default"), optimize("O3")))
#else
#define SORM_CLONES
#endif
