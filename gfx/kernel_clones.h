// Hot per-pixel loops get an AVX2 clone chosen at run time beside the plain one (gcc only:
// clang 14 mis-names the clones at link time, and ThreadSanitizer crashes in their load-time
// resolver, so those builds keep the plain loop). Sanitizer builds keep it too: the clones are
// the same source, and compiling each loop three times costs the test build minutes.
#pragma once

#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define SORM_CLONES __attribute__((target_clones("avx2", "default"), optimize("O3")))
#else
#define SORM_CLONES
#endif
