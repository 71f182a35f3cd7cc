// The chain procedure: runner order, chaining, tick, buffer moves and the out-fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"

namespace {
// Shared log that the stub effects append to, so its order is the order the chain ran them in.
// SetUp clears it, and a test that renders twice must clear it between the renders.
std::vector<std::pair<int, int>> calls;  // (stage, effect)

// Each run adds one to the first pixel, so that pixel counts how many effects worked on the same
// frame.
template <int E>
void record(source_ctx* ctx) {
  calls.emplace_back(ctx->row, E);
  (*ctx->frame)[0] += 1;
}
// Effect E is switched by bit E of gpf_shader, so 0x1F turns on all five stubs and 2 turns on only
// effect 1.
template <int E>
bool on(const pe_settings* b) {
  return b->gpf_shader & (1 << (E % 8)) ? true : false;
}

// Puts stub effects into the global effect table and shrinks the screen to 16 by 8. Both are
// process-wide, so TearDown has to put back the saved table and size or later tests would run with
// the stubs.
class PeChain : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved_, pe_effects, sizeof saved_);
    w_ = screen_width;
    h_ = screen_height;
    screen_width = 16;
    screen_height = 8;
    calls.clear();
    // Test effects 0..3 in rows 3, 20, 40 and 41, switched by bits of a spare field.
    pe_effects[3] = {"T0", "t0", record<0>, on<0>};
    pe_effects[20] = {"T1", "t1", record<1>, on<1>};
    pe_effects[40] = {"T2", "t2", record<2>, on<2>};
    pe_effects[41] = {"T3", "t3", record<3>, on<3>};
    // Row 19 lies between rows 3 and 20, so T4 runs second in table order although its effect
    // number is the highest.
    pe_effects[19] = {"T4", "t4", record<4>, on<4>};
    frame_.assign(16 * 9, 0);
  }
  void TearDown() override {
    std::memcpy(pe_effects, saved_, sizeof saved_);
    pe_release();
    screen_width = w_;
    screen_height = h_;
  }
  // RESET is sent without params and leaves its defaults in pe_live_block, which is then copied
  // out. It also resets state kept per stage outside the block, so the stage number matters.
  void defaults(pe_settings* b, int stage = 0) {
    source_ctx c{};
    c.row = static_cast<uint8_t>(stage);
    pe_proc(SRC_MSG_RESET, &c);
    std::memcpy(b, &pe_live_block, sizeof *b);
  }
  // Runs one pass directly, without the row code. A chain of -1 is an ordinary pass; passing the
  // stage's own number marks it as the chained one. The result is the stage to run next, or -1 for
  // none.
  int32_t render(pe_settings* b, int stage, int32_t chain = -1) {
    source_ctx c{};
    c.row = static_cast<uint8_t>(stage);
    c.params = b;
    uint32_t* f = frame_.data();
    c.frame = &f;
    c.chain_next = chain;
    pe_proc(SRC_MSG_RENDER, &c);
    return c.chain_next;
  }
  pe_effect saved_[pe_effect_count];
  int32_t w_ = 0, h_ = 0;
  std::vector<uint32_t> frame_;
};

TEST_F(PeChain, OrderFollowsYAndTiesKeepTheirOrder) {
  pe_settings b;
  defaults(&b);
  b.gpf_shader = 0x1F;
  // All y 0 after a reset: table order 3, 19, 20, 40, 41.
  render(&b, 0);
  const std::vector<std::pair<int, int>> first = {{0, 0}, {0, 4}, {0, 1}, {0, 2}, {0, 3}};
  EXPECT_EQ(calls, first);
  calls.clear();
  // The last number is the y that sorts the effects. Effects not named here keep y 0 and so stay
  // in front.
  pe_parse_line("pipeline,t2,0,10", &b, 0);
  pe_parse_line("pipeline,t0,0,20", &b, 0);
  pe_parse_line("pipeline,t3,0,10", &b, 0);
  render(&b, 0);
  // y 0: 19, 20; y 10: 40 before 41 (their order before); y 20: 3.
  const std::vector<std::pair<int, int>> second = {{0, 4}, {0, 1}, {0, 2}, {0, 3}, {0, 0}};
  EXPECT_EQ(calls, second);
}

TEST_F(PeChain, AllfxOffLeavesTheFrameAndStillChains) {
  pe_settings b;
  defaults(&b);
  b.gpf_shader = 0x1F;
  b.allfx = 0;
  b.plusfx = 1;
  b.plusfx_pos = 2;
  frame_[0] = 77;
  // The chain target comes back even though allfx is off and no effect ran.
  EXPECT_EQ(render(&b, 1), 2);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(frame_[0], 77u);
  // As the chained stage it runs with allfx off.
  b.plusfx = 0;
  EXPECT_EQ(render(&b, 2, 2), -1);
  EXPECT_EQ(calls.size(), 5u);
}

TEST_F(PeChain, ChainedStageRunsOnceThroughTheRowCode) {
  frame_alloc_all();
  src_pfx_stages_alloc(pe_block_size);
  pe_settings b;
  defaults(&b);
  b.gpf_shader = 1;
  b.plusfx = 1;
  b.plusfx_pos = 2;
  std::memcpy(stage_blocks[0], &b, sizeof b);
  b.gpf_shader = 2;
  b.plusfx = 1;  // a chained pass does not chain again
  b.plusfx_pos = 1;
  b.allfx = 0;
  std::memcpy(stage_blocks[2], &b, sizeof b);
  // The source zeroes the first pixel, so the final value counts only effects: 0 + 1 from stage 0
  // + 1 from stage 2 = 2. A second source render in between would leave 1.
  src_set_test_render([](int32_t, uint32_t* f) { f[0] = 0; });
  uint32_t* var = frame_.data();
  src_row_render(0, &var);
  src_set_test_render(nullptr);
  const std::vector<std::pair<int, int>> want = {{0, 0}, {2, 1}};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(frame_[0], 2u);
  src_rows_release();
  frame_free_all();
}

TEST_F(PeChain, ActiveCountAndNames) {
  src_pfx_stages_alloc(pe_block_size);
  pe_settings b;
  defaults(&b);
  b.gpf_shader = 0x1F;
  b.pos_gen = 0;  // the default block's SHIFT (pair code 12) is active too
  std::memcpy(stage_blocks[1], &b, sizeof b);
  EXPECT_EQ(pe_count_active(1), 5);
  char names[256];
  pe_active_names(1, names, sizeof names);
  // T3's bit is set too and the count is five, yet the expected list ends with T2.
  EXPECT_STREQ(names, "T0\nT4\nT1\nT2\n");
  src_rows_release();
}

TEST_F(PeChain, DefaultsLeavePositionsAndOrder) {
  pe_settings b;
  defaults(&b, 3);
  for (int i = 0; i < pe_effect_count; ++i) {
    EXPECT_EQ(b.pos[i].x, 0);
    EXPECT_EQ(b.pos[i].y, 0);
    EXPECT_EQ(b.order[i], i);
  }
  EXPECT_EQ(b.allfx, 1);
  EXPECT_EQ(b.zoom_size_built, -1);
  EXPECT_EQ(b.pe_gen_set[0].freq, 8);
  // Combo state is held per stage outside the settings block, so it is checked at index 3, the
  // stage that was reset.
  EXPECT_EQ(pe_combo_state[3].time, 1);
  EXPECT_EQ(pe_combo_state[3].step, -1);
  EXPECT_EQ(pe_combo_state[3].fade_time, 5);
}

TEST_F(PeChain, TickScrollsAndWraps) {
  // The wrap limits come from the screen size, so the fixture's small one is replaced here;
  // TearDown restores it.
  screen_width = 320;
  screen_height = 200;
  struct tick_case {
    int32_t shift_x, shift_y, delay, pos_x, pos_y, step, want_x, want_y;
  };
  // Delay scales the shift down. At 128, a shift of 64 moves 32, so 300 + 32 = 332 wraps to 12,
  // and 10 moves 5, so 195 + 5 = 200 equals the height and becomes 0. With no delay, 10 - 64 = -54
  // wraps to 266.
  const tick_case cases[] = {
      {-64, 0, 0, 10, 0, 1, 320 - 54, 0},
      {64, 10, 128, 300, 195, 1, 12, 0},
      {-3, -7, 0, 0, 0, 1, 317, 193},
      {5, 0, 255, 0, 0, 100, 1, 0},
  };
  for (const auto& c : cases) {
    pe_settings b;
    defaults(&b);
    b.shift_x = c.shift_x;
    b.shift_y = c.shift_y;
    b.shift_delay = c.delay;
    b.pos_x = c.pos_x;
    b.pos_y = c.pos_y;
    source_ctx ctx{};
    ctx.row = 0;
    ctx.params = &b;
    ctx.time_step = c.step;
    pe_proc(SRC_MSG_TICK, &ctx);
    EXPECT_EQ(b.pos_x, c.want_x) << c.shift_x;
    EXPECT_EQ(b.pos_y, c.want_y) << c.shift_y;
  }
}

TEST_F(PeChain, BufferMoves) {
  frame_alloc_all();
  pe_startup();
  ASSERT_EQ(pe_buffers_ok, 1);
  for (int s = 0; s < 4; ++s) {  // made as their effects would on first use
    // The call fills the slot it is given; the pointers are read back from the arrays below.
    ASSERT_NE(pe_stage_frame(pe_shot_buf[s]), nullptr);
    ASSERT_NE(pe_stage_frame(pe_feedback_buf[s]), nullptr);
    ASSERT_NE(pe_stage_map(pe_zoom_map[s]), nullptr);
  }
  // Rotation and swap move pointers, not pixels, so the original addresses are kept to compare
  // against.
  uint32_t* shot[4];
  uint32_t* fb[4];
  int32_t* zoom[4];
  for (int s = 0; s < 4; ++s) {
    shot[s] = pe_shot_buf[s];
    fb[s] = pe_feedback_buf[s];
    zoom[s] = pe_zoom_map[s];
    shot[s][0] = 100 + s;
  }
  pe_settings b;
  defaults(&b);
  b.zoom_size_built = 5;
  // Rotation: stages 1..3 only invalidate, stage 0 turns rows 0..2.
  for (int s = 3; s >= 0; --s) {
    source_ctx c{};
    c.row = static_cast<uint8_t>(s);
    c.params = &b;
    pe_proc(SRC_MSG_ROW_ROTATE, &c);
    // Stage 0 comes last in this loop, so the slots must still be untouched here.
    if (s > 0) { EXPECT_EQ(pe_shot_buf[s], shot[s]); }
  }
  EXPECT_EQ(b.zoom_size_built, -1);
  EXPECT_EQ(pe_shot_buf[1], shot[0]);
  EXPECT_EQ(pe_shot_buf[2], shot[1]);
  EXPECT_EQ(pe_shot_buf[0], shot[2]);
  EXPECT_EQ(pe_shot_buf[3], shot[3]);
  // Zoom maps stay in their slots while the frames rotate.
  EXPECT_EQ(pe_zoom_map[0], zoom[0]);
  // With the master: 0 from 3.
  source_ctx r{};
  r.row = 0;
  r.rotate_four = 1;
  pe_proc(SRC_MSG_ROW_ROTATE, &r);
  // The first rotation left shot[3] in slot 3, so slot 0 now receives that one.
  EXPECT_EQ(pe_shot_buf[0], shot[3]);
  EXPECT_EQ(pe_feedback_buf[0], fb[3]);
  // Swap exchanges every kind, maps included.
  source_ctx w{};
  w.row = 1;
  w.swap_first = 1;
  w.swap_second = 3;
  // Read afresh, because the two rotations have already changed which buffer sits in slot 1.
  uint32_t* s1 = pe_shot_buf[1];
  int32_t* z1 = pe_zoom_map[1];
  pe_proc(SRC_MSG_ROW_SWAP, &w);
  EXPECT_EQ(pe_shot_buf[3], s1);
  EXPECT_EQ(pe_zoom_map[3], z1);
  // A copy without a held screenshot leaves the target's shot.
  pe_shot_buf[0][0] = 1;
  pe_shot_buf[2][0] = 2;
  pe_feedback_buf[0][3] = 9;
  b.screenshot_held = 0;
  b.feedback = 1;
  source_ctx k{};
  // row is the target and other_row the source. Unlike a swap, this copies contents, so the pixel
  // values are compared.
  k.row = 2;
  k.other_row = 0;
  k.params = &b;
  b.zoom_size_built = 4;
  pe_proc(SRC_MSG_ROW_COPIED, &k);
  EXPECT_EQ(pe_shot_buf[2][0], 2u);
  EXPECT_EQ(pe_feedback_buf[2][3], 9u);
  EXPECT_EQ(b.zoom_size_built, -1);
  b.screenshot_held = 1;
  pe_proc(SRC_MSG_ROW_COPIED, &k);
  EXPECT_EQ(pe_shot_buf[2][0], 1u);
  // A reset clears the stage's feedback frame.
  source_ctx d{};
  d.row = 2;
  pe_proc(SRC_MSG_RESET, &d);
  EXPECT_EQ(pe_feedback_buf[2][3], 0u);
  // A second start-up frees the first one's blocks by block and makes new ones.
  pe_startup();
  EXPECT_EQ(pe_buffers_ok, 1);
  frame_free_all();
}

TEST_F(PeChain, EveryMessageSetsTheOutFields) {
  for (int32_t msg : {7, 11, 12, 13, 14, 16, 17, 300, -1}) {
    pe_live_block.screenshot_held = 1;
    source_ctx c{};
    c.row = 0;
    // A junk value, so the check below passes only if the procedure writes the field itself.
    c.block_size = -5;
    pe_proc(msg, &c);
    EXPECT_EQ(c.live_block, &pe_live_block) << msg;
    EXPECT_EQ(c.block_size, pe_block_size) << msg;
    EXPECT_EQ(c.pfx_active, 1) << msg;
  }
  // The live block is global, so the flag must not leak into later tests.
  pe_live_block.screenshot_held = 0;
}

TEST_F(PeChain, SaveAndLoadThroughMessages) {
  // Static because the captureless lambda below could not use a local vector; it therefore needs
  // clearing before use.
  static std::vector<std::string> lines;
  lines.clear();
  pe_settings b;
  defaults(&b);
  b.nega = 1;
  source_ctx c{};
  c.row = 1;
  c.params = &b;
  c.write_line = [](const char* l) { lines.push_back(l); };
  pe_proc(SRC_MSG_SAVE, &c);
  // Stops the test before the indexing below can run past a short list.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "init");
  EXPECT_EQ(lines[1], "nega");
  source_ctx l{};
  l.row = 1;
  l.params = &b;
  // Saving wrote the bare name for the switched-on effect; loading the name with "off" clears it
  // again.
  l.line = "nega,off";
  pe_proc(SRC_MSG_LOAD_LINE, &l);
  EXPECT_EQ(b.nega, 0);
}
}  // namespace
