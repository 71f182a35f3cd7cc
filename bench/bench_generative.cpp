/*
 * Times the generated picture sources at 1280x720, either as whole frames or as a single kernel or
 * table fill. The shared path sends a source its init and reset, copies the block that the reset
 * hands back, and drives that copy with a clock moving 20 ms per iteration. Izocube and strings
 * run their own loops because they change the copied block before drawing, and sarvelo checks its
 * pictures before it joins the shared path. The sources work on global state such as the engine
 * clock and the spectrum, so whatever a loop changes there is set back to zero after it.
 */
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "core/clock.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/random.h"
#include "sources/generative/curves.h"
#include "sources/generative/izocube.h"
#include "sources/generative/plasma.h"
#include "sources/generative/plasma_kernels.h"
#include "sources/generative/sarvelo.h"
#include "sources/generative/scratch.h"
#include "sources/generative/strings.h"

namespace {
// One source's reset into a row block, then its render (and tick) per iteration at 1280x720.
template <typename Block>
void run_source(benchmark::State& state, source_proc proc, bool tick) {
  BenchScreen screen;
  // A fixed seed makes the random choices that follow the same on every run, so that the figures
  // can be compared.
  gfx_srand(1);
  // The buffer has one row more than the picture, 1280 * 721 = 922,880 pixels.
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  source_ctx c{};
  proc(SRC_MSG_INIT, &c);
  c = {};
  proc(SRC_MSG_RESET, &c);
  // Block must be the type that this source's reset puts in live_block, because the cast is
  // unchecked. The messages below are given this copy as their parameters, not the live block.
  Block block = *static_cast<Block*>(c.live_block);
  int32_t t = 0;
  for (auto _ : state) {
    // The clock and time_step must advance by the same 20 ms, or a source that reads both would
    // see two different speeds.
    eng_time_ms = t += 20;
    source_ctx m{};
    m.params = &block;
    m.time_step = 20;
    if (tick) proc(SRC_MSG_TICK, &m);
    // The source gets a pointer to this pointer and could move it, so it is taken afresh from the
    // buffer for each render.
    uint32_t* f = frame.data();
    m.frame = &f;
    proc(SRC_MSG_RENDER, &m);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  eng_time_ms = 0;
  bench_set_fps(state);
}
}  // namespace

static void BM_plasma_frame_1280x720(benchmark::State& state) {
  run_source<plasma_params>(state, plasma_proc, false);
}
BENCHMARK(BM_plasma_frame_1280x720);

// Ref selects the reference or the normal kernel at compile time, so both run on the same tables,
// offsets and palette and their times compare directly.
template <bool Ref>
static void plasma_kernel(benchmark::State& state) {
  std::vector<uint8_t> t1(plasma_side * plasma_side), t2(t1.size());
  plasma_table_fill(t1.data(), plasma_init_waves[0]);
  plasma_table_fill(t2.data(), plasma_init_waves[1]);
  uint32_t pal[257];
  // This is a grey ramp: entry 128 is 0x808080 and entry 255 is 0xFFFFFF. The extra entry 256
  // carries into the top byte and becomes 0x01010100, so it does not continue the ramp.
  for (int i = 0; i < 257; ++i) pal[i] = static_cast<uint32_t>(i * 0x010101);
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * kBenchH);
  for (auto _ : state) {
    (Ref ? plasma_rows_ref : plasma_rows)(frame.data(), kBenchW, kBenchH, t1.data(), 480, 1200,
                                          t2.data(), 640, 900, plasma_side, pal);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
static void BM_plasma_kernel_1280x720(benchmark::State& state) { plasma_kernel<false>(state); }
static void BM_plasma_kernel_ref_1280x720(benchmark::State& state) { plasma_kernel<true>(state); }
BENCHMARK(BM_plasma_kernel_1280x720);
BENCHMARK(BM_plasma_kernel_ref_1280x720);

// A gen request's table rebuild (1920 x 1920), the time one frame is late by.
static void BM_plasma_rebuild(benchmark::State& state) {
  std::vector<uint8_t> t(plasma_side * plasma_side);
  for (auto _ : state) {
    plasma_table_fill(t.data(), plasma_init_waves[0]);
    benchmark::DoNotOptimize(t.data());
  }
}
BENCHMARK(BM_plasma_rebuild)->Unit(benchmark::kMillisecond);

static void BM_curves_frame_1280x720(benchmark::State& state) {
  run_source<curves_state>(state, curves_proc, true);
}
BENCHMARK(BM_curves_frame_1280x720)->Unit(benchmark::kMillisecond);

static void BM_scratch_frame_1280x720(benchmark::State& state) {
  run_source<scratch_state>(state, scratch_proc, true);
}
BENCHMARK(BM_scratch_frame_1280x720)->Unit(benchmark::kMillisecond);

// The reset field of 999 boxes in three colours over a fourth.
static void BM_izocube_frame_1280x720(benchmark::State& state) {
  BenchScreen screen;
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  source_ctx c{};
  izocube_proc(SRC_MSG_RESET, &c);
  // The colours are set in a copy, which leaves the live block as the reset made it. Three colours
  // get a single channel at 200, each a different one, and the fourth is an even 20.
  izocube_block b = *static_cast<izocube_block*>(c.live_block);
  b.col[0][2] = 200;
  b.col[1][1] = 200;
  b.col[2][0] = 200;
  b.col[3][0] = b.col[3][1] = b.col[3][2] = 20;
  int32_t t = 0;
  for (auto _ : state) {
    // The time is passed as an argument, so the engine clock is not touched here; the first frame
    // is drawn at 20.
    izocube_render(&b, t += 20, frame.data());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_izocube_frame_1280x720)->Unit(benchmark::kMillisecond);

// Six layers of 1900 x 1520 (rock 2300) pictures, three tiles each, blended by their alpha.
static void BM_sarvelo_frame_1280x720(benchmark::State& state) {
  BenchScreen screen;
  const std::string pack = std::string("\"") + SORM_BUILD_DIR + "/sormandelix.dat\"";
  if (pack_open(pack.c_str()) != 0) {
    state.SkipWithError("no data pack");
    return;
  }
  // The layers blend through the colour table the engine makes at start-up.
  if (!coltab) gfx_init();
  source_ctx c{};
  // Init is sent here so that the layers can be checked before anything is timed. run_source sends
  // it again, which is why the pack stays open until that call has returned.
  sarvelo_proc(SRC_MSG_INIT, &c);
  // Without its pictures the source draws nothing and the figure would mean nothing.
  for (int32_t i = 0; i < sarvelo_layer_count; ++i)
    if (!sarvelo_layer(i) || !sarvelo_layer(i)->pixels) {
      state.SkipWithError("sarvelo layers missing from the data pack");
      pack_close();
      return;
    }
  run_source<sarvelo_block>(state, sarvelo_proc, true);
  pack_close();
}
BENCHMARK(BM_sarvelo_frame_1280x720)->Unit(benchmark::kMillisecond);

// The strings over a moving spectrum: five strings (type 0), and one string over the grid
// with its blades (type 1).
static void strings_frames(benchmark::State& state, const char* type_line) {
  BenchScreen screen;
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  source_ctx c{};
  strings_proc(SRC_MSG_RESET, &c);
  // The type line below is loaded into this copy after the reset, so it overrides the reset's
  // choice without changing the live block.
  strings_block* b = new strings_block(*static_cast<strings_block*>(c.live_block));
  source_ctx l{};
  l.params = b;
  l.line = type_line;
  strings_proc(SRC_MSG_LOAD_LINE, &l);
  int32_t t = 0, n = 0;
  for (auto _ : state) {
    eng_time_ms = t += 20;
    // This is a ramp of sixteen steps from 0 to 0.9375 that moves by one bin per frame: n = 3, k =
    // 15 gives 18 % 16 = 2, so 0.125.
    for (int k = 0; k < 20; ++k) sound_spectrum[k] = static_cast<float>((n + k) % 16) / 16.0f;
    ++n;
    source_ctx m{};
    m.params = b;
    uint32_t* f = frame.data();
    m.frame = &f;
    strings_proc(SRC_MSG_RENDER, &m);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  // The spectrum is shared by the sources, so these 20 bins are silenced for whatever runs next.
  for (int k = 0; k < 20; ++k) sound_spectrum[k] = 0.0f;
  eng_time_ms = 0;
  delete b;
  bench_set_fps(state);
}
static void BM_strings_five_frame_1280x720(benchmark::State& state) { strings_frames(state, "type,0"); }
static void BM_strings_single_frame_1280x720(benchmark::State& state) { strings_frames(state, "type,1"); }
BENCHMARK(BM_strings_five_frame_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strings_single_frame_1280x720)->Unit(benchmark::kMillisecond);
