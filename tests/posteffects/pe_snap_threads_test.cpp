// FADER SNAP on stage 1 every frame while GRAP MAP reads the same fader map on stages 0 and 2
// and fader 1 wipes through it: stage 0 renders on the engine thread, stages 1 and 2 on two
// render workers, all in the same rows' pass. Clean under ThreadSanitizer; after every frame
// the map holds the grey of row 1's picture of that frame, and two runs give the same frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/xfade.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_threads_fixture.h"

namespace {
uint32_t pixel(int32_t row, int32_t x, int32_t y, int32_t t) {
  return static_cast<uint32_t>((x * 5 + t / 8 + row * 40) & 255) | static_cast<uint32_t>((y * 3 + row * 70) & 255) << 8 |
         static_cast<uint32_t>((x ^ y ^ (t / 40)) & 255) << 16;
}

void pattern(int32_t row, uint32_t* frame) {
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[static_cast<size_t>(y) * screen_width + x] = pixel(row, x, y, eng_time_ms);
}

class PeSnapThreads : public PeThreadsFixture {
 protected:
  static constexpr int32_t kMap = 1;

  // One run of `frames` frames, stage 1 asked to snap before each; the hash of every output.
  std::vector<uint64_t> snapping_run(int frames) {
    testsup::ScratchDir dir;
    prepare(160, 120, pattern);
    std::vector<uint64_t> hashes;
    if (eng_run_start(eng_run_options{.light = 1}) != 1) return hashes;
    EXPECT_EQ(eng_render_mode, 4);
    EXPECT_GT(fader_map_count, kMap);
    mix_state.fader_map = kMap;
    fader_set_mode("map");
    mix_state.cross_fade = 128;
    mix_state.cross_fade2 = 0;
    mix_state.cross_fade3 = 0;
    for (int32_t s : {0, 2}) {
      stage(s)->grad_map = 1;
      stage(s)->grad_map_pic = kMap;
      stage(s)->grad_map_level = 200;
    }
    const size_t n = static_cast<size_t>(screen_width) * screen_height;
    for (int f = 0; f < frames; ++f) {
      stage(1)->fader_snap_take = 1;
      if (eng_run_frames(1) != 1) break;
      const uint8_t* plane = fader_map_plane(kMap);
      if (!plane) break;
      for (int32_t y = 0; y < screen_height; ++y)
        for (int32_t x = 0; x < screen_width; ++x) {
          const uint32_t p = pixel(1, x, y, eng_time_ms);
          const int32_t grey = static_cast<int32_t>((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)) / 3;
          if (plane[static_cast<size_t>(y) * screen_width + x] != grey) {
            ADD_FAILURE() << "frame " << f << " at " << x << "," << y;
            return hashes;
          }
        }
      hashes.push_back(hash(frame_pool.frame_output, n * 4));
    }
    eng_shutdown();
    return hashes;
  }
};

TEST_F(PeSnapThreads, SnapOnOneWorkerWhileOthersReadTheMap) {
  ASSERT_EQ(open_pack(), 0);
  const auto a = snapping_run(60);
  ASSERT_EQ(a.size(), 60u);
  EXPECT_NE(a[0], a[1]);
  EXPECT_EQ(snapping_run(60), a);
}
}  // namespace
