// TrueType text in glyphs per second, and the rotated, zoomed sprite filling a 1280x720 frame.
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/icon.h"
#include "gfx/image.h"
#include "gfx/ttf.h"

namespace {
void text_bench(benchmark::State& state, const char* font, uint8_t size) {
  const std::string pack = std::string("\"") + SORM_BUILD_DIR + "/sormandelix.dat\"";
  // An entry offset of 0 counts as missing, so a pack that opens but holds no Arial also skips the
  // benchmark.
  if (pack_open(pack.c_str()) != 0 || pack_entry_offset("fonts/arial.ttf") == 0) {
    state.SkipWithError("no data pack with fonts");
    return;
  }
  gfx_ttf_init();
  const std::string line = "The quick brown fox jumps over the lazy dog 0123456789\n";
  const std::string s = line + line + line;
  int64_t glyphs = 0;
  // Newlines are left out but spaces count: each line gives 54 glyphs, so the three lines give 162
  // per call.
  for (char c : s) glyphs += c != '\n';
  image out{};
  for (auto _ : state) {
    if (gfx_ttf_text(reinterpret_cast<const uint8_t*>(s.data()), false, static_cast<int32_t>(s.size()),
                     font, size, 1.0f, 1.3f, &out, 4, 4, true) != 0) {
      state.SkipWithError("text failed");
      break;
    }
    benchmark::DoNotOptimize(out.pixels);
  }
  // A failed call breaks out of the loop rather than returning, so the image is still freed and
  // the pack still closed here.
  img_free(&out);
  // The library divides iterations times 162 by the elapsed time, which gives glyphs per second.
  state.counters["glyphs"] = benchmark::Counter(static_cast<double>(state.iterations() * glyphs),
                                                benchmark::Counter::kIsRate);
  pack_close();
}

void BM_ttf_text_sans_20(benchmark::State& state) { text_bench(state, "fonts\\arial.ttf", 20); }
void BM_ttf_text_sans_50(benchmark::State& state) { text_bench(state, "fonts\\arial.ttf", 50); }

// A 640x360 picture turned by 0.3 rad and zoomed 2x over the centre of the frame.
void BM_rotozoom_1280x720(benchmark::State& state) {
  // The screen size is global, so it is saved here and put back after the loop for the benchmarks
  // that follow.
  const int32_t old_w = screen_width, old_h = screen_height;
  screen_width = kBenchW;
  screen_height = kBenchH;
  image img{};
  img_alloc32(&img, 640, 360);
  const auto src = bench_frame(640, 360, 7);
  // src.size() counts pixels, so it is multiplied by 4 to get bytes: 640 * 360 * 4 = 921,600.
  std::memcpy(img.pixels, src.data(), src.size() * 4);
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * kBenchH);
  float angle = 0.3f;
  for (auto _ : state) {
    // The angle stays at 0.3 in each iteration and the frame is not cleared, so the same pose is
    // drawn over itself.
    gfx_sprite_rotozoom(frame.data(), 0, kBenchW / 2, kBenchH / 2, 2.0f, angle, &img);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  img_free(&img);
  screen_width = old_w;
  screen_height = old_h;
  bench_set_fps(state);
}
}  // namespace

BENCHMARK(BM_ttf_text_sans_20);
BENCHMARK(BM_ttf_text_sans_50);
BENCHMARK(BM_rotozoom_1280x720);
