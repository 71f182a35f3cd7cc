// The crypto source at 1280x720 beside BM_memcpy_frame_1280x720: the render (clear and the
// puzzle picture), the two polar tables' build, the key solver after position 84, a game-stage
// frame, a 20-letter wheel chain and the bit grid.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/pack.h"

#include "bench/bench_source.h"
#include "bench/bench_util.h"
#include "sources/scenes/crypto/crypto.h"

namespace {
void crypto_ready() {
  source_ctx c{};
  crypto_proc(SRC_MSG_INIT, &c);
}
void crypto_release() {
  source_ctx c{};
  crypto_proc(SRC_MSG_SHUTDOWN, &c);
}

void BM_crypto_render_1280x720(benchmark::State& state) {
  bench_source_run(state, crypto_proc, {}, false, crypto_ready, crypto_release);
}
BENCHMARK(BM_crypto_render_1280x720)->Unit(benchmark::kMillisecond);

void BM_crypto_polar_tables_1280x720(benchmark::State& state) {
  std::vector<int32_t> a(size_t(kBenchW) * kBenchH), b(a.size());
  for (auto _ : state) {
    crypto_polar_build(a.data(), b.data(), kBenchW, kBenchH);
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_crypto_polar_tables_1280x720)->Unit(benchmark::kMillisecond);

// A made-up key of 256 bytes, a built board and a walk through positions 0..84; each round
// solves from there and puts the rewound pointers back.
void BM_crypto_solve_after_84(benchmark::State& state) {
  BenchScreen screen;
  static crypto_state s;
  std::memset(&s, 0, sizeof s);
  image key{};
  img_alloc8(&key, 16, 16);
  uint32_t seed = 7;
  for (int i = 0; i < 256; ++i) {
    seed = seed * 214013u + 2531011u;
    key.pixels[i] = (seed >> 16 & 1) ? 255 : 0;
  }
  crypto_build_board(&s, &key);
  img_free(&key);
  for (int i = 0; i < 85 * 5 - 1; ++i) crypto_walk_step(&s);
  crypto_node nodes[crypto_board_max];
  std::memcpy(nodes, s.nodes, sizeof nodes);
  int won = 0;
  for (auto _ : state) {
    won += crypto_solve(&s, s.walk_pos, 0, 0);
    std::memcpy(s.nodes, nodes, sizeof nodes);
  }
  if (won != static_cast<int>(state.iterations())) state.SkipWithError("the solve did not win");
}
BENCHMARK(BM_crypto_solve_after_84)->Unit(benchmark::kMicrosecond);

// 315 stars, 41 lines, 126 terrain pieces, the enemies, the ship and its shot, 6 s in.
void BM_crypto_game_frame_1280x720(benchmark::State& state) {
  if (!bench_open_pack(state)) return;
  BenchScreen screen;
  auto s = std::make_unique<crypto_state>();
  std::memset(s.get(), 0, sizeof *s);
  eng_time_ms = 0;
  crypto_game_init(s.get());
  for (int n = 0; n < 375; ++n) {
    eng_time_ms += 16;
    crypto_game_update(s.get(), 16);
  }
  std::vector<uint32_t> frame = bench_frame();
  for (auto _ : state) {
    crypto_game_render(frame.data(), s.get());
    benchmark::DoNotOptimize(frame.data());
  }
  crypto_game_release();
  pack_close();
  bench_set_fps(state);
}
BENCHMARK(BM_crypto_game_frame_1280x720)->Unit(benchmark::kMillisecond);

void BM_crypto_wheel_chain_20_1280x720(benchmark::State& state) {
  BenchScreen screen;
  auto s = std::make_unique<crypto_state>();
  std::memset(s.get(), 0, sizeof *s);
  for (int j = 0; j < 27; ++j) s->ring_letters[0][j] = static_cast<int8_t>(j % 26 + 1);
  std::vector<uint32_t> frame = bench_frame();
  for (auto _ : state) {
    crypto_draw_wheel_chain(s.get(), frame.data(), 400, 200, 40, 27, "CRYPTOWHEELSTURNINGS", 0, 0, 0.1f, 0,
                            "                    ", 0);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_crypto_wheel_chain_20_1280x720)->Unit(benchmark::kMillisecond);

// 32 bytes (256 bits): eight calls of 30 squares and the whitening ninth, per round.
void BM_crypto_bit_grid_1280x720(benchmark::State& state) {
  BenchScreen screen;
  auto s = std::make_unique<crypto_state>();
  std::memset(s.get(), 0, sizeof *s);
  uint8_t bytes[32], shown[256] = {};
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  s->grid_bytes = bytes;
  s->grid_shown = shown;
  s->grid_byte_count = 32;
  std::vector<uint32_t> frame = bench_frame();
  for (auto _ : state) {
    for (int k = 0; k < 10; ++k) crypto_reveal_bits(frame.data(), s.get());
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_crypto_bit_grid_1280x720)->Unit(benchmark::kMicrosecond);
}  // namespace
