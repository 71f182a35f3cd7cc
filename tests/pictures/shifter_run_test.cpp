// The shifter in rows of a headless run: the touch-pad through the controller dispatch, and the
// feedback of a row's own frame from two frames before in row 0 as in row 1.
#include <gtest/gtest.h>

#include <vector>

#include "control/midi_mapper.h"
#include "core/midi_controls.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"
#include "sources/host/source_host.h"
#include "sources/pictures/shifter.h"
#include "tests/source_fixture.h"

namespace {
TEST(ShifterRun, TouchPadSetsTheShiftOfTheRowItSteers) {
  testsup::SourceRun run;
  testsup::source_run_options opt;
  opt.ini = "midi_touchpad_x=30\nmidi_touchpad_y=31\n";
  ASSERT_TRUE(run.start("shifter", 1, opt));
  ASSERT_EQ(run.frames(1), 1);
  // The generated maps load at the run's screen size.
  EXPECT_NE(shifter_twirl_table(), nullptr);
  EXPECT_NE(shifter_shift_map(), nullptr);
  testsup::midi_touchpad_steers(1);
  const auto* p = reinterpret_cast<const shifter_params*>(source_rows[1].params);
  struct pad_case {
    int cc, value, shift_x, shift_y;
  } cases[] = {{30, 0, -61, 0}, {30, 63, 0, 0}, {30, 64, 0, 0}, {30, 127, 62, 0}, {30, 70, 5, 0},
               {31, 0, 5, 63},  {31, 127, 5, -64}};
  for (const pad_case& c : cases) {
    midi_dispatch_cc(static_cast<uint8_t>(c.cc), static_cast<uint8_t>(c.value));
    EXPECT_EQ(p->shift_x, c.shift_x) << c.cc << "," << c.value;
    EXPECT_EQ(p->shift_y, c.shift_y) << c.cc << "," << c.value;
  }
  // A pad steering another row leaves this one.
  midi_touchpad.mouse_target = 2;
  midi_dispatch_cc(30, 0);
  EXPECT_EQ(p->shift_x, 5);
  testsup::midi_touchpad_release();
}

class ShifterThreads : public ::testing::TestWithParam<int> {};

TEST_P(ShifterThreads, RowsShowTheirPictureOfTwoFramesBefore) {
  testsup::SourceRun run;
  testsup::source_run_options opt;
  opt.render_mode = GetParam();
  opt.ini = "source_shifter\n";
  ASSERT_TRUE(run.start("noise", 0, opt));
  const int32_t noise = src_registry_find("noise"), shifter = src_registry_find("shifter");
  ASSERT_GE(shifter, 0);
  for (int r = 1; r < 3; ++r) ASSERT_EQ(src_row_load(r, noise), 1);
  mix_state.cross_fade = 128;  // rows 0 and 1 both in the mix, so render mode 0 draws both
  ASSERT_EQ(run.frames(4), 4);
  // Rows 0 and 1 turn to the shifter; row 2 keeps changing and mixes in.
  for (int r = 0; r < 2; ++r) ASSERT_EQ(src_row_load(r, shifter), 1);
  const size_t n = run.pixels();
  std::vector<std::vector<uint32_t>> seen[2];
  for (int f = 0; f < 6; ++f) {
    ASSERT_EQ(run.frames(1), 1);
    for (int r = 0; r < 2; ++r) seen[r].emplace_back(mix_row_buffer(r), mix_row_buffer(r) + n);
  }
  for (int r = 0; r < 2; ++r) {
    bool drawn = false;
    for (uint32_t px : seen[r][0]) drawn |= (px & 0xFFFFFF) != 0;
    EXPECT_TRUE(drawn) << "row " << r;
    for (size_t f = 2; f < seen[r].size(); ++f) EXPECT_EQ(seen[r][f], seen[r][f - 2]) << "row " << r << " frame " << f;
  }
}
INSTANTIATE_TEST_SUITE_P(RenderModes, ShifterThreads, ::testing::Values(0, 4));
}  // namespace
