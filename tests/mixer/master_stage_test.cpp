// The master stage in its order: blur, colour stage into the output, blur end, time
// distortion, overlay picture; the frame roles after it.
#include <gtest/gtest.h>

#include <vector>

#include "tests/mixer/master_support.h"

using namespace mastertest;

namespace {

TEST(MasterStage, NeutralStagePassesTheMix) {
  small_screen scr(4, 2);
  for (int i = 0; i < 8; ++i) frame_target[i] = px(i * 30, 255 - i, i, 0x40 + i);
  const std::vector<uint32_t> in(frame_target, frame_target + 8);
  uint32_t* target = frame_target;
  uint32_t* output = frame_pool.frame_output;
  mix_blur_pick_method();
  mix_master_stage(16);
  EXPECT_EQ(frame_target, target);
  EXPECT_EQ(frame_pool.frame_output, output);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(frame_pool.frame_output[i] & 0xFFFFFFu, in[i] & 0xFFFFFFu) << i;
    EXPECT_EQ(frame_target[i], in[i]);
  }
}

TEST(MasterStage, BlurTrailFeedsTheColourStageAndStaysInTheBuffer) {
  small_screen scr(2, 1);
  mix_state.blur = 10;  // motion, level 235
  mix_state.brightness = 127;
  uint32_t* target = frame_target;
  uint32_t* buffer = mix_blur_buffer;
  frame_target[0] = frame_target[1] = px(0, 0, 0);
  mix_blur_pick_method();
  mix_master_stage(16);
  frame_target[0] = frame_target[1] = px(200, 200, 200);
  mix_blur_pick_method();
  mix_master_stage(16);
  // The trail (183) went through the bright curve.
  EXPECT_EQ(B(frame_pool.frame_output[0]), mix_curve_bright[183]);
  // Two exchanges: the roles are back where they were, the buffer holds the trail.
  EXPECT_EQ(frame_target, target);
  EXPECT_EQ(mix_blur_buffer, buffer);
  EXPECT_EQ(B(mix_blur_buffer[0]), 183);
}

TEST(MasterStage, TimeDistortionSeesTheColouredOutput) {
  small_screen scr(2, 1);
  mix_distort_free(&mix_distort);
  mix_state.gray = 1;
  mix_state.time_distort = 128;
  mix_state.time_distort_type = 3;  // delays from the output's own luma
  frame_target[0] = frame_target[1] = px(0, 0, 0);
  mix_blur_pick_method();
  mix_master_stage(16);
  // A blue picture next: the ring stores its grey (85), whose luma 84 names frames 5 and 6
  // old, still the black start; the raw picture's luma 27 would name frames 1 and 2.
  frame_target[0] = frame_target[1] = px(255, 0, 0);
  mix_blur_pick_method();
  mix_master_stage(16);
  EXPECT_EQ(mix_distort.ring[1 * 2], px(85, 85, 85, 0));
  EXPECT_EQ(frame_pool.frame_output[0], px(0, 0, 0, 0));
  for (int t = 0; t < 5; ++t) {
    frame_target[0] = frame_target[1] = px(255, 0, 0);
    mix_master_stage(16);
  }
  // Now frames 5 and 6 old are the first grey one and the black start: 85 + floor(-85 x 4 / 16).
  EXPECT_EQ(frame_pool.frame_output[0], px(63, 63, 63, 0));
  mix_distort_free(&mix_distort);
}

TEST(MasterStage, OverlayPictureAddsAt560By20) {
  small_screen scr(564, 22);
  std::vector<uint32_t> pic(3 * 3, px(100, 200, 10, 0));
  overlay_picture = image{};
  overlay_picture.kind = 2;
  overlay_picture.width = 3;
  overlay_picture.height = 3;
  overlay_picture.pixels = reinterpret_cast<uint8_t*>(pic.data());
  for (int64_t i = 0; i < scr.n(); ++i) frame_target[i] = px(100, 100, 100);
  mix_blur_pick_method();
  mix_master_stage(16);
  EXPECT_EQ(frame_pool.frame_output[20 * 564 + 560] & 0xFFFFFFu, px(100, 100, 100));  // off
  overlay_on = 1;
  mix_master_stage(16);
  overlay_on = 0;
  // Saturating add, clipped to the frame (columns 560..562, rows 20..21).
  EXPECT_EQ(frame_pool.frame_output[20 * 564 + 560] & 0xFFFFFFu, px(200, 255, 110));
  EXPECT_EQ(frame_pool.frame_output[21 * 564 + 562] & 0xFFFFFFu, px(200, 255, 110));
  EXPECT_EQ(frame_pool.frame_output[21 * 564 + 563] & 0xFFFFFFu, px(100, 100, 100));
  EXPECT_EQ(frame_pool.frame_output[19 * 564 + 560] & 0xFFFFFFu, px(100, 100, 100));
  overlay_picture = image{};
}

}  // namespace
