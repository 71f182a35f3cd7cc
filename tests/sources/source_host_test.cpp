// The source host: message order of start-up, placement, frames and shutdown, and the row
// operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine.h"
#include "control/control.h"
#include "core/midi_controls.h"
#include "core/cfg.h"
#include "core/log.h"
#include "core/mem.h"
#include "tests/sources/source_test_sources.h"
#include "tests/test_support.h"

using srctest::closer_index;
using srctest::paint_block;
using srctest::paint_index;
using srctest::trace_take;
using Lines = std::vector<std::string>;

namespace {
class SourceHost : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_w_ = screen_width;
    saved_h_ = screen_height;
    screen_width = 4;
    screen_height = 2;
    cfg_reset();
    for (auto& f : frames_) f.assign(8, 0x12345678u);
    for (int r = 0; r < 5; ++r) vars_[r] = frames_[r].data();
  }
  void TearDown() override {
    src_unload_all();
    src_rows_release();
    for (int i = 0; i < src_registry_count; ++i) source_registry[i].load_state = 0;
    cfg_reset();
    eng_master_with_fx = 0;
    screen_width = saved_w_;
    screen_height = saved_h_;
  }
  // Start-up as the engine does it: the loader, then the chain's stages.
  void start(const char* lines) {
    std::string all = lines;
    size_t p = 0;
    while (p < all.size()) {
      size_t e = all.find('\n', p);
      if (e == std::string::npos) e = all.size();
      std::string line = all.substr(p, e - p);
      if (!line.empty()) cfg_add_line(line.c_str());
      p = e + 1;
    }
    src_load_all();
    source_ctx c{};
    src_pfx_proc(SRC_MSG_INIT, &c);
    src_pfx_stages_alloc(c.block_size);
    live_stage_block = c.live_block;
    for (int s = 0; s < 4; ++s) src_pfx_stage_reset(s);
  }
  paint_block* block(int row) { return reinterpret_cast<paint_block*>(source_rows[row].params); }

  srctest::TestSources sources_;
  int32_t saved_w_ = 0, saved_h_ = 0;
  std::vector<uint32_t> frames_[5];
  uint32_t* vars_[5] = {};
};

TEST_F(SourceHost, MessageOrderFromStartUpToShutdown) {
  // Entry 39 stands for a source whose procedure is not built.
  struct unbuilt {
    source_proc saved = source_registry[39].proc;
    unbuilt() { source_registry[39].proc = nullptr; }
    ~unbuilt() { source_registry[39].proc = saved; }
  } entry39;
  const int mark = log_count();
  start("source_paint\nsource_closer\nsource_vectvid\n");
  // Start-up: message 0 in table order (the unbuilt entry is skipped), then message 13.
  EXPECT_EQ(trace_take(), (Lines{"paint:0:-", "closer:0:-", "paint:13:-", "closer:13:-",
                                 "pfx:0:-", "pfx:1:0", "pfx:1:1", "pfx:1:2", "pfx:1:3"}));
  const Lines log = testsup::log_lines_since(mark);
  const Lines want_log = {"SOURCE > paint < loading", "SOURCE > closer < loading",
                          "SOURCE > vectvid < loading", "source > vectvid < skipping due to error"};
  size_t found = 0;
  for (const auto& l : log)
    if (found < want_log.size() && l.find(want_log[found]) != std::string::npos) ++found;
  EXPECT_EQ(found, want_log.size());
  EXPECT_EQ(source_registry[39].load_state, 0);
  EXPECT_EQ(eng_max_block, static_cast<int32_t>(sizeof(paint_block)));

  // Placement: close (an empty row gets nothing), set, reset; the fresh live block is the copy.
  ASSERT_EQ(src_row_load(0, paint_index), 1);
  ASSERT_EQ(src_row_load(1, closer_index), 1);
  EXPECT_EQ(src_row_load(2, 39), 0);  // not built: stays out of the rows
  EXPECT_EQ(trace_take(), (Lines{"paint:1:0", "closer:1:1"}));
  EXPECT_EQ(block(0)->colour, 0x00102030u);

  // One frame: ticks, the four row renders, then the close asked for during render.
  src_tick_all(40);
  EXPECT_EQ(trace_take(), (Lines{"paint:2:0", "closer:2:1", "pfx:2:0", "pfx:2:1", "pfx:2:2",
                                 "pfx:2:3"}));
  for (int r = 0; r < 4; ++r) src_row_render(r, &vars_[r]);
  EXPECT_EQ(trace_take(), (Lines{"paint:4:0", "closer:4:1"}));
  EXPECT_EQ(source_rows[1].source, -1);  // emptied at once, before its stage ran
  EXPECT_EQ(frames_[0][0], 0xAA000000u);  // stage 0's mark over the paint colour
  EXPECT_EQ(frames_[0][7], 0x00102030u);
  EXPECT_EQ(frames_[2][5], 0u);           // the empty row is cleared, its stage still runs
  EXPECT_EQ(frames_[2][2], 0xAA000000u);
  EXPECT_EQ(frames_[3][3], 0u);           // no stage on row 3 without "master_with_fx"
  src_render_pass_end();
  EXPECT_EQ(trace_take(), (Lines{"closer:7:1"}));
  src_render_pass_end();
  EXPECT_TRUE(trace_take().empty());

  // Shutdown: message 9 to each loaded entry, then to the chain.
  src_unload_all();
  EXPECT_EQ(trace_take(), (Lines{"paint:9:-", "closer:9:-", "pfx:9:-"}));
  EXPECT_EQ(source_registry[paint_index].live_block, nullptr);
}

TEST_F(SourceHost, CloseAfterTheRenderPassGetsTheClosedSourcesOwnBlock) {
  start("source_paint\nsource_closer\n");
  ASSERT_EQ(src_row_load(1, closer_index), 1);
  std::memset(source_rows[1].params, 0xC1, 4);
  src_row_render(1, &vars_[1]);
  ASSERT_EQ(source_rows[1].source, -1);
  // Refilled before the pass ends, as a "source" event between render and pass end does.
  ASSERT_EQ(src_row_load(1, paint_index), 1);
  ASSERT_EQ(block(1)->colour, 0x00102030u);
  srctest::closer_closed_with = 0;
  trace_take();
  src_render_pass_end();
  EXPECT_EQ(trace_take(), (Lines{"closer:7:1"}));
  EXPECT_EQ(srctest::closer_closed_with, 0xC1C1C1C1u);
  EXPECT_EQ(block(1)->colour, 0x00102030u);  // the new source's block is left alone
  EXPECT_EQ(source_rows[1].source, paint_index);
}

TEST_F(SourceHost, TickStepsFollowSpeedAndTickMode) {
  start("source_paint\n");
  ASSERT_EQ(src_row_load(0, paint_index), 1);
  struct tick_case {
    int speed;
    bool ticks;
    std::vector<int> dts, steps;
  };
  const tick_case cases[] = {
      {50, false, {30, 30}, {15, 15}},
      {50, true, {30, 30, 30, 30, 30, 30}, {0, 1, 1, 1, 0, 1}},
      {100, false, {5000}, {5000}},  // a long frame does not wrap at 256
      {100, true, {6000, 19, 1}, {300, 0, 1}},
      {200, false, {40}, {80}},
      {0, true, {100, 100}, {0, 0}},
  };
  for (const auto& tc : cases) {
    srctest::paint_wants_ticks = tc.ticks;
    src_row_reset(0);
    src_tick_reset();
    source_rows[0].speed = static_cast<uint8_t>(tc.speed);
    EXPECT_EQ(source_rows[0].tick_mode, tc.ticks ? 1 : 0);
    for (size_t i = 0; i < tc.dts.size(); ++i) {
      src_tick_all(tc.dts[i]);
      EXPECT_EQ(block(0)->last_step, tc.steps[i]) << "speed " << tc.speed << " frame " << i;
    }
  }
  // The master step of the stages is whole ticks of the plain time.
  EXPECT_EQ(src_tick_step(4, 45, 0, 0), 2);
}

// The over-control source's tick gets the context the last row send left (that row and its
// block), with the engine's input record and the chains' whole-tick step.
TEST_F(SourceHost, OverControlTickGetsTheContextTheLastRowSendLeft) {
  start("source_paint\n");
  ASSERT_EQ(src_row_load(3, paint_index), 1);
  static source_ctx got;
  static int calls;
  got = source_ctx{};
  calls = 0;
  const source_entry kept = source_registry[5];
  source_registry[5].proc = [](int32_t msg, source_ctx* c) -> int {
    if (msg == SRC_MSG_TICK && c) {
      got = *c;
      ++calls;
    }
    return 0;
  };
  source_registry[5].load_state = 1;
  eng_overcontrol_row = 5;
  src_tick_reset();
  src_tick_all(45);
  source_registry[5] = kept;
  eng_overcontrol_row = 0;
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(got.row, 3);
  EXPECT_EQ(got.params, source_rows[3].params);
  EXPECT_EQ(got.input, &app_input);
  EXPECT_EQ(got.time_step, 2);  // 45 ms: two whole ticks
}

// Rows 0..2 with their own colours and stage marks.
void mark_rows() {
  for (int r = 0; r < 4; ++r) {
    if (source_rows[r].source >= 0)
      reinterpret_cast<paint_block*>(source_rows[r].params)->colour = 0x100u * (r + 1);
    stage_blocks[r][0] = static_cast<uint8_t>(0x10 + r);
    source_rows[r].speed = static_cast<uint8_t>(10 + r);
  }
}

TEST_F(SourceHost, RotateMovesRowsWithTheirStages) {
  start("source_paint\n");
  for (int r = 0; r < 3; ++r) ASSERT_EQ(src_row_load(r, paint_index), 1);
  mark_rows();
  trace_take();
  src_rows_rotate(0, 1);
  EXPECT_EQ(trace_take(), (Lines{"paint:15:0", "paint:15:1", "paint:15:2", "pfx:15:0",
                                 "pfx:15:1", "pfx:15:2"}));
  const uint32_t colour_want[3] = {0x300, 0x100, 0x200};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(block(r)->colour, colour_want[r]) << r;
    EXPECT_EQ(stage_blocks[r][0], (colour_want[r] >> 8) + 0x0F) << r;
    EXPECT_EQ(source_rows[r].speed, (colour_want[r] >> 8) + 9) << r;
  }
  EXPECT_STREQ(source_rows[0].word, "down");
  EXPECT_STREQ(source_rows[0].short_word, "s1");
  EXPECT_EQ(stage_blocks[3][0], 0x13);
  // Any count of one or more rotates four rows; row 3 was empty.
  src_rows_rotate(7, 0);
  EXPECT_EQ(source_rows[0].source, -1);
  EXPECT_EQ(block(1)->colour, 0x300u);
  EXPECT_EQ(stage_blocks[0][0], 0x12);  // stages stay without the flag
}

TEST_F(SourceHost, SwapOfOneSourceSendsOneMessage) {
  start("source_paint\nsource_closer\n");
  ASSERT_EQ(src_row_load(0, paint_index), 1);
  ASSERT_EQ(src_row_load(1, paint_index), 1);
  mark_rows();
  trace_take();
  src_row_swap(0, 1, 1);
  EXPECT_EQ(trace_take(), (Lines{"paint:10:0", "pfx:10:0"}));
  EXPECT_EQ(block(0)->colour, 0x200u);
  EXPECT_EQ(block(1)->colour, 0x100u);
  EXPECT_EQ(stage_blocks[0][0], 0x11);
  EXPECT_EQ(source_rows[0].speed, 11);
  // Two sources: each row hears of it.
  ASSERT_EQ(src_row_load(2, closer_index), 1);
  trace_take();
  src_row_swap(2, 0, 0);
  EXPECT_EQ(trace_take(), (Lines{"closer:10:2", "paint:10:0"}));
  EXPECT_EQ(source_rows[0].source, closer_index);
  EXPECT_EQ(source_rows[2].source, paint_index);
  src_row_swap(1, 1, 0);  // a row with itself: nothing
  src_row_swap(1, 9, 0);  // outside the rows: nothing
  EXPECT_TRUE(trace_take().empty());
}

TEST_F(SourceHost, CopyKeepsTheTargetsSpeedTickAndSolo) {
  start("source_paint\nsource_closer\n");
  ASSERT_EQ(src_row_load(0, paint_index), 1);
  ASSERT_EQ(src_row_load(1, closer_index), 1);
  mark_rows();
  source_rows[1].tick_mode = 1;
  source_rows[1].solo = 1;
  trace_take();
  src_row_copy(0, 1, 1);
  EXPECT_EQ(trace_take(), (Lines{"closer:7:1", "paint:8:1", "pfx:8:1"}));
  EXPECT_EQ(source_rows[1].source, paint_index);
  EXPECT_EQ(block(1)->colour, 0x100u);
  EXPECT_EQ(source_rows[1].speed, 11);
  EXPECT_EQ(source_rows[1].tick_mode, 1);
  EXPECT_EQ(source_rows[1].solo, 1);
  EXPECT_EQ(stage_blocks[1][0], 0x10);
  src_row_copy(2, 2, 0);
  src_row_copy(0, 6, 0);
  EXPECT_TRUE(trace_take().empty());
}

TEST_F(SourceHost, BadIndexesAreIgnored) {
  start("source_paint\n");
  source_ctx c{};
  src_row_send(-1, SRC_MSG_TICK, &c);
  src_row_send(6, SRC_MSG_TICK, &c);
  EXPECT_EQ(src_row_load(0, src_registry_count), 0);
  EXPECT_EQ(src_row_load(0, -3), 0);
  ASSERT_EQ(src_row_load(0, paint_index), 1);
  trace_take();
  src_row_send(0, 200, &c);  // no such message
  source_rows[2].source = 300;  // a damaged index sends nothing and renders black
  src_row_send(2, SRC_MSG_TICK, &c);
  EXPECT_EQ(src_row_render(2, &vars_[2]), 1);
  EXPECT_EQ(frames_[2][7], 0u);
  EXPECT_EQ(src_row_render(9, &vars_[4]), 0);
  EXPECT_EQ(frames_[4][0], 0u);
  EXPECT_TRUE(trace_take().empty());
}
// A controller message goes to the sources and chains of all four rows as input kind 4, with
// the knob step of the row whose bank holds the controller; the frame's own event is kept.
struct midi_seen {
  int32_t row, kind, cc, value, touch_x;
  int8_t delta[4][8];
  uint8_t changed[4][8];
};
std::vector<midi_seen> seen_midi;
source_proc paint_proc_saved = nullptr;
int recording_paint(int32_t msg, source_ctx* ctx) {
  if ((msg & 0xFF) == SRC_MSG_INPUT && ctx && ctx->input) {
    midi_seen m{};
    m.row = ctx->row;
    m.kind = ctx->input->kind;
    m.cc = ctx->input->midi_cc;
    m.value = ctx->input->midi_value;
    m.touch_x = midi_control_value("midi_touchpad_x");
    std::memcpy(m.delta, ctx->input->knob_delta, sizeof m.delta);
    std::memcpy(m.changed, ctx->input->knob_changed, sizeof m.changed);
    seen_midi.push_back(m);
  }
  return paint_proc_saved(msg, ctx);
}

TEST_F(SourceHost, ControllerMessagesReachEveryRowWithItsKnobs) {
  paint_proc_saved = source_registry[paint_index].proc;
  source_registry[paint_index].proc = recording_paint;
  start("source_paint\nmidi_relative_source1=16\nmidi_relative_source2=24\n"
        "midi_relative_master=40\nmidi_touchpad_x=50\n");
  midi_mapper_init();
  for (int r = 0; r < 4; ++r) ASSERT_EQ(src_row_load(r, paint_index), 1);
  trace_take();
  std::memset(app_input.knob_delta, 0, sizeof app_input.knob_delta);
  int8_t steps[4][8] = {};  // a knob keeps its last step after its message
  app_input.kind = 2;  // a key pressed in the same frame
  app_input.key = 'Q';
  struct knob_case {
    uint8_t cc, value;
    int32_t bank, knob, delta;
  } cases[] = {{16, 65, 0, 0, 1},  {23, 0, 0, 7, -64}, {24, 63, 1, 0, -1}, {27, 127, 1, 3, 63},
               {40, 70, 3, 0, 6},  {32, 90, -1, 0, 0}, {50, 99, -1, 0, 0}, {168, 66, -1, 0, 0}};
  for (const knob_case& c : cases) {
    seen_midi.clear();
    if (c.bank >= 0) steps[c.bank][c.knob] = static_cast<int8_t>(c.delta);
    midi_dispatch_cc(c.cc, c.value);
    ASSERT_EQ(seen_midi.size(), 4u) << int(c.cc);
    for (int r = 0; r < 4; ++r) {
      const midi_seen& m = seen_midi[static_cast<size_t>(r)];
      EXPECT_EQ(m.row, r);
      EXPECT_EQ(m.kind, 4);
      EXPECT_EQ(m.cc, c.cc);  // 168 is a controller of its own, not 40
      EXPECT_EQ(m.value, c.value);
      EXPECT_EQ(m.touch_x, c.cc == 50 ? c.value : -1);
      for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 8; ++k) {
          const bool hit = b == c.bank && k == c.knob;
          EXPECT_EQ(m.changed[b][k], hit ? 1 : 0) << int(c.cc) << " " << b << " " << k;
          EXPECT_EQ(m.delta[b][k], steps[b][k]) << int(c.cc) << " " << b << " " << k;
        }
    }
  }
  // The chains got each message too, and the frame's key event is still there for routing.
  const Lines traces = trace_take();
  EXPECT_EQ(std::count(traces.begin(), traces.end(), "pfx:3:2"), 8);
  EXPECT_EQ(app_input.kind, 2);
  EXPECT_EQ(app_input.key, 'Q');
  EXPECT_EQ(app_input.knob_changed[0][0], 0);
  EXPECT_EQ(app_input.midi_cc_changed[50], 0);
  EXPECT_EQ(app_input.midi_cc_value[50], 99);
  midi_controls_unbind();
  midi_touchpad_reset();
  app_input.kind = -1;
  app_input.key = 0;
  source_registry[paint_index].proc = paint_proc_saved;
}
}  // namespace
