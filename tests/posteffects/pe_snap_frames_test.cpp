// Which frame a fader snap reaches: fader 1 wipes through map 0 (the black start-up map, no
// pack) with the map mode while its position moves on every frame, and stage 1 (Source 2)
// snaps on frame 2. In every render mode the wipe of frame 2 already follows the snapped grey,
// later frames keep it although Source 2 moves on, and the frames before show the black map.
// GRAP MAP at level 0 on stages 1 and 2 leaves their pictures alone and shows in their work
// frames the map levels they read: stage 1, after its own snap, the new map in frame 2; stage
// 2, beside it in the rows' pass of modes 2 and 4, the map of the frame before.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gfx/pe_kernels.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/xfade.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
constexpr int32_t W = 32, H = 16;

uint32_t pixel(int32_t row, int32_t i, int32_t t) {
  const uint32_t v = static_cast<uint32_t>(i * 37 + t / 4 + row * 101);
  return (v & 255) | ((v * 3) & 255) << 8 | ((v * 7 + 11) & 255) << 16;
}

void rows(int32_t row, uint32_t* frame) {
  for (int32_t i = 0; i < W * H; ++i) frame[i] = pixel(row, i, eng_time_ms);
}

int32_t grey(uint32_t p) { return static_cast<int32_t>((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)) / 3; }

class PeSnapFrames : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override {
    eng_shutdown();
    src_set_test_render(nullptr);
  }
};

TEST_P(PeSnapFrames, TheWipeFollowsTheSnapFromItsOwnFrame) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "fps25\nnosound\ntimeline_play\nres_x=" + std::to_string(W) + "\nres_y=" +
                                             std::to_string(H) + "\nrender_mth=" + std::to_string(GetParam()) + "\n");
  src_set_test_render(rows);
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(eng_render_mode, GetParam());
  ASSERT_EQ(fader_map_count, 1);  // the black map alone
  ASSERT_NE(fader_map_plane(0), nullptr);
  fader_set_mode("map");
  mix_state.fader_map = 0;
  mix_state.fader_rotate = 0;
  mix_state.fader_rotate_pos = 0;
  mix_state.fader_outline = 0;
  mix_state.cross_fade2 = 0;
  mix_state.cross_fade3 = 0;
  auto* stage1 = reinterpret_cast<pe_settings*>(stage_blocks[1]);
  for (int32_t s : {1, 2}) {
    auto* b = reinterpret_cast<pe_settings*>(stage_blocks[s]);
    b->grad_map = 1;
    b->grad_map_pic = 0;
    b->grad_map_level = 0;  // the gradient (black to white: level v gives grey v) stays in the work frame
  }
  const bool pass = GetParam() != 0;
  std::vector<int32_t> map(W * H, 0), before = map;
  for (int32_t k = 0; k < 5; ++k) {
    const int32_t p = 60 + 40 * k;  // the wipe moves on every frame
    mix_state.cross_fade = p;
    if (k == 2) stage1->fader_snap_take = 1;
    ASSERT_EQ(eng_run_frames(1), 1);
    const int32_t t = eng_time_ms;
    before = map;
    if (k == 2)
      for (int32_t i = 0; i < W * H; ++i) map[i] = grey(pixel(1, i, t));
    const uint8_t* plane = fader_map_plane(0);
    // Position p flags the levels 255 - p .. 255 (no rotation): those pixels show Source 2.
    for (int32_t i = 0; i < W * H; ++i) {
      ASSERT_EQ(plane[i], map[i]) << "frame " << k << " pixel " << i;
      const uint32_t want = map[i] >= 255 - p ? pixel(1, i, t) : pixel(0, i, t);
      ASSERT_EQ(frame_pool.frame_output[i] & 0xFFFFFF, want) << "frame " << k << " pixel " << i;
      ASSERT_EQ(pe_work_frame(1)[i] & 0xFFFFFF, static_cast<uint32_t>(map[i]) * 0x010101u) << "frame " << k;
      // Mode 0 renders only the rows the faders show: not row 2 here.
      if (pass) {
        ASSERT_EQ(pe_work_frame(2)[i] & 0xFFFFFF, static_cast<uint32_t>(before[i]) * 0x010101u) << "frame " << k;
      }
    }
  }
  EXPECT_EQ(stage1->fader_snap_take, 0);
}

INSTANTIATE_TEST_SUITE_P(RenderModes, PeSnapFrames, ::testing::Values(0, 2, 4));
}  // namespace
