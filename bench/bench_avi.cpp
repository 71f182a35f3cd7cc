// Clip decoding: frames of the 720x576 interlaced MPEG-4 clip and of the 1280x720 MJPEG clip
// decoded to 32-bit and scaled to a 1280x720 frame, read in order and at random.
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "gfx/scale.h"
#include "sources/media/avi_reader.h"

namespace {

// Times fetching one clip frame and scaling it bilinearly to the benchmark size, for two clips in
// two read orders. The BM_ wrappers only choose the clip and the order. Opening the clip, building
// the weights and allocating the output come before the timed loop, so a round covers the fetch
// and the scale. A clip that does not open, has fewer than two frames or fails to deliver one is
// reported as skipped.
void decode_and_scale(benchmark::State& state, const char* name, bool random) {
  std::string path = std::string(SORM_BUILD_DIR) + "/dat/aviplay/" + name;
  avi_reader r;
  if (avi_open(path.c_str(), &r) != 0 || r.length < 2) {
    state.SkipWithError("test clip missing (build sorm_clips)");
    return;
  }
  img_build_bilinear_weights();
  std::vector<uint32_t> out(static_cast<size_t>(kBenchW) * kBenchH);
  uint32_t seed = 12345;
  int32_t n = 0;
  for (auto _ : state) {
    if (random) {
      // The fixed start value repeats the same order in every run: the first seed is 2644521496,
      // its upper half 40352, so a 100-frame clip starts at frame 52.
      seed = seed * 214013u + 2531011u;
      n = static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(r.length));
    } else {
      n = (n + 1) % r.length;
    }
    const uint8_t* bm = avi_get_frame(&r, n);
    if (!bm) {
      state.SkipWithError("frame not decoded");
      break;
    }
    img_scale_bilinear_opaque(out.data(), kBenchW, kBenchH, avi_bitmap_pixels(bm), r.width,
                              r.height, 0);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  avi_close(&r);
  bench_set_fps(state);
}

void BM_avi_720x576_sequential_to_1280x720(benchmark::State& s) {
  decode_and_scale(s, "clip_field_720.avi", false);
}
void BM_avi_720x576_random_to_1280x720(benchmark::State& s) {
  decode_and_scale(s, "clip_field_720.avi", true);
}
void BM_avi_1280x720_sequential_to_1280x720(benchmark::State& s) {
  decode_and_scale(s, "clip_hd_1280.avi", false);
}
void BM_avi_1280x720_random_to_1280x720(benchmark::State& s) {
  decode_and_scale(s, "clip_hd_1280.avi", true);
}

}  // namespace

BENCHMARK(BM_avi_720x576_sequential_to_1280x720);
BENCHMARK(BM_avi_720x576_random_to_1280x720);
BENCHMARK(BM_avi_1280x720_sequential_to_1280x720);
BENCHMARK(BM_avi_1280x720_random_to_1280x720);
