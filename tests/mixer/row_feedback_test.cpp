// Every row draws into its own buffer, which holds the row's picture of two frames before (the
// buffers are exchanged each frame): a source that adds 1 to each byte of what it finds sees
// only its own pictures, in every render mode and at every fader position.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/mixer/frame_support.h"

namespace {
void add_one(int32_t row, uint32_t* frame) {
  if (row < 0 || row > 3) return;
  frametest::renders[row].fetch_add(1);
  const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = frame[i], out = 0;
    for (int b = 0; b < 32; b += 8) out |= ((((v >> b) & 255u) + 1u) & 255u) << b;
    frame[i] = out;
  }
}

uint32_t plus_one(uint32_t v, int times) {
  uint32_t out = 0;
  for (int b = 0; b < 32; b += 8) out |= ((((v >> b) & 255u) + uint32_t(times)) & 255u) << b;
  return out;
}

struct feedback_case {
  uint8_t mode;
  int32_t p1, p2, p3;
  bool rows[4];     // rows the frame draws
  int shown;        // the row whose picture is the mix (-1: a blend)
};

std::vector<uint32_t> copy_of(const uint32_t* f, size_t n) { return {f, f + n}; }

class RowFeedback : public ::testing::TestWithParam<feedback_case> {};

TEST_P(RowFeedback, EachRowSeesItsOwnPictureOfTwoFramesBefore) {
  const feedback_case c = GetParam();
  frametest::world w(64, 48, c.mode);
  src_set_test_render(add_one);
  w.positions(c.p1, c.p2, c.p3);
  const size_t n = w.pixels();
  // Distinct starting pictures, so a row that drew over another's would show it.
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 2; ++k) {
      uint32_t* f = k ? mix_row_buffer_prev(r) : mix_row_buffer(r);
      ASSERT_NE(f, nullptr);
      for (size_t i = 0; i < n; ++i) f[i] = static_cast<uint32_t>(r * 0x40 + k * 0x10) * 0x01010101u;
    }
  std::vector<std::vector<uint32_t>> seen[4];
  for (int f = 0; f < 6; ++f) {
    w.step();
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(frametest::renders[r].load(), c.rows[r] ? 1 : 0) << "row " << r << " frame " << f;
      seen[r].push_back(copy_of(mix_row_buffer(r), n));
    }
    if (c.shown >= 0) {
      ASSERT_NE(w.mixed(), nullptr);
      EXPECT_EQ(copy_of(w.mixed(), n), seen[c.shown].back()) << "frame " << f;
    }
  }
  for (int r = 0; r < 4; ++r) {
    if (!c.rows[r]) continue;
    const uint32_t start = static_cast<uint32_t>(r * 0x40 + 0x10) * 0x01010101u;
    EXPECT_TRUE(w.all(seen[r][0].data(), plus_one(start, 1))) << "row " << r;
    for (int f = 2; f < 6; ++f)
      for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(seen[r][f][i], plus_one(seen[r][f - 2][i], 1)) << "row " << r << " frame " << f;
  }
}

// In render mode 0 the faders draw only the rows they show; workers draw all four.
INSTANTIATE_TEST_SUITE_P(
    Modes, RowFeedback,
    ::testing::Values(feedback_case{0, 128, 128, 128, {true, true, true, true}, -1},
                      feedback_case{0, 0, 0, 0, {true, false, false, false}, 0},
                      feedback_case{0, 255, 0, 0, {false, true, false, false}, 1},
                      feedback_case{0, 0, 255, 0, {false, false, true, false}, 2},
                      feedback_case{0, 0, 0, 255, {true, false, false, true}, 3},
                      feedback_case{2, 128, 128, 128, {true, true, true, true}, -1},
                      feedback_case{2, 0, 0, 0, {true, true, true, true}, 0},
                      feedback_case{4, 128, 128, 128, {true, true, true, true}, -1},
                      feedback_case{4, 0, 0, 0, {true, true, true, true}, 0},
                      feedback_case{4, 255, 0, 0, {true, true, true, true}, 1}));

// A solo row shows its own buffer's picture and still feeds on it.
TEST(RowFeedbackSolo, SoloRowDrawsInItsOwnBuffer) {
  for (uint8_t mode : {0, 4}) {
    frametest::world w(64, 48, mode);
    src_set_test_render(add_one);
    source_rows[0].solo = 1;
    const size_t n = w.pixels();
    std::vector<std::vector<uint32_t>> seen;
    for (int f = 0; f < 4; ++f) {
      w.step();
      seen.push_back(copy_of(mix_row_buffer(0), n));
      EXPECT_EQ(frametest::renders[0].load(), 1) << "mode " << int(mode);
      EXPECT_EQ(copy_of(frame_output, n), seen.back()) << "mode " << int(mode);
    }
    for (int f = 2; f < 4; ++f)
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(seen[f][i], plus_one(seen[f - 2][i], 1));
    source_rows[0].solo = 0;
  }
}
}  // namespace
