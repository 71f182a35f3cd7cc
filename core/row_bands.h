// Row bands: a whole-frame pass split into a fixed number of bands of rows, which the render
// threads that have no row left to render in the current pass may take. Each band writes only
// its own rows and the split never depends on who helps, so a frame is the same whichever
// thread runs which band.
#pragma once
#include <cstdint>

using row_band_fn = void (*)(void* ctx, int32_t y0, int32_t y1);

// Bands a pass is split into (fewer when the frame has fewer rows).
constexpr int32_t row_band_count = 8;

// Runs fn(ctx, y0, y1) over rows 0 .. rows - 1 in bands; the caller takes bands too and returns
// when every band is done. Outside a render pass the caller runs them all, in row order.
void row_bands_run(int32_t rows, row_band_fn fn, void* ctx);

// A render pass of `threads` rendering threads: opened before they are released. Each calls
// row_bands_help() after its own rows: it takes waiting bands until every one of them has
// called it, which closes the pass.
void row_bands_open(int32_t threads);
void row_bands_help();
