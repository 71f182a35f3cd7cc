// black in a row of an engine run, driven through the source fixture: a line, a key and a
// knob delta set its three levels, and its lines carry them into another row.
#include <gtest/gtest.h>

#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/source_fixture.h"

TEST(BlackRun, LineKeyAndKnobSetTheRowsColour) {
  testsup::SourceRun run;
  testsup::source_run_options opt;
  opt.render_mode = 4;  // every row renders, whatever the faders show
  ASSERT_TRUE(run.start("black", 1, opt));
  run.line("red_level,10");
  run.key('S');       // green's second level
  run.knob(2, 3);     // blue, 8 a step
  ASSERT_EQ(run.frames(1), 1);
  const uint32_t want = 10u << 16 | 64u << 8 | 24u;
  const uint32_t* px = run.picture();
  ASSERT_NE(px, nullptr);
  for (size_t i = 0; i < run.pixels(); ++i) ASSERT_EQ(px[i] & 0xFFFFFFu, want) << i;
  const std::vector<std::string> lines = run.save();
  EXPECT_EQ(lines, (std::vector<std::string>{"red_level,10", "green_level,64", "blue_level,24"}));
  ASSERT_EQ(src_row_load(2, src_registry_find("black")), 1);
  testsup::row_load_lines(2, lines);
  EXPECT_EQ(testsup::row_save_lines(2), lines);
  ASSERT_EQ(run.frames(1), 1);
  for (size_t i = 0; i < run.pixels(); ++i) ASSERT_EQ(mix_row_buffer(2)[i] & 0xFFFFFFu, want) << i;
}
