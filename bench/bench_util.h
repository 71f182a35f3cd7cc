// Shared by the benchmarks: every per-pixel benchmark runs on a 1280x720 frame and reports
// frames per second; BM_memcpy_frame_1280x720 copies the same frame in the same run, so the
// ratio to it stays meaningful on a noisy machine (scripts/bench.sh prints the ratios).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"

constexpr int kBenchW = 1280;
constexpr int kBenchH = 720;

inline void bench_set_fps(benchmark::State& state) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A deterministic frame of 32-bit pixels with some structure, so kernels see varied data.
inline std::vector<uint32_t> bench_frame(int w = kBenchW, int h = kBenchH, uint32_t seed = 1) {
  std::vector<uint32_t> f(static_cast<size_t>(w) * h);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 214013u + 2531011u;
      uint32_t n = (s >> 16) & 31;
      f[static_cast<size_t>(y) * w + x] =
          ((x * 255 / w + n) & 255) << 16 | ((y * 255 / h + n) & 255) << 8 | ((x ^ y) & 255);
    }
  return f;
}

// The lines of a setting written with ';' between them, in order.
inline std::vector<std::string> bench_setting_lines(const char* setting) {
  std::vector<std::string> lines;
  const std::string all = setting ? setting : "";
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find(';', at);
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Sets the engine's screen size to the benchmark frame for a scope.
struct BenchScreen {
  int32_t w = screen_width, h = screen_height;
  BenchScreen() {
    screen_width = kBenchW;
    screen_height = kBenchH;
  }
  ~BenchScreen() {
    screen_width = w;
    screen_height = h;
  }
};

// Opens the build's data pack and the colour tables; false (the benchmark skipped) without it.
inline bool bench_open_pack(benchmark::State& state) {
  const std::string pack = std::string("\"") + SORM_BUILD_DIR + "/sormandelix.dat\"";
  if (pack_open(pack.c_str()) != 0) {
    state.SkipWithError("no data pack");
    return false;
  }
  if (!coltab) gfx_init();
  return true;
}
