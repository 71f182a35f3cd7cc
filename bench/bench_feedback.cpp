// The shifter's stages one by one (fade, scroll, twirl, shift map, fire), lumatron's two luma
// layers and the twister's walk, at 1280x720 (compare BM_memcpy_frame_1280x720; goals: each
// shifter stage within 3x, the twister within 10x).
#include <cstring>
#include <vector>

#include "bench/bench_source.h"
#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/imgcache.h"
#include "gfx/pe_kernels.h"
#include "sources/pictures/pictures.h"
#include "sources/pictures/shifter_kernels.h"

namespace {
constexpr size_t kN = size_t(kBenchW) * kBenchH;

void BM_shifter_fade_1280x720(benchmark::State& state) {
  if (!coltab) gfx_init();
  std::vector<uint32_t> f = bench_frame();
  for (auto _ : state) {
    // The table pointer starts 25,600 entries in, at row 100 when rows are 256 long. The fade has
    // one buffer for input and output, so each iteration fades the result of the one before.
    shifter_fade(f.data(), kN, coltab + 100 * 256);
    benchmark::DoNotOptimize(f.data());
  }
  bench_set_fps(state);
}

void BM_shifter_scroll_1280x720(benchmark::State& state) {
  BenchScreen screen;
  std::vector<uint32_t> a = bench_frame(), b(kN);
  for (auto _ : state) {
    pe_wrap_shift_copy(b.data(), a.data(), 37, 11);
    // The swap only exchanges the two vectors' buffers and copies no pixels. The picture just
    // written becomes the next input, as in a running feedback loop, and source and target stay
    // separate buffers.
    std::swap(a, b);
    benchmark::DoNotOptimize(a.data());
  }
  bench_set_fps(state);
}

void BM_shifter_twirl_1280x720(benchmark::State& state) {
  std::vector<uint32_t> a = bench_frame(), b(kN);
  // The generated map's reach: up to 7 rows down, 4 columns either way.
  std::vector<int32_t> table(kN);
  for (int y = 0; y < kBenchH; ++y)
    for (int x = 0; x < kBenchW; ++x) {
      // For x = 3, y = 5 the row is 5 + 26 % 8 = 7 and the column 3 + 18 % 8 - 4 = 1, so the entry
      // is 7 * 1280 + 1 = 8961. The clamps matter at the left, right and bottom edges, where the
      // offsets would otherwise give an index outside the frame.
      const int r = std::min(y + (x * 7 + y) % 8, kBenchH - 1), c = std::clamp(x + (y * 3 + x) % 8 - 4, 0, kBenchW - 1);
      table[size_t(y) * kBenchW + x] = r * kBenchW + c;
    }
  for (auto _ : state) {
    shifter_twirl(b.data(), a.data(), table.data(), kN);
    std::swap(a, b);
    benchmark::DoNotOptimize(a.data());
  }
  bench_set_fps(state);
}

void BM_shifter_shift_map_1280x720(benchmark::State& state) {
  std::vector<uint32_t> a = bench_frame(), b(kN);
  std::vector<uint8_t> map(kN);
  // The map values stay within 0 to 47; pixel 7, for example, gets 49 % 48 = 1.
  for (size_t i = 0; i < kN; ++i) map[i] = static_cast<uint8_t>((i * 7) % 48);
  for (auto _ : state) {
    shifter_shift(b.data(), a.data(), map.data(), kN);
    std::swap(a, b);
    benchmark::DoNotOptimize(a.data());
  }
  bench_set_fps(state);
}

void BM_shifter_fire_1280x720(benchmark::State& state) {
  std::vector<uint32_t> f = bench_frame();
  for (auto _ : state) {
    shifter_fire(f.data(), kBenchW, kBenchH);
    benchmark::DoNotOptimize(f.data());
  }
  bench_set_fps(state);
}

image screen_pic{}, square{};
// The two pictures are allocated and filled on the first call only, with screen_pic.pixels as the
// guard for both. The cache is emptied and refilled on every call, so it holds these two entries
// whatever ran before. They go in ahead of the messages because the sources are told that the pool
// is ready only once there is something in it.
void pools_ready() {
  if (!coltab) gfx_init();
  if (!screen_pic.pixels) {
    img_alloc32(&screen_pic, kBenchW, kBenchH);
    const std::vector<uint32_t> src = bench_frame(kBenchW, kBenchH, 5);
    std::memcpy(screen_pic.pixels, src.data(), src.size() * 4);
    img_alloc32(&square, 1024, 1024);
    const std::vector<uint32_t> sq = bench_frame(1024, 1024, 9);
    std::memcpy(square.pixels, sq.data(), sq.size() * 4);
  }
  imgcache_clear();
  imgcache_add(&screen_pic, "bench/screen", "bench");
  imgcache_add(&square, "bench/square", "bench");
  for (source_proc p : {lumatron_proc, twister_proc}) {
    source_ctx c{};
    p(SRC_MSG_INIT, &c);
    p(SRC_MSG_POOL_READY, &c);
  }
}
// Lumatron is released through its own function, twister through its shutdown message.
void pools_release() {
  lumatron_pool_release();
  source_ctx c{};
  twister_proc(SRC_MSG_SHUTDOWN, &c);
}

// Both layers cut and blitted over the whole frame (the luma windows of reset).
void BM_lumatron_two_layers_1280x720(benchmark::State& s) {
  bench_source_run(s, lumatron_proc, {"pic1,0", "pic2,0"}, true, pools_ready, pools_release);
}
void BM_twister_walk_1280x720(benchmark::State& s) {
  bench_source_run(s, twister_proc, {"fft,1"}, true, pools_ready, pools_release);
}
}  // namespace

BENCHMARK(BM_shifter_fade_1280x720);
BENCHMARK(BM_shifter_scroll_1280x720);
BENCHMARK(BM_shifter_twirl_1280x720);
BENCHMARK(BM_shifter_shift_map_1280x720);
BENCHMARK(BM_shifter_fire_1280x720);
BENCHMARK(BM_lumatron_two_layers_1280x720);
BENCHMARK(BM_twister_walk_1280x720);
