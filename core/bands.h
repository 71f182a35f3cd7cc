// Whole-frame loops split in fixed bands over the render workers that sit idle between the
// rows' pass and the next frame. Band k always covers the same share of the items, and each
// band writes only its own items, so the result does not depend on which thread ran what.
#pragma once
#include <cstdint>

// fn(ctx, first, count) handles items first .. first + count - 1.
using band_proc = void (*)(void* ctx, int64_t first, int64_t count);

// The runner the engine installs while its workers are up: it runs every band and returns
// when all are done. Without one (tests, render mode 0, called from a worker) the caller
// runs the whole range itself.
using band_runner = void (*)(int64_t n, int64_t align, band_proc fn, void* ctx);
void bands_set_runner(band_runner r);
bool bands_ready();  // a runner is installed

// Splits n items in bands whose starts are multiples of `align`. Below a 1080p frame one call
// does all: waking the workers costs about what the split saves there, and more on a busy
// machine, where the slowest band sets the pace.
void bands_run(int64_t n, int64_t align, band_proc fn, void* ctx);
constexpr int64_t bands_min_items = int64_t{1920} * 1080;

// bands_run over a callable f(first, end).
template <typename F>
inline void bands_for(int64_t n, int64_t align, F& f) {
  bands_run(n, align, [](void* c, int64_t first, int64_t count) { (*static_cast<F*>(c))(first, first + count); },
            const_cast<void*>(static_cast<const void*>(&f)));
}


// Band k of `count` over n items, its start a multiple of align: [first, first + size).
void bands_share(int64_t n, int64_t align, int k, int count, int64_t* first, int64_t* size);

// Copies n 32-bit pixels in bands (the whole-frame copies of the mixer and the row hand-over).
void bands_copy_pixels(uint32_t* dst, const uint32_t* src, int64_t n);
