// Input routing: which receivers get message 3 for each view and focus, in which order, and
// what the end of the frame clears.
#include <gtest/gtest.h>

#include <string>

#include "app/input.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "mixer/mix_frame.h"
#include "mixer/mix_routing.h"
#include "mixer/mixer.h"
#include "sources/host/source_host.h"

namespace {
// One entry per input message in the order of arrival: "s" for a source or "c" for a chain, then
// the row number.
std::string calls;
int32_t seen_x = -1, seen_y = -1;

// Only input messages are logged, but the pointer is noted from any message that carries an input
// record, which lets a tick be used to check the position.
int record_source(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_INPUT) calls += "s" + std::to_string(ctx->row) + " ";
  if (ctx->input) {
    seen_x = ctx->input->mouse_x;
    seen_y = ctx->input->mouse_y;
  }
  return 0;
}
int record_chain(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_INPUT) calls += "c" + std::to_string(ctx->row) + " ";
  return 0;
}

// Rows 0..4 hold the recording source except `empty_row`; the chain records too.
struct routing_world {
  // These members copy the global state before the constructor's body replaces it, so the
  // destructor can put it back.
  source_entry keep_entry = source_registry[0];
  int32_t keep_source[5];
  source_proc keep_pfx = src_pfx_proc;
  int32_t keep_focus = input_focus;
  int32_t keep_view = gui_view_mode;
  // The default of -1 matches no row, so all five rows get the source.
  explicit routing_world(int empty_row = -1) {
    // All five rows share registry entry 0; the recorder tells them apart by the row in the
    // context.
    source_registry[0].proc = record_source;
    for (int r = 0; r < 5; ++r) {
      keep_source[r] = source_rows[r].source;
      source_rows[r].source = r == empty_row ? -1 : 0;
    }
    src_pfx_proc = record_chain;
    calls.clear();
  }
  ~routing_world() {
    source_registry[0] = keep_entry;
    for (int r = 0; r < 5; ++r) source_rows[r].source = keep_source[r];
    src_pfx_proc = keep_pfx;
    input_focus = keep_focus;
    gui_view_mode = keep_view;
  }
};

TEST(InputRouting, ToRowByView) {
  // Views 3 to 7 stand for rows 0 to 4, so view 5 reaches row 2. Row 4 gets the message without a
  // chain call, and a view outside that range reaches nobody.
  struct {
    int32_t view;
    const char* expect;
  } cases[] = {{-1, ""}, {0, ""}, {1, ""}, {2, ""}, {3, "s0 c0 "}, {4, "s1 c1 "},
               {5, "s2 c2 "}, {6, "s3 c3 "}, {7, "s4 "}, {8, ""}};
  for (const auto& c : cases) {
    routing_world w;
    mix_input_to_row(c.view);
    EXPECT_EQ(calls, c.expect) << "view " << c.view;
  }
}

// Focus 0 to 3 picks a single row, 4 picks rows 0 and 1 in that order, and 8 picks row 4. Within a
// row the source comes before its chain.
TEST(InputRouting, ToFocus) {
  struct {
    int32_t focus;
    const char* expect;
  } cases[] = {{0, "s0 c0 "}, {1, "s1 c1 "}, {2, "s2 c2 "}, {3, "s3 c3 "},
               {4, "s0 c0 s1 c1 "}, {5, ""}, {6, ""}, {7, ""}, {8, "s4 "}, {32, ""}, {-3, ""}};
  for (const auto& c : cases) {
    routing_world w;
    input_focus = c.focus;
    mix_input_to_focus();
    EXPECT_EQ(calls, c.expect) << "focus " << c.focus;
  }
}

TEST(InputRouting, EmptyRowStillReachesItsChain) {
  // Row 1 has no source, so only its chain entry may appear, still after row 0's two.
  routing_world w(1);
  input_focus = 4;
  mix_input_to_focus();
  EXPECT_EQ(calls, "s0 c0 c1 ");
}

TEST(InputRouting, FocusRefreshesThePointerEvenWithoutReceivers) {
  routing_world w;
  const int32_t keep_w = screen_width, keep_h = screen_height;
  screen_width = 64;
  screen_height = 48;
  gui_view_mode = 0;  // the final mix: view 0
  input_record keep = app_input;
  app_input.view_x[0] = 17;
  app_input.view_y[0] = 99;  // beyond the frame: clamped
  // Cleared first, so the 17 and 47 checked below can only come from this call.
  app_input.mouse_x = app_input.mouse_y = 0;
  // A focus with no receivers, as the table in the test above shows.
  input_focus = 5;
  mix_input_to_focus();
  EXPECT_EQ(calls, "");
  EXPECT_EQ(app_input.mouse_x, 17);
  EXPECT_EQ(app_input.mouse_y, 47);
  // EXPECT failures do not leave the test, so these restores run even when a check above fails.
  app_input = keep;
  screen_width = keep_w;
  screen_height = keep_h;
}

TEST(InputRouting, MouseGeneratorMovesThePointerSourcesSee) {
  const int32_t keep_w = screen_width, keep_h = screen_height;
  const param_gen keep_gen = mix_state.mouse_gen;
  screen_width = 64;
  screen_height = 48;
  // The generator's offsets are added to the view's position and the sum is held to the frame,
  // 0..63 by 0..47. So 10 + 60 = 70 becomes 63 and 20 + 40 = 60 becomes 47; a position already
  // outside is clamped with zero offsets too.
  struct {
    int32_t vx, vy, out1, out2, x, y;
  } cases[] = {
      {10, 20, 0, 0, 10, 20},  {10, 20, 5, 0, 15, 20},   {10, 20, 0, -7, 10, 13},
      {10, 20, 60, 40, 63, 47}, {10, 20, -30, -30, 0, 0}, {70, -3, 0, 0, 63, 0},
  };
  for (const auto& c : cases) {
    input_record rec{};
    rec.view_x[4] = c.vx;
    rec.view_y[4] = c.vy;
    mix_state.mouse_gen.out1 = c.out1;
    mix_state.mouse_gen.out2 = c.out2;
    app_ctx_set_mouse(&rec, 4);
    EXPECT_EQ(rec.mouse_x, c.x) << c.vx << "+" << c.out1;
    EXPECT_EQ(rec.mouse_y, c.y) << c.vy << "+" << c.out2;
  }
  {
    // A row's message carries the moved pointer of the row's view.
    routing_world w;
    input_record keep = app_input;
    app_input.view_x[3] = 30;
    app_input.view_y[3] = 8;
    mix_state.mouse_gen.out1 = -4;
    mix_state.mouse_gen.out2 = 9;
    // The context starts empty, so the input record the source sees must be supplied by
    // src_row_send.
    source_ctx c{};
    // Row 0 looks through view 3, so it sees 30 - 4 = 26 and 8 + 9 = 17.
    src_row_send(0, SRC_MSG_TICK, &c);
    EXPECT_EQ(seen_x, 26);
    EXPECT_EQ(seen_y, 17);
    app_input = keep;
  }
  mix_state.mouse_gen = keep_gen;
  screen_width = keep_w;
  screen_height = keep_h;
}

TEST(InputRouting, ResetEndsTheEventButKeepsHeldKeysAndPointer) {
  input_record keep = app_input;
  app_input.kind = 2;
  app_input.key = 'A';
  app_input.scan = 30;
  app_input.wheel = 3;
  app_input.enter = 1;
  app_input.shift = 1;
  app_input.left_ctrl = 1;
  app_input.view_x[3] = 12;
  // Only the event's own fields are cleared. Held modifiers and the view positions last beyond one
  // frame, and kind becomes -1 rather than 0.
  mix_input_reset();
  EXPECT_EQ(app_input.kind, -1);
  EXPECT_EQ(app_input.key, 0);
  EXPECT_EQ(app_input.scan, 0);
  EXPECT_EQ(app_input.wheel, 0);
  EXPECT_EQ(app_input.enter, 0);
  EXPECT_EQ(app_input.shift, 1);
  EXPECT_EQ(app_input.left_ctrl, 1);
  EXPECT_EQ(app_input.view_x[3], 12);
  app_input = keep;
}
}  // namespace
