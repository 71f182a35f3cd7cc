// Splits a kernel's pixel range into blocks. In the engine the blocks are fixed bands over the
// render workers, which have finished their rows when the mixer runs; elsewhere OpenMP takes
// frames of 1080p and up, and smaller frames stay on the calling thread, where a thread team
// costs about what it saves.
#pragma once
#include <cstdint>
#include <type_traits>

#include "core/bands.h"

#include "core/eng_settings.h"

constexpr int64_t mix_parallel_pixels = int64_t{1920} * 1080;
// Threads a large kernel may use; 1 keeps every kernel on the calling thread (benchmarks).
// Starts at min(4, cores this process may use): more gains little on a frame that is
// memory-bound anyway, and more than the process may use only take turns.
extern int32_t mix_kernel_threads;
int32_t mix_kernel_threads_for_process();

// Blends n 16-bit halves of pixels (B G or R A) by a level per half, the lanes the luma-key
// table's L | L << 16 entries are laid out for: each byte d + floor((s - d) x L / 256).
// The halves are read through a type that may alias the 32-bit pixels.
using mix_u16a = uint16_t __attribute__((may_alias));
void mix_blend_levels16(mix_u16a* d, const mix_u16a* s, const mix_u16a* L, int64_t n);

// f(begin, end) over [0, n); block starts are multiples of `align` pixels.
template <typename F>
inline void mix_for_blocks(int64_t n, int64_t align, F&& f) {
  if (mix_kernel_threads > 1 && bands_ready()) {
    bands_for(n, align, f);
    return;
  }
#ifdef _OPENMP
  const int threads = mix_kernel_threads;
  if (n >= mix_parallel_pixels && threads > 1) {
    constexpr int64_t blocks = 32;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
      // The team's threads are OpenMP's own: each flushes denormals as the engine thread does.
      eng_fp_setup();
      int64_t lo = n * b / blocks / align * align;
      int64_t hi = b + 1 == blocks ? n : n * (b + 1) / blocks / align * align;
      if (hi > lo) f(lo, hi);
    }
    return;
  }
#endif
  (void)align;
  f(int64_t{0}, n);
}
