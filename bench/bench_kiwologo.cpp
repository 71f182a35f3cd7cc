// The logo sources at 1280x720 beside BM_memcpy_frame_1280x720: the client logo in mid-flight
// and at rest, the disc packing of its mask at 1280x720 and 1920x1080 (seconds), and the
// particle source's tick and render over its whole 24-second animation in 20-ms frames.
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/picture.h"
#include "core/clock.h"
#include "sources/generative/kiwologo/kiwologo.h"
#include "sources/generative/particles/particles.h"

namespace {
// Each iteration draws one logo frame at from_ms + t, with t stepping 20 ms and wrapping at
// span_ms. The disc table is built before the loop, so only drawing is timed, and an empty table
// ends the run with an error instead of timing a frame without discs.
void frames(benchmark::State& state, int32_t from_ms, int32_t span_ms) {
  BenchScreen screen;
  if (!bench_open_pack(state)) return;
  kiwologo_prepare();
  if (kiwologo_state.disc_count == 0) {
    state.SkipWithError("no discs packed");
    pack_close();
    return;
  }
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  int32_t t = 0;
  for (auto _ : state) {
    kiwologo_draw(frame.data(), from_ms + t, &kiwologo_state.rows[1]);
    // A span of 5120 gives t the values 0, 20 up to 5100, which is 256 frames, and then 0 again. A
    // span of 0 must take the other branch, because a remainder by zero is undefined; t then stays
    // 0 and the same moment is drawn every time.
    t = span_ms > 0 ? (t + 20) % span_ms : 0;
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.counters["discs"] = kiwologo_state.disc_count;
  bench_set_fps(state);
  kiwologo_release();
  pack_close();
}

// The pack's pictures scaled to w x h by nearest pixels, so the mask stays exactly black inside.
std::vector<uint32_t> scaled(const image& img, int32_t w, int32_t h) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  const uint32_t* px = reinterpret_cast<const uint32_t*>(img.pixels);
  // In the index below, y * height / h is cut to a whole source row before it is multiplied by the
  // width; multiplying first would land between rows. From 640 pixels to 1280, x = 1279 reads
  // column 639, so the last pixel stays inside the source.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      out[static_cast<size_t>(y) * w + x] =
          px[static_cast<int64_t>(y) * img.height / h * img.width + static_cast<int64_t>(x) * img.width / w];
  return out;
}

void pack(benchmark::State& state, int32_t w, int32_t h) {
  const int32_t ow = screen_width, oh = screen_height;
  if (!bench_open_pack(state)) return;
  image mask{}, colours{};
  img_load("kiwologo/kiwologo_bw_sm.tga", &mask, -1, -1);
  img_load("kiwologo/kiwologo_sm_updateex.tga", &colours, -1, -1);
  // scaled() reads the pixels as 32-bit words, so both pictures must be loaded and of kind 2
  // before it may run.
  if (mask.pixels && colours.pixels && mask.kind == 2 && colours.kind == 2) {
    const std::vector<uint32_t> m = scaled(mask, w, h), c = scaled(colours, w, h);
    // The packing call takes no width or height, so the screen globals are set to the size of the
    // scaled pictures. They are put back below on both branches.
    screen_width = w, screen_height = h;
    std::vector<kiwologo_disc> discs(kiwologo_disc_capacity);
    int32_t n = 0;
    for (auto _ : state) {
      kiwologo_pack_discs(m.data(), c.data(), discs.data(), &n, kiwologo_disc_capacity);
      benchmark::DoNotOptimize(discs.data());
    }
    state.counters["discs"] = n;
  } else {
    state.SkipWithError("logo pictures missing from the data pack");
  }
  img_free(&mask);
  img_free(&colours);
  screen_width = ow, screen_height = oh;
  pack_close();
}
}  // namespace

static void BM_kiwologo_flight_1280x720(benchmark::State& state) { frames(state, 0, 5120); }
static void BM_kiwologo_rest_1280x720(benchmark::State& state) { frames(state, 6000, 0); }
static void BM_kiwologo_pack_1280x720(benchmark::State& state) { pack(state, 1280, 720); }
static void BM_kiwologo_pack_1920x1080(benchmark::State& state) { pack(state, 1920, 1080); }
BENCHMARK(BM_kiwologo_flight_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kiwologo_rest_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kiwologo_pack_1280x720)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_kiwologo_pack_1920x1080)->Unit(benchmark::kSecond)->Iterations(3);

static void BM_particles_frame_1280x720(benchmark::State& state) {
  BenchScreen screen;
  if (!bench_open_pack(state)) return;
  source_ctx c{};
  particles_proc(SRC_MSG_INIT, &c);
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  uint32_t* f = frame.data();
  const int32_t t0 = eng_time_ms;
  particles_block row{};
  for (auto _ : state) {
    // The zeroed row makes the first iteration take this branch, and later ones take it when the
    // animation has run out: with start_ms at 1000, once the clock reaches 25000. The restart
    // happens inside the timed loop.
    if (eng_time_ms - row.start_ms >= 24000 || row.start_ms == 0) {
      c = {};
      particles_proc(SRC_MSG_RESET, &c);
      // The live block is copied by value, so the ticks and renders below work on this function's
      // own row through m.params.
      row = *static_cast<particles_block*>(c.live_block);
    }
    // The clock moves by the same 20 ms that time_step reports, so time read from either one
    // agrees.
    eng_time_ms += 20;
    source_ctx m{};
    m.params = &row;
    m.time_step = 20;
    m.frame = &f;
    particles_proc(SRC_MSG_TICK, &m);
    particles_proc(SRC_MSG_RENDER, &m);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
  particles_release();
  eng_time_ms = t0;
  pack_close();
}
BENCHMARK(BM_particles_frame_1280x720)->Unit(benchmark::kMillisecond);
