// Rings and discs at 1280x720: one "frame" is 64 rings (or discs) of radii 8..512 spread over
// the frame; items are primitives drawn.
#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/rings.h"

namespace {
// Draw receives both frames for each primitive, so drawers that copy from a source picture share
// this loop with those that ignore it.
template <typename Draw>
void run(benchmark::State& state, Draw draw) {
  // The draw calls pass no frame size; it is set in these shared variables before any set-up or
  // drawing.
  screen_width = kBenchW;
  screen_height = kBenchH;
  // A null coltab means the tables are not there yet, so a later benchmark in the same process
  // skips the set-up.
  if (!coltab) gfx_init();
  auto dst = bench_frame(kBenchW, kBenchH, 3), src = bench_frame(kBenchW, kBenchH, 4);
  for (auto _ : state) {
    // For i = 4 the centre is (1588 % 1280, 844 % 720) = (308, 124) and the radius 40. Centres
    // stay inside the frame, but large circles cross its edges: radius 512 is taller than 720
    // rows.
    for (int i = 0; i < 64; ++i)
      draw(dst.data(), src.data(), (i * 397) % kBenchW, (i * 211) % kBenchH, 8 + i * 8);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
  // One iteration draws 64 primitives, so the item rate is 64 times the frame rate.
  state.SetItemsProcessed(state.iterations() * 64);
}
const uint8_t kCol[3] = {250, 120, 30};
}  // namespace

static void BM_ring_64_1280x720(benchmark::State& st) {
  run(st, [](uint32_t* d, const uint32_t*, int x, int y, int r) { gfx_ring(d, x, y, r, kCol); });
}
static void BM_ring_alpha_64_1280x720(benchmark::State& st) {
  run(st, [](uint32_t* d, const uint32_t*, int x, int y, int r) { gfx_ring_alpha(d, x, y, r, kCol, 128); });
}
static void BM_ring_aa_64_1280x720(benchmark::State& st) {
  run(st, [](uint32_t* d, const uint32_t*, int x, int y, int r) { gfx_ring_aa(d, x, y, r, kCol, 200); });
}
static void BM_ring_aa_random_octants_64_1280x720(benchmark::State& st) {
  run(st, [](uint32_t* d, const uint32_t*, int x, int y, int r) {
    gfx_ring_aa_random_octants(d, x, y, r, 128, kCol, 200);
  });
}
static void BM_disc_aa_64_1280x720(benchmark::State& st) {
  // Dividing by 4 turns the loop's radii of 8 to 512 into 2 to 128.
  run(st, [](uint32_t* d, const uint32_t*, int x, int y, int r) { gfx_disc_aa(d, x, y, r / 4, kCol, 128); });
}
static void BM_fill_disc_frame_64_1280x720(benchmark::State& st) {
  run(st, [](uint32_t* d, const uint32_t* s, int x, int y, int r) { gfx_fill_disc_frame(d, x, y, r / 4, s, 150); });
}
BENCHMARK(BM_ring_64_1280x720);
BENCHMARK(BM_ring_alpha_64_1280x720);
BENCHMARK(BM_ring_aa_64_1280x720);
BENCHMARK(BM_ring_aa_random_octants_64_1280x720);
BENCHMARK(BM_disc_aa_64_1280x720);
BENCHMARK(BM_fill_disc_frame_64_1280x720);
