// The fader chain's routing with solid-colour rows: which row reaches the mix for each set of
// positions, which rows get rendered (never one twice), in render mode 0 and with three workers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/xfade/xfade.h"
#include "tests/mixer/frame_support.h"

namespace {
using frametest::row_colour;
using frametest::renders;

struct route_case {
  int32_t p1, p2, p3;
  int shown;              // row whose colour fills the mix at the "mixer" point
  int rendered_mode0[4];  // renders per row without workers
};

const route_case route_cases[] = {
    {0, 0, 0, 0, {1, 0, 0, 0}},        // all faders at 0: Source 1 alone
    {255, 0, 0, 1, {0, 1, 0, 0}},      // fader 1 at 255: Source 2, Source 1 never rendered
    {0, 255, 0, 2, {0, 0, 1, 0}},      // fader 2 at 255: fader 1 does not run
    {200, 255, 0, 2, {0, 0, 1, 0}},    // whatever fader 1 holds
    {0, 0, 255, 3, {1, 0, 0, 1}},      // fader 3 at 255: fader 1 still runs at 0
    {255, 0, 255, 3, {0, 1, 0, 1}},
    {0, 128, 255, 3, {1, 0, 0, 1}},    // fader 2 hidden by fader 3 does not run
    {255, 255, 255, 3, {0, 0, 0, 1}},
};

class FrameRouting : public ::testing::TestWithParam<int> {};

TEST_P(FrameRouting, EachFaderAt255ShowsItsRowAndNoRowRendersTwice) {
  const uint8_t mode = static_cast<uint8_t>(GetParam());
  frametest::world w(16, 8, mode);
  for (const route_case& c : route_cases) {
    SCOPED_TRACE("positions " + std::to_string(c.p1) + "," + std::to_string(c.p2) + "," +
                 std::to_string(c.p3) + " mode " + std::to_string(mode));
    w.positions(c.p1, c.p2, c.p3);
    for (int f = 0; f < 3; ++f) {  // several frames: buffers change roles every frame
      w.step();
      EXPECT_TRUE(w.all(w.mixed(), row_colour[c.shown]));
      for (int r = 0; r < 4; ++r) {
        EXPECT_LE(renders[r].load(), 1) << "row " << r;
        if (mode == 0) {
          EXPECT_EQ(renders[r].load(), c.rendered_mode0[r]) << "row " << r;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RenderModes, FrameRouting, ::testing::Values(0, 2, 4));

TEST(FrameRoutingMix, MiddlePositionsRenderEveryRowOnceAndBlend) {
  for (int mode : {0, 4}) {
    frametest::world w(8, 4, static_cast<uint8_t>(mode));
    w.positions(128, 128, 128);
    w.step();
    for (int r = 0; r < 4; ++r) EXPECT_EQ(renders[r].load(), 1) << "row " << r;
    const uint32_t px = w.mixed()[0];
    // Every row contributes a channel of its own.
    EXPECT_NE(px & 0xFFu, 0u);
    EXPECT_NE(px & 0xFF00u, 0u);
    EXPECT_NE(px & 0xFF0000u, 0u);
    EXPECT_TRUE(w.all(w.mixed(), px));
  }
}

TEST(FrameRoutingMix, MissingFader2ModeKeepsFader1Mix) {
  frametest::world w(8, 4, 0);
  w.positions(255, 100, 0);
  std::strcpy(mix_state.fader_state[1].name, "nosuchmode");
  w.step();
  EXPECT_TRUE(w.all(w.mixed(), row_colour[1]));
  EXPECT_EQ(renders[2].load(), 0);
}

TEST(FrameRoutingMix, MasterLastMixesSourceMIntoTheOutput) {
  frametest::world w(8, 4, 0);
  eng_master_last = 1;
  w.positions(0, 0, 255);
  w.step();
  // The mixer point still holds Source 1: fader 3 comes after the master stage.
  EXPECT_TRUE(w.all(w.mixed(), row_colour[0]));
  EXPECT_TRUE(w.all(frame_output, row_colour[3]));
  EXPECT_EQ(renders[3].load(), 1);
}

TEST(FrameRoutingMix, MasterLastAtZeroLeavesSourceMOut) {
  frametest::world w(8, 4, 0);
  eng_master_last = 1;
  w.positions(0, 0, 0);
  w.step();
  EXPECT_EQ(renders[3].load(), 0);
}

// Post-effect stage calls: which stage ran on which frame variable.
struct stage_call {
  int row;
  bool on_mix;  // the frame variable was frame_target itself
};
std::vector<stage_call> stage_calls;
int record_stage(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_RENDER) stage_calls.push_back({ctx->row, ctx->frame == &frame_target});
  return 0;
}

int chain3_on_mix() {
  int n = 0;
  for (const stage_call& c : stage_calls) n += c.row == 3 && c.on_mix;
  return n;
}
int chain3_total() {
  int n = 0;
  for (const stage_call& c : stage_calls) n += c.row == 3;
  return n;
}

TEST(FrameRoutingMix, MasterChainRunsOnTheMixUnlessMasterWithFx) {
  struct chain_case {
    uint8_t with_fx;
    int on_mix, total;
  } cases[] = {
      {0, 1, 1},  // the fourth chain runs once, on the mix
      {1, 0, 1},  // it runs once, on Source M only
  };
  for (const chain_case& c : cases) {
    frametest::world w(8, 4, 0);
    src_pfx_proc = record_stage;
    eng_master_with_fx = c.with_fx;
    w.positions(0, 0, 128);
    stage_calls.clear();
    w.step();
    EXPECT_EQ(chain3_on_mix(), c.on_mix) << "with_fx " << int(c.with_fx);
    EXPECT_EQ(chain3_total(), c.total) << "with_fx " << int(c.with_fx);
  }
}

TEST(FrameRoutingMix, ViewModeSevenPreviewsRowsZeroToTwoOnce) {
  frametest::world w(8, 4, 0);
  gui_view_mode = 7;
  w.positions(0, 0, 0);
  w.step();
  EXPECT_EQ(renders[0].load(), 1);
  EXPECT_EQ(renders[1].load(), 1);
  EXPECT_EQ(renders[2].load(), 1);
  EXPECT_EQ(renders[3].load(), 0);
  EXPECT_TRUE(w.all(mix_row_buffer(0), row_colour[0]));
  EXPECT_TRUE(w.all(mix_row_buffer(1), row_colour[1]));
  EXPECT_TRUE(w.all(mix_row_buffer(2), row_colour[2]));
  EXPECT_TRUE(w.all(w.mixed(), row_colour[0]));
}

TEST(FrameRoutingMix, ViewModeFiveRunsFader1EvenWhenFader2Hides) {
  frametest::world w(8, 4, 0);
  gui_view_mode = 5;
  w.positions(0, 255, 0);
  w.step();
  EXPECT_EQ(renders[0].load(), 1);
  EXPECT_TRUE(w.all(w.mixed(), row_colour[2]));
}

TEST(FrameRoutingMix, FramePointersStayDistinctOverManyFrames) {
  frametest::world w(8, 4, 0);
  const int32_t pos[][3] = {{0, 0, 0}, {128, 128, 128}, {255, 100, 0}, {0, 255, 255}, {30, 0, 200}};
  for (int f = 0; f < 40; ++f) {
    const int32_t* p = pos[f % 5];
    w.positions(p[0], p[1], p[2]);
    w.step();
    const uint32_t* seen[] = {frame_target, frame_output, mix_row_buffer(0), mix_row_buffer(1),
                              mix_row_buffer(2), mix_row_buffer(3), mix_row_buffer_prev(0),
                              mix_row_buffer_prev(1), mix_row_buffer_prev(2),
                              mix_row_buffer_prev(3)};
    for (size_t i = 0; i < std::size(seen); ++i)
      for (size_t j = i + 1; j < std::size(seen); ++j) ASSERT_NE(seen[i], seen[j]) << i << " " << j;
  }
}
}  // namespace

namespace {
TEST(FrameRoutingMix, SequencerPlaysTheHistoryEntryNotTheFaderState) {
  frametest::world w(8, 4, 0);
  w.positions(255, 0, 0);
  std::strcpy(mix_state.fader_state[0].name, "cross");
  for (auto& e : mix_state.fader_seq) std::strcpy(e, "nosuchmode");
  mix_state.fader_seq_play = 1;
  mix_state.fader_seq_delay = 0;
  w.step();
  EXPECT_EQ(renders[1].load(), 0);  // an unknown mode runs nothing and fetches nothing
  mix_state.fader_seq_play = 0;
  w.step();
  EXPECT_EQ(renders[1].load(), 1);
  EXPECT_TRUE(w.all(w.mixed(), row_colour[1]));
}
}  // namespace

namespace {
// A mode that reads only input B and writes nothing.
int only_b_mode(int32_t msg, xfade_ctx* ctx) {
  if (msg == XFADE_MSG_RENDER && xfade_fetch_b) xfade_fetch_b();
  return 0;
}

TEST(FrameRoutingMix, MixSetAsideComesBackWhenTheModeNeverAsksForIt) {
  frametest::world w(8, 4, 0);
  const int row = fader_mode_find("dif");
  ASSERT_GE(row, 0);
  const xfade_proc keep = xfade_modes[row].proc;
  xfade_modes[row].proc = only_b_mode;
  std::strcpy(mix_state.fader_state[1].name, "dif");
  w.positions(255, 100, 0);
  w.step();
  xfade_modes[row].proc = keep;
  EXPECT_TRUE(w.all(w.mixed(), row_colour[1]));
  EXPECT_EQ(renders[2].load(), 1);
}
}  // namespace
