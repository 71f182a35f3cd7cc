// The fader input getters on their own: where each leaves its row, which buffers change
// roles, and that a row already drawn this frame is taken, not drawn again.
#include <gtest/gtest.h>

#include "tests/mixer/frame_support.h"

namespace {
using frametest::renders;
using frametest::row_colour;

void fresh_frame(frametest::world& w) {
  for (auto& r : renders) r.store(0);
  eng_row_step();
  (void)w;
}

TEST(FrameInputs, Fader1At255WithoutWorkersDrawsRow1IntoTheCurrentFrame) {
  frametest::world w(8, 4, 0);
  w.positions(255, 0, 0);
  fresh_frame(w);
  uint32_t* target = frame_target;
  EXPECT_EQ(mix_fetch_row1(), target);
  EXPECT_TRUE(w.all(frame_target, row_colour[1]));
  EXPECT_EQ(renders[0].load(), 0);
  EXPECT_EQ(renders[1].load(), 1);
  // A second ask takes the drawn row, it does not draw again.
  gui_view_mode = 2;
  EXPECT_EQ(mix_fetch_row1(), target);
  EXPECT_EQ(renders[1].load(), 1);
}

TEST(FrameInputs, Fader1BetweenDrawsRow1IntoItsBufferAndKeepsTheTarget) {
  frametest::world w(8, 4, 0);
  w.positions(100, 0, 0);
  fresh_frame(w);
  uint32_t* target = frame_target;
  EXPECT_EQ(mix_fetch_input1(), target);
  uint32_t* b = mix_fetch_row1();
  EXPECT_EQ(b, mix_row_buffer(1));
  EXPECT_EQ(frame_target, target);
  EXPECT_TRUE(w.all(b, row_colour[1]));
  EXPECT_TRUE(w.all(frame_target, row_colour[0]));
}

TEST(FrameInputs, Fader3At255WithWorkersFillsTargetAndOutput) {
  frametest::world w(8, 4, 4);
  w.positions(0, 0, 255);
  fresh_frame(w);
  EXPECT_EQ(mix_fetch_row3(), frame_target);
  EXPECT_TRUE(w.all(frame_target, row_colour[3]));
  EXPECT_TRUE(w.all(frame_output, row_colour[3]));
  EXPECT_EQ(renders[3].load(), 1);  // drawn by its worker only
}

TEST(FrameInputs, ViewFourKeepsTheMixAndSourceMInItsBuffer) {
  frametest::world w(8, 4, 0);
  gui_view_mode = 4;
  w.positions(0, 0, 128);
  w.step();
  EXPECT_TRUE(w.all(mix_row_buffer(3), row_colour[3]));
  EXPECT_EQ(renders[3].load(), 1);
}

TEST(FrameInputs, MixSetAsideComesBackOnce) {
  frametest::world w(8, 4, 0);
  fresh_frame(w);
  uint32_t* mix = frame_target;
  uint32_t* row0 = mix_row_buffer(0);
  mem_swap_ptr(frame_target, mix_row_buffer(0));
  mix_mix_set_aside = 1;
  EXPECT_EQ(mix_fetch_mix(), mix);
  EXPECT_EQ(mix_row_buffer(0), row0);
  EXPECT_EQ(mix_fetch_mix(), mix);  // asked twice: no second exchange
  EXPECT_EQ(mix_row_buffer(0), row0);
}

TEST(FrameInputs, Fader3AfterTheMasterStageBlendsIntoTheOutput) {
  frametest::world w(8, 4, 0);
  eng_master_last = 1;
  w.positions(0, 0, 128);
  w.step();
  EXPECT_TRUE(w.all(w.mixed(), row_colour[0]));
  const uint32_t px = frame_output[0];
  EXPECT_NE(px, row_colour[0]);
  EXPECT_NE(px, row_colour[3]);
  EXPECT_TRUE(w.all(frame_output, px));
  EXPECT_EQ(renders[3].load(), 1);
}
}  // namespace
