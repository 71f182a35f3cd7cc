// A stage's frame-sized buffers: none after start-up, made by the first effect that needs them,
// and the frames then equal those of a chain whose buffers all existed from the start.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/mem.h"
#include "posteffects/chain/pe_chain.h"
#include "tests/posteffects/pe_stage_fixture.h"

namespace {
// Every frame-sized slot of one stage, in a fixed order.
std::vector<void*> stage_slots(int s) {
  return {pe_shot_buf[s],         pe_feedback_buf[s],     pe_merge_buf[s], pe_gapper_bufs[s][0],
          pe_gapper_bufs[s][1],   pe_zoom_map[s],         pe_offset_map[s]};
}

void make_all() {
  for (int s = 0; s < 4; ++s) {
    pe_stage_frame(pe_shot_buf[s]);
    pe_stage_frame(pe_feedback_buf[s]);
    pe_stage_frame(pe_merge_buf[s]);
    pe_stage_frame(pe_gapper_bufs[s][0]);
    pe_stage_frame(pe_gapper_bufs[s][1]);
    pe_stage_map(pe_zoom_map[s]);
    pe_stage_map(pe_offset_map[s]);
  }
}

struct buffer_case {
  const char* name;
  std::vector<const char*> lines;
  bool take_shot;
  std::vector<int> made;  // positions in stage_slots() the effect needs
};

const buffer_case cases[] = {
    {"feedback", {"feedback", "feedback_level,128"}, false, {1}},
    {"merge", {"merge", "merge_level,255", "merge_fader,lumacut"}, false, {2}},
    {"merge swap", {"merge_swap"}, false, {2}},
    {"difference", {"difference", "difference_type,light"}, false, {0}},
    {"screenshot", {}, true, {0}},
    {"gapper", {"gapper", "gapper_frames,2"}, false, {3, 4}},
    {"gapper crossfaded", {"gapper", "gapper_frames,3", "gapper_xfd,on"}, false, {3, 4}},
    {"zoom", {"zoom", "zoom_size,1"}, false, {5}},
};

class PeStageBuffers : public PeStage {
 protected:
  // Five frames of noise through stage 1 with the case's lines; every output frame in turn.
  std::vector<std::vector<uint32_t>> run(const buffer_case& c, bool made_first) {
    start(7, 5);
    if (made_first) make_all();
    for (const char* l : c.lines) line(l);
    if (c.take_shot) b_.screenshot_take = 1;
    std::mt19937 rng(77);
    std::vector<std::vector<uint32_t>> out;
    for (int f = 0; f < 5; ++f) {
      std::vector<uint32_t> in(static_cast<size_t>(pixels()));
      for (auto& p : in) p = static_cast<uint32_t>(rng());
      put(in);
      out.push_back(render());
      if (!made_first && f == 0) {
        const std::vector<void*> mine = stage_slots(stage_);
        for (int k : c.made) EXPECT_NE(mine[static_cast<size_t>(k)], nullptr) << c.name << " slot " << k;
        for (int s = 0; s < 4; ++s)
          if (s != stage_) {
            for (void* p : stage_slots(s)) EXPECT_EQ(p, nullptr) << c.name << " stage " << s;
          }
      }
    }
    pe_release();
    frame_free_all();
    started_ = false;
    return out;
  }
};

TEST_F(PeStageBuffers, NoneAfterStartUp) {
  start(7, 5);
  for (int s = 0; s < 4; ++s)
    for (void* p : stage_slots(s)) EXPECT_EQ(p, nullptr) << "stage " << s;
  EXPECT_EQ(pe_buffers_ok, 1);
  // Made zeroed, at the pool's size (a spare row), once.
  uint32_t* f = pe_stage_frame(pe_feedback_buf[2]);
  ASSERT_NE(f, nullptr);
  for (int64_t i = 0; i < int64_t{7} * 6; ++i) EXPECT_EQ(f[i], 0u) << i;
  EXPECT_EQ(pe_stage_frame(pe_feedback_buf[2]), f);
  int32_t* m = pe_stage_map(pe_zoom_map[0]);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m[7 * 6 - 1], 0);
}

TEST_F(PeStageBuffers, MadeOnFirstUseWithTheSameFrames) {
  for (const buffer_case& c : cases) {
    const auto later = run(c, false);
    const auto first = run(c, true);
    EXPECT_EQ(later, first) << c.name;
  }
}

TEST_F(PeStageBuffers, CopyFromAStageWithoutOneClears) {
  start(7, 5);
  pe_settings b;
  std::memcpy(&b, &pe_live_block, sizeof b);
  b.feedback = 1;
  b.merge = 1;
  // Stage 0 kept a frame; stage 2 has no feedback memory yet and gets a copy of it.
  uint32_t* from = pe_stage_frame(pe_feedback_buf[0]);
  ASSERT_NE(from, nullptr);
  from[4] = 0x123456u;
  // Stage 2's merge memory holds a frame; stage 0 has none, so the copy clears it.
  uint32_t* target = pe_stage_frame(pe_merge_buf[2]);
  ASSERT_NE(target, nullptr);
  target[4] = 99;
  source_ctx k{};
  k.row = 2;
  k.other_row = 0;
  k.params = &b;
  pe_proc(SRC_MSG_ROW_COPIED, &k);
  ASSERT_NE(pe_feedback_buf[2], nullptr);
  EXPECT_NE(pe_feedback_buf[2], from);
  EXPECT_EQ(pe_feedback_buf[2][4], 0x123456u);
  EXPECT_EQ(pe_merge_buf[2][4], 0u);
  EXPECT_EQ(pe_merge_buf[0], nullptr);
  // Nothing kept by either stage: nothing made.
  b.screenshot_held = 1;
  pe_proc(SRC_MSG_ROW_COPIED, &k);
  EXPECT_EQ(pe_shot_buf[2], nullptr);
}
}  // namespace
