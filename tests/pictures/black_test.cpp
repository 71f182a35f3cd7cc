// The one-colour source: lines, keys (all fifteen), knobs and the fill.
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
// The keyboard's block of fifteen keys: rows Q..T, A..G, Z..B set red, green, blue to 0, 64,
// 128, 192, 255; each key is pressed over a fill of (1, 2, 3) and the frame shows the result.
TEST_F(Pictures, BlackKeysSetTheFiveLevelsOfTheirRow) {
  struct key_case {
    uint8_t key;
    uint32_t colour;
  };
  const key_case cases[] = {
      {'Q', 0x000203}, {'W', 0x400203}, {'E', 0x800203}, {'R', 0xC00203}, {'T', 0xFF0203},
      {'A', 0x010003}, {'S', 0x014003}, {'D', 0x018003}, {'F', 0x01C003}, {'G', 0x01FF03},
      {'Z', 0x010200}, {'X', 0x010240}, {'C', 0x010280}, {'V', 0x0102C0}, {'B', 0x0102FF},
  };
  Row row(black_proc, "black", &frame);
  row.reset();
  for (const key_case& c : cases) {
    for (const char* l : {"red_level,1", "green_level,2", "blue_level,3"}) row.load(l);
    row.key(c.key);
    row.render();
    EXPECT_EQ(frame[0], c.colour) << c.key;
    EXPECT_EQ(frame[64 * 48 - 1], c.colour) << c.key;
  }
}
}  // namespace
