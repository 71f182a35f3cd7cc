// The two source-panel columns with their hosted panels: choosing occupants, the row buttons
// and queued operations, the lock with the post-effect stage, the keys, and hosting each row's
// own parameter copy (NONE, EFFECT NO GUI, labels, the full redraw).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/mem.h"
#include "core/log.h"
#include "gui/gui_prims.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "gui/src_panel.h"
#include "posteffects/chain/pe_order.h"
#include "console/src_panels.h"
#include "sources/host/source_host.h"
#include "tests/console/hosted_fixture.h"

namespace {
struct knob_block {
  int32_t value;
  int32_t other;
};
knob_block knob_live;
gui_w_number knob_number{"v", 0, 1000, &knob_live.value, -1, "", -1};
const gui_layout_row knob_rows[] = {{GUI_W_NUMBER, 2, 2, &knob_number}, {-1, 0, 0, nullptr}};
gui_window knob_p1{}, knob_p2{}, lonely_p1{};
int32_t small_live[2];

int knobber_proc(int32_t msg, source_ctx* c) {
  switch (msg) {
    case SRC_MSG_INIT:
      c->live_block = &knob_live;
      c->block_size = sizeof knob_live;
      break;
    case SRC_MSG_RESET: knob_live = {7, 3}; break;
    case SRC_MSG_BUILD_PANEL: src_panel_answer(c, &knob_p1, &knob_p2, "KNOBBER", knob_rows); break;
    default: break;
  }
  return 0;
}
// Builds panel 1 only.
int lonely_proc(int32_t msg, source_ctx* c) {
  if (msg == SRC_MSG_INIT) {
    c->live_block = small_live;
    c->block_size = sizeof small_live;
  }
  if (msg == SRC_MSG_BUILD_PANEL) {
    src_panel_build(&lonely_p1, "LONELY", knob_rows + 1);
    c->panel1 = &lonely_p1;
  }
  return 0;
}
// No panel at all.
int plain_proc(int32_t msg, source_ctx* c) {
  if (msg == SRC_MSG_INIT) {
    c->live_block = small_live;
    c->block_size = sizeof small_live;
  }
  return 0;
}

// A panel of one label and no ground of its own (no background widget).
const gui_w_label bare_label{"#01#bare"};
gui_window bare_p1{};
int bare_proc(int32_t msg, source_ctx* c) {
  if (msg == SRC_MSG_INIT) {
    c->live_block = small_live;
    c->block_size = sizeof small_live;
  }
  if (msg == SRC_MSG_BUILD_PANEL) {
    gui_window_release(&bare_p1);
    gui_window_create(&bare_p1, "BARE", 0, 0, 0, 0);
    gui_window_add(&bare_p1, 3, 1, const_cast<gui_w_label*>(&bare_label), GUI_W_LABEL);
    gui_window_create_widgets(&bare_p1);
    c->panel1 = &bare_p1;
  }
  return 0;
}

constexpr int32_t kKnob = 0, kLonely = 1, kLong = 2, kBare = 3, kTool = 4;

class SourcePanels : public ::testing::Test {
 protected:
  static constexpr int32_t kW = hosted::kW;
  source_entry saved[src_registry_count + 1];
  source_proc saved_chain = nullptr;
  int32_t keep_w = screen_width, keep_h = screen_height;
  uint32_t* keep_output = frame_output;
  std::vector<uint32_t> frame;
  // An engine run with the pack leaves the pattern table loaded; the pixels here are checked
  // without it (the column borders would paint into the child's first columns).
  image keep_patterns = gui_pattern_table;

  void SetUp() override {
    gui_pattern_table = image{};
    std::memcpy(static_cast<void*>(saved), source_registry, sizeof saved);
    saved_chain = src_pfx_proc;
    cfg_reset();
    rec_clear();
    eng_time_ms = 0;
    eng_row_ops[0] = eng_row_ops[1] = {};
    eng_row_op_slot = 0;
    screen_width = 64;
    screen_height = 48;
    frame.assign(64 * 48, 0xFF102030u);
    frame_output = frame.data();
    for (source_entry& e : source_registry) e.load_state = 0;
    source_registry[kKnob] = {knobber_proc, "knobber", "knobber", src_kind_source};
    source_registry[kLonely] = {lonely_proc, "lonely", "lonely", src_kind_source};
    source_registry[kLong] = {plain_proc, "verylongname", "verylongname", src_kind_source};
    source_registry[kTool] = {plain_proc, "tooly", "tooly", src_kind_tool};
    for (const char* k : {"source_knobber", "source_lonely", "source_verylongname", "tool_tooly"}) cfg_add_line(k);
  }
  void start() { hosted::start(4); }  // the display's two start clears, two passes more
  void TearDown() override {
    hosted::stop();
    std::memcpy(static_cast<void*>(source_registry), saved, sizeof saved);
    src_pfx_proc = saved_chain;
    cfg_reset();
    rec_clear();
    eng_row_ops[0] = eng_row_ops[1] = {};
    eng_row_op_slot = 0;
    gui_srcpanel_stage_hook = saved_hook;
    frame_output = keep_output;
    gui_pattern_table = keep_patterns;
    screen_width = keep_w;
    screen_height = keep_h;
  }
  void (*saved_hook)(int32_t) = gui_srcpanel_stage_hook;

  void step() { hosted::step(); }
  uint32_t px(int32_t x, int32_t y) const { return gui_main_pixels[size_t(y) * kW + x] & 0xFFFFFF; }
  static void pointer(int32_t x, int32_t y, int32_t pressed, int32_t wheel = 0) { hosted::pointer(x, y, pressed, wheel); }
  void click(int32_t x, int32_t y) {
    pointer(x, y, 1);
    pointer(x, y, 0);
  }
  // A cell of column c's SOURCE or TOOL window.
  void click_cell(int32_t c, int32_t col, int32_t row) { click(8 * (81 + 48 * c + col) + 2, 8 * (62 + row) + 3); }
  void key(uint8_t code, bool ctrl) {
    gui_input = gui_input_t{};
    gui_input.kind = 1;
    gui_input.key_code = code;
    gui_input.alt = 1;
    gui_input.ctrl = ctrl ? 1 : 0;
    gui_dispatch_input();
  }
  // Wheel over the knobber panel's number (panel cell 2, 2 below the column's controls).
  void wheel_panel(int32_t c, int32_t notches) {
    pointer(8 * (81 + 48 * c + 2) + 4, 8 * (62 + 10 + 2) + 3, 0, notches);
  }
  const knob_block& row_block(int32_t r) const { return *reinterpret_cast<const knob_block*>(source_rows[r].params); }
  std::vector<std::string> source_lines() const {
    std::vector<std::string> out;
    for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
      if (e->name && std::strcmp(e->name, "source") == 0)
        out.push_back(std::string(e->value ? e->value : "") + (e->played ? "+" : "-"));
    return out;
  }
};

TEST_F(SourcePanels, ListsTheLoadedEntriesAndStartsOnRowZeroTabZero) {
  start();
  EXPECT_EQ(gui_source_list[0], kKnob);
  EXPECT_EQ(gui_source_list[1], kLonely);
  EXPECT_EQ(gui_source_list[2], kLong);
  EXPECT_EQ(gui_source_list[3], -1);
  EXPECT_EQ(gui_tool_list[0], kTool);
  EXPECT_EQ(gui_tool_list[1], -1);
  for (int32_t c = 0; c < 2; ++c) {
    EXPECT_EQ(gui_srcpanel_columns[c].row, 0) << c;
    EXPECT_EQ(gui_srcpanel_columns[c].tabs.selected, 0) << c;
    EXPECT_EQ(gui_srcpanel_columns[c].windows[0].open, 1) << c;
    for (int32_t w = 1; w < 5; ++w) EXPECT_EQ(gui_srcpanel_columns[c].windows[w].open, 0) << c << w;
    EXPECT_EQ(gui_srcpanel_columns[c].child.child, &gui_srcpanel_columns[c].none_window) << c;
  }
  // Every loaded entry got message 11 once; the panels carry the hosting callbacks.
  EXPECT_EQ(source_registry[kKnob].panel1, &knob_p1);
  EXPECT_EQ(source_registry[kKnob].panel2, &knob_p2);
  EXPECT_EQ(knob_p1.before, gui_srcpanel_enter0);
  EXPECT_EQ(knob_p2.after, gui_srcpanel_leave1);
  EXPECT_EQ(source_registry[kLonely].panel2, nullptr);
  EXPECT_EQ(source_registry[kLong].panel1, nullptr);
}

// Source 2 chosen from the list: the played "source" line and a row made from the defaults.
TEST_F(SourcePanels, ChoosingASourceRecordsItAndRecreatesTheRow) {
  start();
  click(8 * 81 + 70, 8 * 61 + 3);  // tab "SOURCE 2"
  ASSERT_EQ(gui_srcpanel_columns[0].row, 1);
  EXPECT_EQ(gui_srcpanel_columns[0].windows[1].open, 1);
  EXPECT_EQ(gui_srcpanel_columns[0].windows[0].open, 0);
  eng_time_ms = 1234;
  click_cell(0, 2, 1);  // item 0: knobber
  ASSERT_EQ(source_rows[1].source, kKnob);
  EXPECT_EQ(row_block(1).value, 7);
  EXPECT_EQ(source_lines(), std::vector<std::string>({"up,knobber+"}));
  reinterpret_cast<knob_block*>(source_rows[1].params)->value = 99;
  click_cell(0, 2, 1);
  EXPECT_EQ(row_block(1).value, 7);
  EXPECT_EQ(source_lines().size(), 2u);
  // The tool list in the TOOL window loads without a line.
  key(0x3E + 0, false);  // Alt+F4: Source M
  EXPECT_EQ(gui_srcpanel_columns[0].row, 3);
  gui_srcpanel_select0(4);
  EXPECT_EQ(gui_srcpanel_columns[0].windows[4].open, 1);
  click_cell(0, 2, 1);
  EXPECT_EQ(source_rows[4].source, kTool);
  EXPECT_EQ(source_lines().size(), 2u);
}

TEST_F(SourcePanels, InitOnAnEmptyRowLeavesItEmptyAndNoneEmpties) {
  start();
  gui_srcpanel_column = 0;
  gui_srcpanel_none_init(1);
  EXPECT_EQ(source_rows[0].source, -1);
  ASSERT_EQ(src_row_load(0, kKnob), 1);
  reinterpret_cast<knob_block*>(source_rows[0].params)->value = 50;
  step();
  step();
  // The occupant's buttons appear one update after it was hosted: "init" at cell 12, 8.
  click_cell(0, 12, 8);
  EXPECT_EQ(source_rows[0].source, kKnob);
  EXPECT_EQ(row_block(0).value, 7);
  click_cell(0, 12, 6);  // "none"
  EXPECT_EQ(source_rows[0].source, -1);
}

TEST_F(SourcePanels, RowOperationsQueueIntoTheColumnsSlot) {
  start();
  struct op_case {
    int32_t column, button;
    uint8_t from, to, sm, p;
    uint8_t op, count, with_p;
    uint8_t diagram;  // the pipeline diagram is marked for redraw
  };
  const op_case cases[] = {
      {0, 0, 1, 1, 0, 0, 0, 0, 0, 0},  // copy s2 -> s2: nothing
      {0, 1, 2, 2, 0, 0, 0, 0, 0, 0},  // swap s3 <-> s3: nothing
      {0, 0, 2, 2, 0, 1, 0, 0, 0, 0},  // copy s3 -> s3 with +p: nothing, not even the diagram
      {0, 2, 1, 1, 0, 0, 3, 0, 0, 0},  // roll queues whatever the rows
      {0, 0, 0, 1, 0, 1, 1, 0, 1, 1},  // copy s1 -> s2 with +p
      {1, 1, 3, 0, 0, 1, 2, 0, 1, 1},  // swap sm <-> s1 with +p, column 1's slot
      {1, 2, 0, 0, 1, 0, 3, 1, 0, 0},  // roll with +sm
      {0, 2, 0, 0, 1, 1, 3, 1, 1, 1},  // roll with +sm and +p
  };
  for (const op_case& k : cases) {
    eng_row_ops[0] = eng_row_ops[1] = {};
    eng_row_op_slot = 0;
    source_panel_column& c = gui_srcpanel_columns[k.column];
    c.copy_source = k.from;
    c.copy_target = k.to;
    c.plus_sm = k.sm;
    c.plus_p = k.p;
    step();
    gui_pfx_pipeline_dirty = 0;
    click_cell(k.column, 26 + 7 * k.button, 6);
    const eng_row_op_t& s = eng_row_ops[k.column];
    EXPECT_EQ(s.op, k.op) << k.column << k.button;
    EXPECT_EQ(gui_pfx_pipeline_dirty, k.diagram) << k.column << k.button;
    if (k.op) {
      EXPECT_EQ(eng_row_op_slot, k.column);
      EXPECT_EQ(s.from_row, k.from);
      EXPECT_EQ(s.to_row, k.to);
      EXPECT_EQ(s.count, k.count);
      EXPECT_EQ(s.with_post_effects, k.with_p);
    }
  }
  gui_pfx_pipeline_dirty = 0;
}

// With the lock on, Alt+F3 shows SOURCE 3 and post-effect stage 2; without it the stage stays.
TEST_F(SourcePanels, LockCouplesTheStageAndKeysPickRows) {
  start();
  key(0x3D, false);
  EXPECT_EQ(gui_srcpanel_columns[0].row, 2);
  EXPECT_EQ(gui_pfx_stage, 0);
  EXPECT_EQ(gui_srcpanel_columns[0].tabs.selected, 2);
  click(8 * (81 + 37) + 2, 8 * 61 + 3);  // the lock toggle after column 0's strip
  ASSERT_EQ(gui_srcpanel_lock, 1);
  key(0x3B, false);
  key(0x3D, false);
  EXPECT_EQ(gui_srcpanel_columns[0].row, 2);
  EXPECT_EQ(gui_srcpanel_columns[0].windows[2].open, 1);
  EXPECT_EQ(gui_pfx_stage, 2);
  // Alt+F3 again changes nothing, even with the row moved elsewhere.
  gui_srcpanel_columns[0].row = 0;
  key(0x3D, false);
  EXPECT_EQ(gui_srcpanel_columns[0].row, 0);
  // The stage editor's call (+5) shows the row without calling back, and logs it.
  int32_t calls = 0;
  static int32_t* counter = nullptr;
  counter = &calls;
  gui_srcpanel_stage_hook = [](int32_t) { ++*counter; };
  gui_srcpanel_select0(1 + 5);
  EXPECT_EQ(gui_srcpanel_columns[0].row, 1);
  EXPECT_EQ(gui_srcpanel_columns[0].tabs.selected, 1);
  EXPECT_STREQ(log_newest(), "dont get it");
  EXPECT_EQ(calls, 0);
  // Ctrl+Alt+F4 moves column 1 (the presets page is shown by the bring-up); its tool tab is 5.
  key(0x3E, true);
  EXPECT_EQ(gui_srcpanel_columns[1].row, 3);
  gui_srcpanel_select1(4);
  EXPECT_EQ(gui_srcpanel_columns[1].row, 5);
  EXPECT_EQ(gui_srcpanel_columns[1].windows[4].open, 1);
}

// One source in two rows, each column showing one: each column edits its own row's copy.
TEST_F(SourcePanels, EachColumnEditsItsOwnRowsCopy) {
  start();
  ASSERT_EQ(src_row_load(0, kKnob), 1);
  ASSERT_EQ(src_row_load(1, kKnob), 1);
  key(0x3C, true);  // column 1 on Source 2
  ASSERT_EQ(gui_srcpanel_columns[1].row, 1);
  step();
  step();
  EXPECT_EQ(gui_srcpanel_columns[0].child.child, &knob_p1);
  EXPECT_EQ(gui_srcpanel_columns[1].child.child, &knob_p2);
  wheel_panel(0, 3);
  EXPECT_EQ(row_block(0).value, 10);
  EXPECT_EQ(row_block(1).value, 7);
  wheel_panel(1, -2);
  step();
  EXPECT_EQ(row_block(0).value, 10);
  EXPECT_EQ(row_block(1).value, 5);
  // Drawn from each row's own value.
  step();
  EXPECT_EQ(row_block(0).value, 10);
  EXPECT_EQ(row_block(1).value, 5);
}

// NONE with its dotted cross in the row's colour, EFFECT NO GUI with its white cross.
TEST_F(SourcePanels, EmptyRowHostsNoneAndAMissingPanelHostsNoGui) {
  start();
  ASSERT_EQ(src_row_load(0, kKnob), 1);
  step();
  step();
  ASSERT_EQ(gui_srcpanel_columns[0].child.child, &knob_p1);
  click_cell(0, 12, 6);  // none
  step();
  EXPECT_EQ(gui_srcpanel_columns[0].child.child, &gui_srcpanel_columns[0].none_window);
  EXPECT_EQ(gui_srcpanel_columns[0].last_hosted, -1);
  EXPECT_STREQ(gui_srcpanel_columns[0].occupant.shown, "~151~#05#~174~none~175~    ");
  step();
  step();
  const int32_t x = 8 * 81, y = 8 * 72;  // the child widget's pixel
  EXPECT_EQ(px(x, y - 3), 0xC00000u);
  EXPECT_EQ(px(x + 1, y - 3), 0x000000u);
  EXPECT_EQ(px(x + 2, y - 3 + 1), 0x000000u);
  // "lonely" built panel 1 only: column 0 hosts it, column 1 EFFECT NO GUI.
  ASSERT_EQ(src_row_load(0, kLonely), 1);
  step();
  step();
  step();
  EXPECT_EQ(gui_srcpanel_columns[0].child.child, &lonely_p1);
  EXPECT_EQ(gui_srcpanel_columns[1].child.child, &gui_srcpanel_columns[1].nogui_window);
  const int32_t x1 = 8 * (81 + 48);
  EXPECT_EQ(px(x1 + 16, y + 16), 0xFFFFFFu);
  EXPECT_EQ(px(x1 + 360, y + 16), 0xFFFFFFu);
  EXPECT_EQ(px(x1 + 17, y + 15), 0x000000u);
  // No panel at all: EFFECT NO GUI in both columns.
  ASSERT_EQ(src_row_load(0, kLong), 1);
  step();
  EXPECT_EQ(gui_srcpanel_columns[0].child.child, &gui_srcpanel_columns[0].nogui_window);
  EXPECT_EQ(gui_srcpanel_columns[1].child.child, &gui_srcpanel_columns[1].nogui_window);
}

// A panel hosted in place of another starts on a clean area even when it paints no ground of
// its own: the old panel's cells are empty and its pixels black, on every pass from the one
// after the swap. (The hosted panel's cell 0, 0 is cell 81, 72, on the column's border:
// knobber's number "007v" stands at 83, 74, bare's label at 84, 73; the area inside the border
// is 45 x 22 cells from 82, 72.)
TEST_F(SourcePanels, APanelWithoutAGroundIsHostedOnACleanArea) {
  source_registry[kBare] = {bare_proc, "bare", "bare", src_kind_source};
  cfg_add_line("source_bare");
  start();
  ASSERT_EQ(src_row_load(0, kKnob), 1);
  step();
  step();
  step();
  ASSERT_EQ(gui_srcpanel_columns[0].child.child, &knob_p1);
  auto text = [](int32_t c0, int32_t r, int32_t w) {
    std::string t;
    for (int32_t c = c0; c < c0 + w; ++c) {
      const uint8_t ch = gui_cell.drawn_chr[r * gui_cols + c];
      t += ch == 255 ? ' ' : static_cast<char>(ch);
    }
    return t;
  };
  ASSERT_EQ(text(83, 74, 4), "007v");
  ASSERT_EQ(src_row_load(0, kBare), 1);
  for (int32_t pass = 0; pass < 4; ++pass) {
    step();
    if (pass == 0) continue;  // hosted on this update, its area painted from the next
    SCOPED_TRACE(pass);
    ASSERT_EQ(gui_srcpanel_columns[0].child.child, &bare_p1);
    int32_t cells = 0, pixels = 0;
    for (int32_t r = 72; r < 72 + 22; ++r)
      for (int32_t c = 82; c < 82 + 45; ++c) {
        if (r == 73 && c >= 84 && c < 88) continue;  // bare's own label
        cells += gui_cell.chr[r * gui_cols + c] != 255 || gui_cell.drawn_chr[r * gui_cols + c] != 255;
        for (int32_t y = 8 * r; y < 8 * r + 8; ++y)
          for (int32_t x = 8 * c; x < 8 * c + 8; ++x) pixels += px(x, y) != 0;
      }
    EXPECT_EQ(cells, 0);
    EXPECT_EQ(pixels, 0);
    EXPECT_EQ(text(84, 73, 4), "bare");
  }
}

TEST_F(SourcePanels, LabelsCutAtTenAndFilledUpToTen) {
  start();
  struct label_case {
    int32_t entry;
    const char* text;
  };
  const label_case cases[] = {{kKnob, "\x97#01#KNOBBER#00#\xa5\xa5\xa5"},
                              {kLong, "\x97#01#VERYLONGNA#00#"},
                              {kLonely, "\x97#01#LONELY#00#\xa5\xa5\xa5\xa5"}};
  for (const label_case& k : cases) {
    ASSERT_EQ(src_row_load(0, k.entry), 1);
    step();
    EXPECT_STREQ(gui_srcpanel_columns[0].label, k.text) << k.entry;
  }
}

// After the full redraw even an unchanged occupant is hosted again.
TEST_F(SourcePanels, FullRedrawRehostsTheUnchangedOccupant) {
  start();
  ASSERT_EQ(src_row_load(0, kKnob), 1);
  step();
  step();
  ASSERT_EQ(gui_srcpanel_columns[0].last_hosted, kKnob);
  std::memset(gui_srcpanel_columns[0].label, 0, sizeof gui_srcpanel_columns[0].label);
  gui_full_redraw = 1;
  step();
  EXPECT_EQ(gui_srcpanel_columns[0].last_hosted, kKnob);
  EXPECT_STREQ(gui_srcpanel_columns[0].label, "\x97#01#KNOBBER#00#\xa5\xa5\xa5");
  EXPECT_EQ(gui_srcpanel_columns[0].child.child, &knob_p1);
}

// More than twenty loaded sources: the first twenty are listed, the rest logged once.
TEST_F(SourcePanels, SourcesBeyondTwentyAreLeftOutAndLoggedOnce) {
  static char names[30][16];
  int32_t added = 0;
  // Free places first, then places of sources no case here needs (the registry is restored).
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t i = 5; i < src_registry_count && added < 20; ++i) {
      if (pass == 0 ? source_registry[i].name != nullptr
                    : std::strncmp(source_registry[i].name ? source_registry[i].name : "", "extra", 5) == 0)
        continue;
      // (% 100: gcc cannot see that no more than twenty are added.)
      std::snprintf(names[added], sizeof names[added], "extra%02d", added % 100);
      source_registry[i] = {plain_proc, names[added], names[added], src_kind_source};
      cfg_add_line((std::string("source_") + names[added]).c_str());
      ++added;
    }
  }
  ASSERT_EQ(added, 20);
  // The log keeps earlier tests' lines: only the lines this start adds count.
  struct counter {
    static void fn(const char* line, void* ctx) {
      if (std::strstr(line, "not listed")) ++*static_cast<int*>(ctx);
    }
  };
  int before = 0, hits = 0;
  log_for_each(counter::fn, &before);
  const int mark = log_count();
  start();
  int32_t listed = 0;
  while (gui_source_list[listed] != -1) ++listed;
  EXPECT_EQ(listed, 20);
  EXPECT_EQ(gui_srcpanel_columns[0].sources.n, 20);
  log_for_each(counter::fn, &hits);
  EXPECT_EQ(hits - before, 1);
  EXPECT_GT(log_count(), mark);
}
}  // namespace

namespace {
// The strips on row 61: the selected tab in its row's colour, the others in the dark look.
TEST_F(SourcePanels, StripsShowTheSelectedTabInTheRowsColour) {
  start();
  const int32_t y = 8 * 61;
  struct strip_case {
    int32_t x;
    uint32_t colour;
  };
  const strip_case before[] = {{648, 0xC00000}, {648 + 65, 0x282828}, {1032, 0xC00000}, {1032 + 255, 0x282828}};
  for (const strip_case& k : before) EXPECT_EQ(px(k.x, y), k.colour) << k.x;
  click(648 + 70, y + 3);
  step();
  step();
  const strip_case after[] = {{648, 0x282828}, {648 + 65, 0x008000}, {1032, 0xC00000}, {648 + 60, 0x282828}};
  for (const strip_case& k : after) EXPECT_EQ(px(k.x, y), k.colour) << k.x;
}
}  // namespace
