// DIFFERENCE, VERTICAL 3D, DITHER and the FONT cell kernels at 1280x720: fast (arg 1) and
// reference (arg 0) forms, beside BM_memcpy_frame_1280x720.
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "core/rng.h"
#include "gfx/coltab.h"
#include "posteffects/kernels/difference.h"
#include "posteffects/kernels/dither.h"
#include "posteffects/kernels/font_cells.h"
#include "posteffects/kernels/vertical3d.h"

namespace {
// Both frames are made once and carried from pass to pass: f receives the result in place, and
// that result is the input of the next pass. Argument 1 times the fast kernel, 0 the reference.
void BM_pe_difference(benchmark::State& state) {
  BenchScreen screen;
  auto f = bench_frame();
  auto still = bench_frame(kBenchW, kBenchH, 7);
  for (auto _ : state) {
    // The kept frame takes the frame received, so every pass compares two real frames.
    if (state.range(0)) pe_difference_kernel(still.data(), 0, f.data());
    else pe_difference_kernel_ref(still.data(), 0, f.data());
    // Makes the compiler treat the pixels as read from outside, so it can't drop or merge the
    // kernel's stores between passes.
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_difference)->Arg(1)->Arg(0);

void BM_pe_difference_grey(benchmark::State& state) {
  BenchScreen screen;
  // The colour tables are built only if no earlier benchmark has done so, and before the loop so
  // that their cost stays out of the timing.
  if (!coltab) gfx_init();
  auto f = bench_frame();
  auto still = bench_frame(kBenchW, kBenchH, 7);
  for (auto _ : state) {
    if (state.range(0)) pe_difference_grey_kernel(still.data(), 1, f.data());
    else pe_difference_grey_kernel_ref(still.data(), 1, f.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "fast light" : "ref light");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_difference_grey)->Arg(1)->Arg(0);

// Dither type in the second argument; the matrix is rebuilt every pass as the effect does. In
// place: later passes dither their own two colours, the work per pixel is the same.
void BM_pe_dither(benchmark::State& state) {
  BenchScreen screen;
  auto f = bench_frame();
  uint8_t m[256];
  const int32_t type = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    // The build sits ahead of the fast or reference choice, so both timings include it. The
    // returned side tells the kernel how much of m is in use; 256 bytes hold a matrix of up to
    // 16x16.
    const int32_t side = pe_dither_matrix(type, 20, m);
    if (state.range(0)) pe_dither_kernel(f.data(), m, side, 0xFFFFFF, 0);
    else pe_dither_kernel_ref(f.data(), m, side, 0xFFFFFF, 0);
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}
// Each pair is form, then type. Only type 0 has a reference run to compare with.
BENCHMARK(BM_pe_dither)->Args({1, 0})->Args({1, 3})->Args({1, 4})->Args({0, 0});

// Times one cell size and colour mode over generated glyphs. The size must be 8x8, 16x16 or 8x16
// and mix 0 or 1, since both index the reference table below.
void font_bench(benchmark::State& state, int32_t w, int32_t h, int32_t mix) {
  BenchScreen screen;
  // Bytes per glyph at one bit per pixel: 8 for 8x8, 32 for 16x16, 16 for 8x16.
  const int32_t per = w / 8 * h;
  std::vector<uint8_t> glyphs(static_cast<size_t>(256) * per);
  uint32_t s = 5;
  // A fixed start value gives every run the same glyphs. The byte comes from bits 16 to 23, as the
  // low bits of such a generator repeat quickly: 5 steps to 3601076, which gives 54.
  for (uint8_t& g : glyphs) g = static_cast<uint8_t>((s = s * 214013u + 2531011u) >> 16);
  uint8_t map[256];
  // Identity map: each code picks the glyph of the same number.
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  auto f = bench_frame();
  const pe_font_cells_fn fast = pe_font_cells_for(w, h, mix);
  static const pe_font_cells_fn refs[3][2] = {{pe_font_cells_8x8_luma_ref, pe_font_cells_8x8_rgb_ref},
                                              {pe_font_cells_16x16_luma_ref, pe_font_cells_16x16_rgb_ref},
                                              {pe_font_cells_8x16_luma_ref, pe_font_cells_8x16_rgb_ref}};
  // Must follow the row order of refs. Any size that is neither 8x8 nor 16 wide lands on the 8x16
  // row.
  const pe_font_cells_fn ref = refs[w == 8 && h == 8 ? 0 : w == 16 ? 1 : 2][mix];
  for (auto _ : state) {
    // In place: later passes redraw their own output, the work per cell is the same.
    (state.range(0) ? fast : ref)(f.data(), glyphs.data(), map);
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}
void BM_pe_font_cells_8x8_luma(benchmark::State& s) { font_bench(s, 8, 8, 0); }
void BM_pe_font_cells_8x8_rgb(benchmark::State& s) { font_bench(s, 8, 8, 1); }
void BM_pe_font_cells_16x16_luma(benchmark::State& s) { font_bench(s, 16, 16, 0); }
void BM_pe_font_cells_16x16_rgb(benchmark::State& s) { font_bench(s, 16, 16, 1); }
void BM_pe_font_cells_8x16_luma(benchmark::State& s) { font_bench(s, 8, 16, 0); }
void BM_pe_font_cells_8x16_rgb(benchmark::State& s) { font_bench(s, 8, 16, 1); }
BENCHMARK(BM_pe_font_cells_8x8_luma)->Arg(1)->Arg(0);
BENCHMARK(BM_pe_font_cells_8x8_rgb)->Arg(1)->Arg(0);
BENCHMARK(BM_pe_font_cells_16x16_luma)->Arg(1)->Arg(0);
BENCHMARK(BM_pe_font_cells_16x16_rgb)->Arg(1)->Arg(0);
BENCHMARK(BM_pe_font_cells_8x16_luma)->Arg(1)->Arg(0);
BENCHMARK(BM_pe_font_cells_8x16_rgb)->Arg(1)->Arg(0);

// Variant (0 line_luma .. 4 alfa_luma) and size in the second and third arguments.
void BM_pe_vertical3d(benchmark::State& state) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  const auto src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  const int32_t type = static_cast<int32_t>(state.range(1)), size = static_cast<int32_t>(state.range(2));
  for (auto _ : state) {
    if (state.range(0)) pe_v3d_draw(dst.data(), src.data(), type, size);
    else pe_v3d_draw_ref(dst.data(), src.data(), type, size);
    benchmark::ClobberMemory();
  }
  static const char* const names[5] = {"line_luma", "line_rgb", "wire_luma", "wire_rgb", "alfa_luma"};
  // The type indexes names directly, so registered types must stay within 0 to 4.
  state.SetLabel(std::string(names[type]) + (state.range(0) ? " fast" : " ref"));
  bench_set_fps(state);
}
// Each triple is form, type, size. Reference runs exist only for line_luma and wire_luma at size
// 32.
BENCHMARK(BM_pe_vertical3d)
    ->Args({1, 0, 32})->Args({0, 0, 32})->Args({1, 1, 32})->Args({1, 2, 32})->Args({0, 2, 32})
    ->Args({1, 3, 32})->Args({1, 4, 32})->Args({1, 0, 255})->Args({1, 4, 192})->Args({1, 4, 255})->Args({1, 1, 255});
}  // namespace
