// Each overlay kind drawing one 1280x720 frame (compare with BM_memcpy_frame_1280x720).
#include <cstring>

#include "bench/bench_util.h"
#include "core/clock.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "mixer/overlays/overlay_gen.h"
#include "mixer/overlays/overlay_kernels.h"

namespace {
// A spectrum like music: loud low bins falling off, some peaks.
void bench_spectrum() {
  // Bin 0 gets 0.002 + 0.05 = 0.052. Bins 3, 40, 77 and so on get 0.03 more, so bin 3 stands at
  // 0.0445 between neighbours below 0.02.
  for (int i = 0; i < sound_spectrum_size; ++i)
    sound_spectrum[i] = 0.002f + 0.05f / static_cast<float>(1 + i) + (i % 37 == 3 ? 0.03f : 0.0f);
}

// Takes the printer's place and drops the text.
void no_print(uint32_t*, int32_t, int32_t, int32_t, const char*) {}

// The frame is not restored between runs, so each pass draws over the result of the one before.
// The tables and the spectrum are set up ahead of the loop.
void run_kind(benchmark::State& state, overlay_render_proc proc, int32_t level, int32_t param) {
  BenchScreen screen;
  gfx_init();
  bench_spectrum();
  auto frame = bench_frame();
  for (auto _ : state) {
    proc(frame.data(), nullptr, level, param);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
}  // namespace

static void BM_overlay_fade(benchmark::State& s) { run_kind(s, overlay_gen_fade, 2047, 0); }
static void BM_overlay_flash(benchmark::State& s) { run_kind(s, overlay_gen_flash, 300, 0); }
static void BM_overlay_rgb_split(benchmark::State& s) {
  run_kind(s, overlay_gen_rgb_split, 1023, 2);
}
// Calls the plain row kernel directly, so it needs neither the tables nor the spectrum that
// run_kind prepares.
static void BM_overlay_rgb_split_ref(benchmark::State& state) {
  BenchScreen screen;
  auto frame = bench_frame();
  for (auto _ : state) {
    overlay_rgb_split_rows_ref(frame.data(), kBenchW, kBenchH, 127, 1, 2);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
static void BM_overlay_pic(benchmark::State& state) {
  BenchScreen screen;
  gfx_init();
  image pic{};
  if (!img_alloc32(&pic, kBenchW, kBenchH)) {
    state.SkipWithError("no memory");
    return;
  }
  pic.alpha_mode = 2;
  auto src = bench_frame(kBenchW, kBenchH, 5);
  // Gives the alpha byte a sawtooth: pixel 37 gets 259 & 255 = 3. As 7 is odd, 256 pixels in a row
  // pass through all 256 values.
  for (size_t i = 0; i < src.size(); ++i) src[i] |= static_cast<uint32_t>(i * 7 & 255) << 24;
  std::memcpy(pic.pixels, src.data(), src.size() * 4);
  overlay_gen_pic_image = &pic;
  run_kind(state, overlay_gen_pic, 1500, 0);
  // pic lives on this stack frame, so the global pointer is cleared before the pixels are freed
  // and the function returns.
  overlay_gen_pic_image = nullptr;
  img_free(&pic);
}
static void BM_overlay_fft_osci(benchmark::State& s) {
  // The shift binds tighter than the OR: 640 fills the low ten bits and 360 sits above them, 640 +
  // 360 * 1024 = 369280, before the two flags are added.
  run_kind(s, overlay_gen_fft_osci, 2047,
           640 | 360 << 10 | OVERLAY_OSCI_LINES | OVERLAY_OSCI_RINGS);
}
static void BM_overlay_fft_osci_level1(benchmark::State& s) {
  // Same param as above, so only the level differs between the two figures.
  run_kind(s, overlay_gen_fft_osci, 1, 640 | 360 << 10 | OVERLAY_OSCI_LINES | OVERLAY_OSCI_RINGS);
}
static void BM_overlay_fft_lines(benchmark::State& s) {
  run_kind(s, overlay_gen_fft_lines, 2047, 0);
}
static void BM_overlay_fft_lines_level64(benchmark::State& s) {
  run_kind(s, overlay_gen_fft_lines, 64, 0);
}
static void BM_overlay_fft_hex(benchmark::State& s) {
  // The text printer comes with the GUI; this measures the formatting of 512 values.
  const overlay_print_fn keep = overlay_hex_print;
  // The hook is global, so the old printer is put back after the run for whatever follows.
  overlay_hex_print = no_print;
  run_kind(s, overlay_gen_fft_hex, 2047, 0);
  overlay_hex_print = keep;
}
BENCHMARK(BM_overlay_fade);
BENCHMARK(BM_overlay_flash);
BENCHMARK(BM_overlay_rgb_split);
BENCHMARK(BM_overlay_rgb_split_ref);
BENCHMARK(BM_overlay_pic);
BENCHMARK(BM_overlay_fft_osci);
BENCHMARK(BM_overlay_fft_osci_level1);
BENCHMARK(BM_overlay_fft_lines);
BENCHMARK(BM_overlay_fft_lines_level64);
BENCHMARK(BM_overlay_fft_hex);
