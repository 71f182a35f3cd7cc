// The mixer frame's special paths (test card, maker-logo screen, solo row), the render ring and
// the effect rows, with exact pixels on small frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rng.h"
#include "tests/mixer/frame_support.h"

namespace {
using frametest::renders;
using frametest::row_colour;

uint32_t at(const uint32_t* f, int32_t x, int32_t y) {
  return f[static_cast<size_t>(y) * static_cast<size_t>(screen_width) + static_cast<size_t>(x)];
}

// The spare row under every pool frame must stay as allocated (zero).
bool spare_row_clear(const uint32_t* f) {
  const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  for (size_t i = n; i < n + static_cast<size_t>(screen_width); ++i)
    if (f[i] != 0) return false;
  return true;
}

TEST(TestCard, ExactSizeDrawsTheCardAndClockIntoTheOutput) {
  frametest::world w(640, 480, 0);
  mix_monoscope = 1;
  uint32_t* target_before = frame_target;
  mix_test_card_path();
  EXPECT_EQ(frame_target, target_before);
  // Grid line, colour bar, grey ramp.
  EXPECT_EQ(at(frame_output, 0, 0), 0xC0C0C0u);
  EXPECT_EQ(at(frame_output, 41, 41), 0xFFFFFFu);
  EXPECT_EQ(at(frame_output, 121, 41), 0xFFFF00u);
  EXPECT_EQ(at(frame_output, 639, 361) & 0xFFu, 255u);
  // Digits of "121226-093756": hour tens 0 has its upper left segment at (2..5, 4..19).
  mix_test_card_draw(frame_output, "121226-093756");
  EXPECT_EQ(at(frame_output, 510 + 3, 40 + 10), 0xFFFFFFu);
  // Hour units 9 has its middle segment.
  EXPECT_EQ(at(frame_output, 530 + 10, 40 + 19), 0xFFFFFFu);
  // Noise: B = G = R in the box.
  const uint32_t n = at(frame_output, 630, 110);
  EXPECT_EQ(n & 0xFF, (n >> 8) & 0xFF);
  EXPECT_EQ(n & 0xFF, (n >> 16) & 0xFF);
  EXPECT_TRUE(spare_row_clear(frame_output));
}

bool colon_drawn(const uint32_t* f) {
  for (int32_t y = 50; y < 54; ++y)
    for (int32_t x = 560; x < 564; ++x)
      if (at(f, x, y) != 0xFFFFFFu) return false;
  return true;
}

TEST(TestCard, ColonOnlyInOddSeconds) {
  frametest::world w(640, 480, 0);
  struct {
    const char* stamp;
    bool colon;
  } cases[] = {{"010100-000001", true}, {"010100-000002", false}, {"010100-235959", true},
               {"010100-120000", false}};
  for (const auto& c : cases) {
    mix_test_card_draw(frame_output, c.stamp);
    EXPECT_EQ(colon_drawn(frame_output), c.colon) << c.stamp;
  }
}

TEST(TestCard, EverySizeStaysInsideTheFrame) {
  const int32_t sizes[][2] = {{1, 1}, {64, 48}, {320, 240}, {639, 480}, {640, 479},
                              {800, 400}, {400, 800}, {641, 481}, {1280, 720}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
    frametest::world w(s[0], s[1], 0);
    mix_monoscope = 1;
    w.step();
    EXPECT_TRUE(spare_row_clear(frame_output));
    EXPECT_TRUE(spare_row_clear(frame_target));
    EXPECT_EQ(renders[0].load() + renders[1].load() + renders[2].load() + renders[3].load(), 0);
    // The top-left corner is the card's grid line 0xC0 through the scaler's full weight 255/256.
    EXPECT_EQ(at(frame_output, 0, 0) & 0xFFFFFFu, 0xBFBFBFu);
  }
}

int logo_msgs[4];
int32_t logo_step = -1;
bool logo_frame_is_output = false;
int logo_proc(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_TICK) {
    logo_msgs[0] = ++logo_msgs[3];
    logo_step = ctx->time_step;
  }
  if (msg == SRC_MSG_RENDER) {
    logo_msgs[1] = ++logo_msgs[3];
    logo_frame_is_output = ctx->frame == &frame_output;
    const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
    for (size_t i = 0; i < n; ++i) (*ctx->frame)[i] = 0x00ABCDEFu;
  }
  return 0;
}

TEST(LogoScreen, TickThenRenderIntoTheOutput) {
  frametest::world w(8, 4, 0);
  mix_logo_screen = 1;
  const source_proc keep = mix_logo_proc;
  mix_logo_proc = logo_proc;
  logo_msgs[0] = logo_msgs[1] = logo_msgs[3] = 0;
  eng_row_step();
  mix_frame(300);
  mix_logo_proc = keep;
  EXPECT_EQ(logo_msgs[0], 1);
  EXPECT_EQ(logo_msgs[1], 2);
  EXPECT_EQ(logo_step, 300 & 255);
  EXPECT_TRUE(logo_frame_is_output);
  EXPECT_TRUE(w.all(frame_output, 0x00ABCDEFu));
  EXPECT_EQ(renders[0].load(), 0);
}

TEST(LogoScreen, WithoutALogoSourceTheOutputIsBlack) {
  frametest::world w(8, 4, 0);
  mix_logo_screen = 1;
  const source_proc keep = mix_logo_proc;
  mix_logo_proc = nullptr;
  for (size_t i = 0; i < w.pixels(); ++i) frame_output[i] = 0x123456u;
  w.step();
  mix_logo_proc = keep;
  EXPECT_TRUE(w.all(frame_output, 0u));
}

TEST(SpecialPaths, TestCardBeforeLogoBeforeSolo) {
  frametest::world w(640, 480, 0);
  source_rows[2].solo = 1;
  mix_logo_screen = 1;
  mix_monoscope = 1;
  w.step();
  EXPECT_EQ(at(frame_output, 0, 0), 0xC0C0C0u);
  mix_monoscope = 0;
  w.step();
  EXPECT_TRUE(w.all(frame_output, 0u));
  mix_logo_screen = 0;
  w.step();
  source_rows[2].solo = 0;
  EXPECT_EQ(renders[2].load(), 1);
  EXPECT_TRUE(w.all(frame_output, row_colour[2]));
}

TEST(SoloRow, LowestSoloRowAloneEveryRenderMode) {
  for (int mode : {0, 4}) {
    frametest::world w(8, 4, static_cast<uint8_t>(mode));
    source_rows[1].solo = 1;
    source_rows[3].solo = 1;
    w.positions(128, 128, 128);
    const int32_t seen_before = render_ring_users_seen;
    render_ring_users = 2;
    w.step();
    source_rows[1].solo = 0;
    source_rows[3].solo = 0;
    EXPECT_TRUE(w.all(frame_output, row_colour[1])) << "mode " << mode;
    for (int r = 0; r < 4; ++r) EXPECT_LE(renders[r].load(), 1);
    // Nothing of the normal path ran: the ring's bookkeeping is untouched.
    EXPECT_EQ(render_ring_users_seen, seen_before);
  }
}

TEST(RenderRing, StoresOnlyForUsersAtTheirPoint) {
  frametest::world w(4, 2, 0);
  std::vector<uint32_t> a(8, 0x11u), b(8, 0x22u), c(8, 0x33u);
  render_ring_users = 0;
  render_ring_users_seen = 0;
  render_ring_index = 3;
  render_store(render_point_mixer, a.data());
  EXPECT_EQ(render_ring_index, 3);  // no user: nothing stored, index still
  // A new user: all eight slots get the frame.
  render_ring_users = 1;
  render_store(render_point_mixer, a.data());
  EXPECT_EQ(render_ring_index, 4);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(render_ring_frame(s)[7], 0x11u) << s;
  render_ring_users_seen = 1;
  render_store(render_point_output, b.data());  // other point: nothing
  EXPECT_EQ(render_ring_index, 4);
  render_store(render_point_mixer, b.data());
  render_store(render_point_mixer, c.data());
  EXPECT_EQ(render_ring_index, 6);
  EXPECT_EQ(render_ring_frame_back(0)[0], 0x33u);
  EXPECT_EQ(render_ring_frame_back(1)[0], 0x22u);
  EXPECT_EQ(render_ring_frame_back(2)[0], 0x11u);
  EXPECT_EQ(render_ring_frame(6), render_ring_frame_back(0));
  // Wrap: index 2, five back is slot 5.
  render_ring_index = 2;
  EXPECT_EQ(render_ring_frame_back(5), render_ring_frame(5));
  EXPECT_EQ(render_ring_frame_back(99), render_ring_frame(3));
  EXPECT_EQ(render_ring_frame(8), nullptr);
  EXPECT_EQ(render_ring_frame(-1), nullptr);
}

TEST(RenderRing, UsersJoinAndLeaveLikeAByte) {
  frametest::world w(4, 2, 0);
  render_ring_users = 0;
  render_store_point = render_point_output;
  render_ring_user_join();
  EXPECT_EQ(render_ring_users, 1);
  EXPECT_EQ(render_store_point, render_point_mixer);
  render_ring_user_leave();
  render_ring_user_leave();  // a close without a reset (a copied row) wraps
  EXPECT_EQ(render_ring_users, 255);
  render_ring_user_join();
  EXPECT_EQ(render_ring_users, 0);
}

TEST(RenderRing, FramesAppearWithTheFirstUser) {
  std::vector<uint32_t> a(8, 0x44u);
  {
    frametest::world w(4, 2, 0);
    render_ring_users = 0;
    render_ring_users_seen = 0;
    render_store(render_point_mixer, a.data());  // no user: nothing made
    for (int s = 0; s < 8; ++s) EXPECT_EQ(render_ring_frame(s), nullptr) << s;
    render_ring_user_join();
    for (int s = 0; s < 8; ++s) {
      const uint32_t* f = render_ring_frame(s);
      ASSERT_NE(f, nullptr) << s;
      for (int i = 0; i < 4 * 3; ++i) EXPECT_EQ(f[i], 0u) << s << " " << i;  // spare row too
    }
    const uint32_t* first = render_ring_frame(0);
    render_ring_user_join();
    EXPECT_EQ(render_ring_frame(0), first);
  }
  // A user counted by a row copy alone: the store makes the ring and fills it.
  frametest::world w(4, 2, 0);
  render_ring_users = 1;
  render_ring_users_seen = 0;
  render_store_point = render_point_mixer;
  render_store(render_point_mixer, a.data());
  for (int s = 0; s < 8; ++s) {
    ASSERT_NE(render_ring_frame(s), nullptr) << s;
    EXPECT_EQ(render_ring_frame(s)[7], 0x44u) << s;
  }
  render_ring_users = 0;
}

// The ring's frames stay through stores no row uses: a row that takes the source back (a state
// cue, say) finds the same frames, nothing made or counted again, and every slot refilled by its
// first store. Made anew, they would be fresh pages faulted in and filled within that frame.
TEST(RenderRing, FramesStayThroughStoresWithNoUser) {
  std::vector<uint32_t> a(12, 0x44u), b(12, 0x99u);
  frametest::world w(4, 2, 0);
  render_ring_users = 1;
  render_ring_users_seen = 0;
  render_store_point = render_point_mixer;
  render_store(render_point_mixer, a.data());
  const uint32_t* ring[8];
  for (int s = 0; s < 8; ++s) {
    ring[s] = render_ring_frame(s);
    ASSERT_NE(ring[s], nullptr) << s;
  }
  const int64_t total = mem_total.load();
  const int32_t index = render_ring_index;
  render_ring_user_leave();
  render_ring_users_seen = 1;
  for (int k = 0; k < 3; ++k) render_store(render_point_mixer, b.data());  // no user: nothing stored
  EXPECT_EQ(render_ring_index, index);
  for (int s = 0; s < 8; ++s) {
    ASSERT_EQ(render_ring_frame(s), ring[s]) << s;
    EXPECT_EQ(render_ring_frame(s)[7], 0x44u) << s;
  }
  EXPECT_EQ(mem_total.load(), total);
  render_ring_users_seen = 0;  // the end of that frame
  render_ring_user_join();
  render_store(render_point_mixer, b.data());
  EXPECT_EQ(mem_total.load(), total);
  for (int s = 0; s < 8; ++s) {
    ASSERT_EQ(render_ring_frame(s), ring[s]) << s;
    EXPECT_EQ(render_ring_frame(s)[7], 0x99u) << s;
  }
  render_ring_users = 0;
}

TEST(RenderRing, OutputPointStoresTheFinishedFrameAndSeenFollowsUsers) {
  frametest::world w(4, 2, 0);
  render_ring_users = 2;  // the count changed since the last frame
  render_ring_users_seen = 1;
  render_store_point = render_point_output;
  w.positions(0, 0, 0);
  w.step();
  EXPECT_EQ(render_ring_users_seen, 2);
  for (int s = 0; s < 8; ++s)
    EXPECT_EQ(std::memcmp(render_ring_frame(s), frame_output, w.pixels() * 4), 0) << s;
}

struct effect_case {
  const char* name;
  int32_t start, start_add, pos, pos_add, size, delta;
  uint32_t expect[12];  // source pixel index at each output pixel of a 4 x 3 frame
  int32_t start_after, pos_after;
};

const effect_case effect_cases[] = {
    {"shear 1", 0, 0, 0, 0, 1, 20, {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 0, 1}, 0, 0},
    {"down one row", 0, 1, 0, 0, 0, 1, {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7}, 1, 0},
    {"right two", 0, 0, 0, 1, 0, 2, {10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 2},
    {"start wraps at the height", 0, 1, 0, 0, 0, 7, {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7}, 1, 0},
    {"pos wraps at the width", 0, 0, 3, 1, 0, 3, {10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 2},
    {"start without travel resets", 2, 0, 3, 0, 0, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 0},
    {"shift and shear", 0, 1, 0, 0, 2, 1, {0, 1, 2, 3, 0, 1, 2, 3, 6, 7, 8, 9}, 1, 0},
};

TEST(EffectRows, MovesAndShearsByTheTable) {
  frametest::world w(4, 3, 0);
  for (const effect_case& c : effect_cases) {
    SCOPED_TRACE(c.name);
    mixer_state& m = mix_state;
    m.effect_row_start = c.start;
    m.effect_row_start_add = c.start_add;
    m.effect_row_start_add_rand = 0;
    m.effect_row_pos = c.pos;
    m.effect_row_pos_add = c.pos_add;
    m.effect_row_pos_add_rand = 0;
    m.effect_row_size = c.size;
    m.effect_row_size_rand = 0;
    for (uint32_t i = 0; i < 12; ++i) frame_target[i] = 100 + i;
    mix_effect_rows(c.delta);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(frame_target[i], 100 + c.expect[i]) << "pixel " << i;
    EXPECT_EQ(m.effect_row_start, c.start_after);
    EXPECT_EQ(m.effect_row_pos, c.pos_after);
  }
}

TEST(EffectRows, RandomShearStaysInsideTheFrame) {
  frametest::world w(7, 5, 0);
  mixer_state& m = mix_state;
  m.effect_row_start_add_rand = 255;
  m.effect_row_pos_add_rand = 255;
  m.effect_row_size_rand = 255;
  eng_srand(7);
  for (int f = 0; f < 50; ++f) {
    mix_effect_rows(40);
    EXPECT_GE(m.effect_row_start, 0);
    EXPECT_LT(m.effect_row_start, 5);
    EXPECT_GE(m.effect_row_pos, 0);
    EXPECT_LT(m.effect_row_pos, 7);
    EXPECT_LT(m.effect_row_size, 255);
  }
  EXPECT_TRUE(spare_row_clear(frame_target));
}
}  // namespace
