// The one-colour source: lines, keys, knobs and the fill.
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

struct black_block {
  int32_t r, g, b;
};

TEST_F(Pictures, BlackLinesClampAndSaveTheLongKeys) {
  Row row(black_proc, "black", &frame);
  row.reset();
  struct Case {
    const char* line;
    black_block want;
  } cases[] = {{"red_level,300", {255, 0, 0}}, {"blue,-5", {255, 0, 0}}, {"green,77", {255, 77, 0}},
               {"alpha,9", {255, 77, 0}},      {"red_level", {0, 77, 0}}, {" blue_level , 12 ", {0, 77, 12}}};
  for (const Case& c : cases) {
    row.load(c.line);
    const auto& p = row.as<black_block>();
    EXPECT_EQ(p.r, c.want.r) << c.line;
    EXPECT_EQ(p.g, c.want.g) << c.line;
    EXPECT_EQ(p.b, c.want.b) << c.line;
  }
  EXPECT_EQ(row.save(), (std::vector<std::string>{"red_level,0", "green_level,77", "blue_level,12"}));
}

TEST_F(Pictures, BlackFillsEveryPixelAndClampsKnobsAtRender) {
  Row row(black_proc, "black", &frame);
  row.reset();
  std::fill(frame.begin(), frame.end(), 0xABCDEFu);
  row.render();
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(frame[size_t(i)], 0u);
  row.load("blue_level,1");
  row.render();
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(frame[size_t(i)], 1u);
  // Knob 0 of row 1, far past the top; the render brings it back to 255.
  row.row = 1;
  input_record in{};
  in.kind = 4;
  in.knob_changed[1][0] = 1;
  in.knob_delta[1][0] = 60;
  row.send(SRC_MSG_INPUT, nullptr, &in);
  row.send(SRC_MSG_INPUT, nullptr, &in);
  EXPECT_EQ(row.as<black_block>().r, 960);
  row.render();
  EXPECT_EQ(row.as<black_block>().r, 255);
  EXPECT_EQ(frame[0], 0xFF0001u);
  in.knob_delta[1][0] = -1;
  in.left_ctrl = 1;
  row.send(SRC_MSG_INPUT, nullptr, &in);
  EXPECT_EQ(row.as<black_block>().r, 239);
  // Keys: the five levels by row; Ctrl does nothing.
  row.key('X');
  EXPECT_EQ(row.as<black_block>().b, 64);
  row.key('G');
  EXPECT_EQ(row.as<black_block>().g, 255);
  row.key('Q', 1);
  EXPECT_EQ(row.as<black_block>().r, 239);
  row.key('E');
  EXPECT_EQ(row.as<black_block>().r, 128);
}
}  // namespace
