// Bands: a loop split in a fixed number of bands that idle threads may take. Band k always
// covers the same share of the items and writes only its own items, so the result does not
// depend on which thread ran what or when. Two kinds of caller post bands to one board:
// - whole-frame loops the engine thread starts between rows' passes, over the render workers
//   that wait for the next pass (bands_run, from a 1080p frame up);
// - inside a rows' pass, loops of a rendering thread, over the threads that have no row left
//   in that pass (row_bands_run).
#pragma once
#include <cstdint>

// fn(ctx, first, count) handles items first .. first + count - 1.
using band_proc = void (*)(void* ctx, int64_t first, int64_t count);

// Band k of `count` over n items, its start a multiple of align: [first, first + size).
void bands_share(int64_t n, int64_t align, int k, int count, int64_t* first, int64_t* size);

// The crew: the render workers, up between bands_crew_open (on the engine thread, which alone
// posts whole-frame bands) and bands_crew_close. A worker calls bands_crew_wait between passes:
// it takes whole-frame bands until row_bands_open starts a pass it has not yet seen (true) or
// the crew closes (false).
// `helpers` more threads take only bands (never a row): cores the workers leave free work on
// the whole-frame loops too. bands_crew_close joins them.
void bands_crew_open(int workers, int helpers = 0);
void bands_crew_close();
// Helpers worth starting beside `workers` render workers and the engine thread: the cores this
// process may use that they leave free, up to eight band threads in all.
int bands_spare_cores(int workers);
bool bands_crew_wait(uint64_t* seen_pass);
bool bands_ready();  // a crew is up

// Splits n items in (crew + helpers + 1) x bands_per_thread bands whose starts are multiples of `align` when the engine
// thread calls it outside a rows' pass with a crew up; otherwise (tests, render mode 0, inside
// a pass, another thread) one call does all. Below a 1080p frame one call does all too: waking
// the workers costs about what the split saves there, and more on a busy machine, where the
// slowest band sets the pace.
void bands_run(int64_t n, int64_t align, band_proc fn, void* ctx);
constexpr int64_t bands_min_items = int64_t{1920} * 1080;
// Each thread of the crew and the engine thread count for this many bands: a thread the
// system sets aside for a moment leaves its later bands to the others instead of holding up
// the whole frame, which matters on a machine where the workers share cores.
constexpr int bands_per_thread = 4;

// bands_run over a callable f(first, end).
template <typename F>
inline void bands_for(int64_t n, int64_t align, F& f) {
  bands_run(n, align, [](void* c, int64_t first, int64_t count) { (*static_cast<F*>(c))(first, first + count); },
            const_cast<void*>(static_cast<const void*>(&f)));
}

// Copies n 32-bit pixels in bands (the whole-frame copies of the mixer and the row hand-over).
void bands_copy_pixels(uint32_t* dst, const uint32_t* src, int64_t n);

using row_band_fn = void (*)(void* ctx, int32_t y0, int32_t y1);

// Bands a pass's loop is split into (fewer when the frame has fewer rows).
constexpr int32_t row_band_count = 8;

// Runs fn(ctx, y0, y1) over rows 0 .. rows - 1 in bands; the caller takes bands too and returns
// when every band is done. Outside a rows' pass the caller runs them all, in row order, except
// the engine thread with a crew up on frames of row_bands_lead_rows and more: the crew waiting
// for the next pass takes them then. The bands are the same either way.
void row_bands_run(int32_t rows, row_band_fn fn, void* ctx);
constexpr int32_t row_bands_lead_rows = 1080;
// The same in `bands` bands (at most one a row; 1 or less: one band) instead of
// row_band_count: loops whose rows cost unevenly balance better over more, smaller bands.
// The bands depend only on rows and bands, never on the threads.
void row_bands_run_in(int32_t rows, int32_t bands, row_band_fn fn, void* ctx);
// True when row_bands_run, called now from this thread, would hand bands to other threads (a
// rows' pass of two or more threads is open; the engine thread's frames of row_bands_lead_rows
// and more between passes aside): a caller whose bands cost more than its whole loop then draws
// whole when it would be alone.
bool row_bands_shared();

// A rows' pass of `threads` rendering threads, opened before they are released (it also
// releases the crew waiting in bands_crew_wait). Each calls row_bands_help() after its own
// rows: it takes waiting bands until every one of them has called it, which closes the pass.
void row_bands_open(int32_t threads);
void row_bands_help();

// Copies a frame of rows x width pixels (src null: clears it) in row bands, so threads of the
// pass with no row left share a row's whole-frame copy; small frames go in one call.
void row_bands_copy_pixels(uint32_t* dst, const uint32_t* src, int64_t width, int32_t rows);
