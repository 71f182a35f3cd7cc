// The Launchpad grid through a recording MIDI output: the start-up colours, page drawing,
// pad selection, switching the LEDs off, the launcher list's sections and the record pads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "control/control.h"
#include "control/launcher.h"
#include "control/lp_grid.h"
#include "control/midi_in.h"
#include "posteffects/combo/combo.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/rng.h"
#include "platform/plat_midi.h"
#include "tests/test_support.h"

namespace {
// Drives the Launchpad grid code against a recording MIDI output and checks the messages it sends
// and the pads it fills. The fixture opens a test port, marks a launch device as present and
// empties the message record; a test then fills lp_grid directly or through files in a scratch
// folder, calls a start-up, drawing or selecting function, and compares sent() with messages built
// by pad() and top(). The grid, the latches, the combo table and the pending launch are globals
// shared by the tests. A target that points at a test's own static text must be null again before
// the fixture frees the grid.
struct msg {
  int status, data1, data2;
  bool operator==(const msg& o) const { return status == o.status && data1 == o.data1 && data2 == o.data2; }
};
// Googletest prints a failed comparison through this operator. It is found by argument lookup, so
// it has to stay in the same namespace as msg.
std::ostream& operator<<(std::ostream& os, const msg& m) {
  return os << "{" << m.status << "," << m.data1 << "," << m.data2 << "}";
}

// Copies the whole record in sending order. It holds everything since the last
// plat_midi_test_sent_clear, so a test that cares only about its next call clears the record
// first.
std::vector<msg> sent() {
  std::vector<msg> out;
  for (int i = 0; i < plat_midi_test_sent_count(); ++i) {
    const plat_midi_msg m = plat_midi_test_sent(i);
    out.push_back({m.status, m.data1, m.data2});
  }
  return out;
}

// A pad's note is 16 * row + column: row 2, column 3 gives 35. Column 8 is the side button of that
// row, so pad(8, 3, c) is note 56. The column comes first here, while lp_pad_index takes the row
// before the column.
msg pad(int column, int row, int colour) { return {144, 16 * row + column, colour}; }
// The page buttons are controllers, not notes: pages 0..7 use controllers 104..111 with status
// 176.
msg top(int column, int colour) { return {176, 104 + column, colour}; }

class LpGrid : public ::testing::Test {
 protected:
  // The port has to be added before it can be opened by name. The record is emptied after the
  // opening, so nothing sent up to then is counted in a test's expected messages.
  void SetUp() override {
    cfg_reset();
    lp_grid_free();
    lp_free_banks();
    rec_clear();
    plat_midi_test_add_port("test pads");
    ASSERT_EQ(plat_midi_out_open("test pads"), 1);
    midi_launch_device.store(0);
    plat_midi_test_sent_clear();
    combo_count = 0;
    str_copy_state_dir("state");
  }
  // Closes the output before its port is taken away and sets the device back to -1, the value with
  // which lp_leds_off sends nothing.
  void TearDown() override {
    plat_midi_out_close();
    plat_midi_test_clear_ports();
    plat_midi_test_sent_clear();
    midi_launch_device.store(-1);
    lp_grid_free();
    lp_free_banks();
    rec_clear();
    cfg_reset();
    combo_count = 0;
    str_copy_state_dir("state");
  }
  // rec_state_dir is a fixed array, so the copy is bounded by its size and always terminated.
  static void str_copy_state_dir(const char* s) { std::snprintf(rec_state_dir, sizeof rec_state_dir, "%s", s); }
  // A data file under dat/, where the lookups find it without a pack.
  static void data_file(const std::string& name, const std::string& text) {
    // The name may hold folders: "sormandelix/launcher/list.txt" needs dat/sormandelix/launcher
    // first. Every missing level is made, and levels already there are accepted, so repeated calls
    // are fine.
    std::filesystem::create_directories(std::filesystem::path("dat/" + name).parent_path());
    testsup::write_file("dat/" + name, text);
  }
  // Has to be written before lp_startup, which reads the list and fills the pads from it.
  static void list(const std::string& text) { data_file("sormandelix/launcher/list.txt", text); }
  testsup::ScratchDir dir;
};

// The output list names the test ports after any real ones and follows their changes.
TEST_F(LpGrid, OutputListNamesTheTestPorts) {
  // The name is tested for null before a std::string is built from it, since building one from
  // null is undefined.
  auto listed = [](const char* name) {
    for (int i = 0; i < plat_midi_out_port_count(); ++i)
      if (plat_midi_out_port_name(i) && std::string(plat_midi_out_port_name(i)) == name) return true;
    return false;
  };
  EXPECT_TRUE(listed("test pads"));
  EXPECT_FALSE(listed("second pads"));
  plat_midi_test_add_port("second pads");
  EXPECT_TRUE(listed("second pads"));
  // The count itself is one past the last valid index, and asking for that name gives null instead
  // of reading beyond the list.
  EXPECT_EQ(plat_midi_out_port_name(plat_midi_out_port_count()), nullptr);
  plat_midi_test_clear_ports();
  EXPECT_FALSE(listed("test pads"));
}

TEST_F(LpGrid, StartupWithoutListLogsAndShowsPadsOffAndPageButtons) {
  // Remembers the log's length, so the searches below see only lines written by this start-up and
  // not those of earlier tests.
  const int mark = log_count();
  lp_startup();
  EXPECT_TRUE(testsup::log_has_since(mark, "> midi < launch pad init"));
  EXPECT_TRUE(testsup::log_has_since(mark, "launcher list access error"));
  // The expected order is part of the check: 64 pads row by row, then the eight page buttons, then
  // the eight side buttons, 80 messages in all.
  std::vector<msg> want;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) want.push_back(pad(c, r, 12));
  // The current page's button is lit and the others are off. Or-ing with 12 sets bits 2 and 3:
  // 0x13 | 12 = 0x1F for the lit one, and a plain 12 stands for off.
  want.push_back(top(0, 0x13 | 12));
  for (int p = 1; p < 8; ++p) want.push_back(top(p, 12));
  want.push_back(pad(8, 0, 0x03 | 12));  // sub-bank 0 of page 0: bright(0, 0)
  for (int s = 1; s < 8; ++s) want.push_back(pad(8, s, 12));
  EXPECT_EQ(sent(), want);  // no grid drawing without a list
  EXPECT_EQ(lp_grid.lp_record_count, 0);
}

TEST_F(LpGrid, LedsOffSendsEveryNoteAndControllerAtZeroOnlyWithADevice) {
  lp_leds_off();
  // Here the column loop runs to 8 inclusive, so the side buttons are switched off with their row:
  // 8 * 9 notes and 8 controllers make 80 messages. Colour 0 is sent, not the 12 used when drawing
  // an empty pad.
  std::vector<msg> want;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c <= 8; ++c) want.push_back(pad(c, r, 0));
  for (int p = 0; p < 8; ++p) want.push_back(top(p, 0));
  EXPECT_EQ(sent(), want);
  plat_midi_test_sent_clear();
  midi_launch_device.store(-1);
  lp_leds_off();
  EXPECT_TRUE(sent().empty());
}

// Sub-bank 1 of a record page shows the same 64 targets as the page itself, but coloured by
// lp_enabled: 0x3D for an enabled target, 0x1D for one that is not, 12 for a pad without a target.
TEST_F(LpGrid, RecordPagesInEnableModeShowEnabledBrightAndOthersDim) {
  lp_grid.lp_page = 4;
  lp_grid.lp_sub_bank[4] = 1;
  static char text[] = "log,x";
  lp_grid.lp_target[lp_pad_index(4, 0, 0)] = nullptr;
  // lp_pad_index takes page, row, column. The second target is row 2, column 3, which is message 2
  // * 8 + 3 = 19 of the drawing and pad(3, 2, ...) in the expectation.
  const int32_t on = lp_pad_index(4, 0, 1), off = lp_pad_index(4, 2, 3);
  lp_grid.lp_target[on] = text;
  lp_grid.lp_target[off] = text;
  lp_grid.lp_enabled[on] = 1;
  lp_draw_grid();
  lp_grid.lp_target[on] = lp_grid.lp_target[off] = nullptr;  // not owned by the grid here
  const std::vector<msg> got = sent();
  ASSERT_EQ(got.size(), 64u);
  EXPECT_EQ(got[1], pad(1, 0, 0x3D));
  EXPECT_EQ(got[2 * 8 + 3], pad(3, 2, 0x1D));
  EXPECT_EQ(got[0], pad(0, 0, 12));
}

// Drawing the page buttons sends 8 page messages, 8 side messages and, on pages that have a grid,
// 64 pads: 80 or 16 in total. Ten combos light eleven pads on sub-bank 0, because pad 0 is the
// reset pad and the combos follow it; nothing is left over for sub-bank 1.
TEST_F(LpGrid, DrawnPagesFollowTheirRules) {
  struct row {
    const char* name;
    uint8_t page, sub;
    int32_t combos;
    int lit_first, lit_count;  // pads lit dim, counted in row order
    int lit_colour;
    size_t messages;           // of lp_draw_page_buttons
  } rows[] = {
      {"combos sub-bank 0", 1, 0, 10, 0, 11, 0x01 | 12, 80},
      {"combos sub-bank 1", 1, 1, 10, 0, 0, 0, 80},
      {"no grid on page 2", 2, 0, 10, 0, 0, 0, 16},
      {"no grid on page 7", 7, 0, 10, 0, 0, 0, 16},
  };
  for (const row& r : rows) {
    plat_midi_test_sent_clear();
    lp_grid.lp_page = r.page;
    lp_grid.lp_sub_bank[r.page] = r.sub;
    combo_count = r.combos;
    // The request is raised by hand so that the check below can show that drawing takes it back.
    lp_redraw_request.store(1);
    lp_draw_page_buttons();
    EXPECT_EQ(lp_redraw_request.load(), 0) << r.name;
    const std::vector<msg> got = sent();
    ASSERT_EQ(got.size(), r.messages) << r.name;
    // Page buttons fill messages 0..7 and side buttons 8..15, so page and sub-bank serve directly
    // as indexes. Only the chosen one of each group is compared.
    EXPECT_EQ(got[r.page], top(r.page, lp_page_color[r.page] | 12)) << r.name;
    EXPECT_EQ(got[8 + r.sub], pad(8, r.sub, lp_color_bright[r.page][r.sub] | 12)) << r.name;
    // A page without a grid ends after 16 messages; going on would read past the end of the
    // vector.
    if (r.messages == 16) continue;
    for (int i = 0; i < 64; ++i) {
      // With lit_first 0 and lit_count 11, pads 0..10 are lit and 11..63 are off. The grid starts
      // at message 16.
      const bool lit = i >= r.lit_first && i < r.lit_first + r.lit_count;
      EXPECT_EQ(got[16 + i], pad(i % 8, i / 8, lit ? r.lit_colour : 12)) << r.name << " pad " << i;
    }
  }
}

// Combos page, pad 0: the sub-bank's stage returns to its defaults, as the GUI's reset does;
// a combo fade running there ends instead of freezing half-blended.
TEST_F(LpGrid, ResetPadReturnsTheStageToItsDefaults) {
  // The screen size is a global that other tests may use, so it is kept here and put back at the
  // end.
  const int32_t w = screen_width, h = screen_height;
  screen_width = 16;
  screen_height = 8;
  // The stage blocks must exist before they are reset or viewed as settings through stage() below.
  src_pfx_stages_alloc(pe_block_size);
  for (int s = 0; s < 4; ++s) src_pfx_stage_reset(s);
  pe_settings defaults;
  pe_settings_defaults(&defaults);
  auto stage = [](int s) { return reinterpret_cast<pe_settings*>(stage_blocks[s]); };
  // Sends one tick to a single stage's post effects with a time step of 10 and everything else in
  // the context zero. The running fade advances with these ticks.
  auto tick = [](int s) {
    source_ctx c{};
    c.time_step = 10;
    src_row_pfx_send(s, SRC_MSG_TICK, &c);
  };
  // A combo 100 levels of red above the defaults, faded into stage 2 over 100 steps.
  pe_settings* target = nullptr;
  ASSERT_TRUE(mem_alloc(&target, sizeof(pe_settings), 1));
  std::memcpy(target, &defaults, sizeof defaults);
  target->red_level = defaults.red_level + 100;
  combo_table[0].settings = target;
  combo_table[0].used = 1;
  combo_count = 1;
  // Marks stage 0 with a red level of its own, so a reset that reached the wrong stage, or all of
  // them, would show.
  stage(0)->red_level = defaults.red_level + 7;
  pe_combo_state[2].fade = 1;
  pe_combo_state[2].fade_time = 10;
  combo_apply(2, 0);
  for (int i = 0; i < 5; ++i) tick(2);
  // Five ticks leave red strictly between the defaults and the combo's target. This proves the
  // fade is really under way when the pad is pressed; otherwise the rest would pass without
  // testing anything.
  ASSERT_GT(stage(2)->red_level, defaults.red_level);
  ASSERT_LT(stage(2)->red_level, defaults.red_level + 100);

  // The order matters: the page button chooses the page, the side button the sub-bank on it, and
  // only then does note 0 mean the reset pad of stage 2.
  lp_handle_message(176, 105, 127);         // page 1: combos
  lp_handle_message(144, 16 * 4 + 8, 127);  // sub-bank 4: stage 2, pads 0..63
  lp_handle_message(144, 0, 127);           // pad 0
  // Compares the whole block, so a field the fade has changed besides red would be noticed too.
  EXPECT_EQ(std::memcmp(stage(2), &defaults, sizeof defaults), 0);
  // If the fade were still alive, ten more ticks would pull red towards the combo again. Staying
  // at the default shows that it has ended.
  for (int i = 0; i < 10; ++i) tick(2);
  EXPECT_EQ(stage(2)->red_level, defaults.red_level);
  EXPECT_EQ(stage(0)->red_level, defaults.red_level + 7);  // another stage keeps its own

  combo_release();
  // The fade switch and time of stage 2 and the red level of stage 0 outlive the test, so both
  // kinds of state are reset for all four stages.
  for (int s = 0; s < 4; ++s) pe_combo_state_reset(s);
  for (int s = 0; s < 4; ++s) src_pfx_stage_reset(s);
  screen_width = w;
  screen_height = h;
}

// Sub-banks 2 and 3 share selection entry 1 (3 / 2 = 1), and the odd one shows the second half of
// the rows. Pad row 5 on sub-bank 3 is therefore stored as row 5 + 8 = 13, which is how a redraw
// knows in which half the selected pad lies.
TEST_F(LpGrid, SourcePageKeepsOneSelectionPerSubBankPair) {
  static char text[] = "source,down,x";
  lp_grid.lp_page = 0;
  lp_grid.lp_sub_bank[0] = 3;  // odd: target page 1, rows 8..15
  lp_grid.lp_target[lp_pad_index(1, 5, 2)] = text;
  lp_select_pad(2, 5);
  EXPECT_EQ(lp_grid.lp_selected[0][1].column, 2);
  EXPECT_EQ(lp_grid.lp_selected[0][1].row, 13);
  // Only the last message is compared; the press lights the pad in the bright colour of the
  // current sub-bank.
  EXPECT_EQ(sent().back(), pad(2, 5, lp_color_bright[0][3] | 12));
  plat_midi_test_sent_clear();
  lp_draw_grid();
  // A full redraw must agree with the press: the pad at row 5, column 2 is message 5 * 8 + 2 = 42
  // and stays bright.
  EXPECT_EQ(sent()[5 * 8 + 2], pad(2, 5, lp_color_bright[0][3] | 12));
  // Sub-bank 2 shows rows 0..7: entry 1's pad lies in the other half and is not drawn bright.
  lp_grid.lp_sub_bank[0] = 2;
  // Puts a target on the same pad of the other half, so a dim pad is expected there and not an
  // empty one. The stored row 13 does not match row 5.
  lp_grid.lp_target[lp_pad_index(0, 5, 2)] = text;
  plat_midi_test_sent_clear();
  lp_draw_grid();
  EXPECT_EQ(sent()[5 * 8 + 2], pad(2, 5, lp_color_dim[0][2] | 12));
  lp_grid.lp_target[lp_pad_index(1, 5, 2)] = lp_grid.lp_target[lp_pad_index(0, 5, 2)] = nullptr;
}

// The first press has no earlier selection to dim and sends one message. The second sends two, the
// old pad first at 0x11 | 12 = 0x1D, then the new one at 0x1F.
TEST_F(LpGrid, RecordPadPressLightsBrightAndDimsThePrevious) {
  static char text[] = "log,x";
  lp_grid.lp_page = 5;
  lp_grid.lp_target[lp_pad_index(5, 0, 0)] = text;
  lp_grid.lp_target[lp_pad_index(5, 1, 1)] = text;
  lp_select_pad(0, 0);
  EXPECT_EQ(sent(), std::vector<msg>{pad(0, 0, 0x1F)});
  plat_midi_test_sent_clear();
  lp_select_pad(1, 1);
  EXPECT_EQ(sent(), (std::vector<msg>{pad(0, 0, 0x11 | 12), pad(1, 1, 0x1F)}));
  lp_grid.lp_target[lp_pad_index(5, 0, 0)] = lp_grid.lp_target[lp_pad_index(5, 1, 1)] = nullptr;
}

// Source number 3 expands to "mst" and 0 to "s1", at every place the mark occurs. With a size of 8
// there is room for seven characters and the terminator, so the eight characters of four "s1" lose
// their last one.
TEST_F(LpGrid, ExpandSourceAndLatches) {
  char out[64];
  lp_expand_source(out, sizeof out, "source,%source%,x;state,%source%,y", 3);
  EXPECT_STREQ(out, "source,mst,x;state,mst,y");
  lp_expand_source(out, 8, "%source%%source%%source%%source%", 0);
  EXPECT_STREQ(out, "s1s1s1s");  // cut to the buffer

  int32_t s = 0, d1 = 0, d2 = 0;
  // An empty latch gives 0. Taking a message empties it again, so a message is handed out once,
  // and of two that arrive in between only the later survives.
  EXPECT_EQ(lp_latch_take(&lp_latch, &s, &d1, &d2), 0);
  lp_latch_message(0x90, 1, 2);
  lp_latch_message(0xB0, 104, 127);  // replaces the pending one
  ASSERT_EQ(lp_latch_take(&lp_latch, &s, &d1, &d2), 1);
  EXPECT_EQ(s, 0xB0);
  EXPECT_EQ(d1, 104);
  EXPECT_EQ(d2, 127);
  EXPECT_EQ(lp_latch_take(&lp_latch, &s, &d1, &d2), 0);
  // Notes from the other input go into a latch of their own and do not disturb lp_latch.
  midi_latch_note(0x91, 60, 100);
  ASSERT_EQ(lp_latch_take(&midi_note_latch, &s, &d1, &d2), 1);
  EXPECT_EQ(d1, 60);
}

// Each row writes a list, starts up and checks chosen pads. Entries run along a row of eight and
// wrap: source 9 lands on row 1, column 1. "$line,8" means target page 1, row 0. An entry before
// any section is taken as a source and starts on row 1.
TEST_F(LpGrid, ListSectionsPlaceTheirEntries) {
  // Each file's text carries its own number, so the text on a pad tells which entry landed there.
  // The %source% mark is still unexpanded in the stored target.
  for (int i = 0; i < 70; ++i) {
    data_file("sormandelix/launcher/sources/s" + std::to_string(i) + ".txt", "source,%source%,s" + std::to_string(i));
    data_file("sormandelix/launcher/records/r" + std::to_string(i) + ".crs", "log,r" + std::to_string(i));
  }
  struct placed {
    int32_t index;
    const char* text;  // null: no target there
  };
  struct row {
    const char* name;
    std::string list;
    std::vector<placed> want;
    int32_t records;
  };
  std::string ten = "$scene,sources\n";
  for (int i = 0; i < 10; ++i) ten += "_ s" + std::to_string(i) + ".txt\n";
  // Page 4 holds 64 records, so the 65th goes on to page 5. It lands in column 1 and pad 0 stays
  // empty, whereas a records2 section starts at pad 0 of page 5. The record count is 65 all the
  // same.
  std::string sixty_five = "$scene,records\n";
  for (int i = 0; i < 65; ++i) sixty_five += "_ r" + std::to_string(i) + ".crs\n";
  const row rows[] = {
      {"ten sources", ten,
       {{lp_pad_index(0, 0, 0), "source,%source%,s0"}, {lp_pad_index(0, 0, 7), "source,%source%,s7"},
        {lp_pad_index(0, 1, 0), "source,%source%,s8"}, {lp_pad_index(0, 1, 1), "source,%source%,s9"},
        {lp_pad_index(0, 1, 2), nullptr}},
       0},
      {"entry before any section", "_ s3.txt\n",
       {{lp_pad_index(0, 1, 0), "source,%source%,s3"}, {lp_pad_index(0, 0, 0), nullptr}}, 0},
      {"line 8 fills target page 1", "$scene,sources\n$line,8\n_ s1.txt\n",
       {{lp_pad_index(1, 0, 0), "source,%source%,s1"}}, 0},
      {"65th record on page 5", sixty_five,
       {{lp_pad_index(4, 0, 0), "log,r0"}, {lp_pad_index(5, 0, 0), nullptr}, {lp_pad_index(5, 0, 1), "log,r64"}},
       65},
      {"records2 restarts the count", "$scene,records\n_ r0.crs\n$scene,records2\n_ r1.crs\n_ r2.crs\n",
       {{lp_pad_index(4, 0, 0), "log,r0"}, {lp_pad_index(5, 0, 0), "log,r1"}, {lp_pad_index(5, 0, 1), "log,r2"}},
       3},
      {"mixer loads nothing", "$scene,mixer\n_ s1.txt\n_ s2.txt\n$load,x\n", {{lp_pad_index(7, 0, 0), nullptr}}, 0},
  };
  for (const row& r : rows) {
    // Without this the targets of the previous list would still hold their pads, and a taken pad
    // keeps its old target.
    lp_grid_free();
    list(r.list);
    lp_startup();
    for (const placed& p : r.want) {
      if (!p.text) {
        EXPECT_EQ(lp_grid.lp_target[p.index], nullptr) << r.name << " pad " << p.index;
      } else {
        ASSERT_NE(lp_grid.lp_target[p.index], nullptr) << r.name << " pad " << p.index;
        EXPECT_STREQ(lp_grid.lp_target[p.index], p.text) << r.name;
      }
    }
    EXPECT_EQ(lp_grid.lp_record_count, r.records) << r.name;
  }
}

// A start-up on a grid that already holds targets places the list's records as the first did.
TEST_F(LpGrid, ASecondStartupCountsTheRecordsAfresh) {
  std::string list_text = "$scene,records\n";
  for (int i = 0; i < 65; ++i) {
    data_file("sormandelix/launcher/records/r" + std::to_string(i) + ".crs", "log,r" + std::to_string(i));
    list_text += "_ r" + std::to_string(i) + ".crs\n";
  }
  list(list_text);
  // The second run meets a grid filled by the first. The count must come out as 65 again, not 130,
  // and the records must land on the same pads.
  for (int run = 0; run < 2; ++run) {
    lp_startup();
    EXPECT_EQ(lp_grid.lp_record_count, 65) << run;
    ASSERT_NE(lp_grid.lp_target[lp_pad_index(4, 0, 0)], nullptr) << run;
    EXPECT_STREQ(lp_grid.lp_target[lp_pad_index(4, 0, 0)], "log,r0") << run;
    ASSERT_NE(lp_grid.lp_target[lp_pad_index(5, 0, 1)], nullptr) << run;
    EXPECT_STREQ(lp_grid.lp_target[lp_pad_index(5, 0, 1)], "log,r64") << run;
  }
}

TEST_F(LpGrid, BadEntriesAreReportedAndTakeNoPad) {
  data_file("sormandelix/launcher/sources/a.txt", "a");
  data_file("sormandelix/launcher/sources/b.txt", "b");
  // "$line,0" goes back to the pad a.txt already holds, so b.txt is refused there. On row 2 the
  // missing file leaves the position where it was, and b.txt takes column 0.
  list("$scene,sources\n_ a.txt\n$line,0\n_ b.txt\n$line,2\n_ missing.txt\n_ b.txt\n"
       "$line,16\n_ b.txt\n$scene,samples\n_ kick.wav\n");
  const int mark = log_count();
  lp_startup();
  EXPECT_TRUE(testsup::log_has_since(mark, "launcher source: assigning sormandelix/launcher/sources/b.txt on already taken target"));
  EXPECT_TRUE(testsup::log_has_since(mark, "launcher source: error loading target sormandelix/launcher/sources/missing.txt"));
  EXPECT_TRUE(testsup::log_has_since(mark, "launcher samples: error initializing sample kick.wav"));
  EXPECT_STREQ(lp_grid.lp_target[lp_pad_index(0, 0, 0)], "a");  // the old target stays
  EXPECT_EQ(lp_grid.lp_target[lp_pad_index(0, 0, 1)], nullptr);
  // The missing file took no pad: the next entry lands where it would have.
  ASSERT_NE(lp_grid.lp_target[lp_pad_index(0, 2, 0)], nullptr);
  EXPECT_STREQ(lp_grid.lp_target[lp_pad_index(0, 2, 0)], "b");
  EXPECT_EQ(lp_grid.lp_target[lp_pad_index(0, 2, 1)], nullptr);
  // Counts over the whole table, so an entry that strayed to an unexpected pad is found as well:
  // a.txt and one b.txt make two.
  int targets = 0;
  for (int i = 0; i < lp_target_count; ++i) targets += lp_grid.lp_target[i] != nullptr;
  EXPECT_EQ(targets, 2);  // row 16 lies outside the sources page
}

TEST_F(LpGrid, SavedStatesJoinTheListRecordsAndARandomPickLaunches) {
  data_file("sormandelix/launcher/records/r0.crs", "log,r0");
  list("$scene,records\n_ r0.crs\n");
  std::filesystem::create_directory("state");
  // Written out of name order, so the expected a, b, c can come only from sorting. The .txt file
  // shows that the ending decides what counts as a state.
  testsup::write_file("state/b.crs", "log,b");
  testsup::write_file("state/a.crs", "log,a");
  testsup::write_file("state/c.crs", "log,c");
  testsup::write_file("state/c.txt", "not a state");
  // The option has to be set before lp_startup; with it the saved states are added behind the
  // list's records, 1 + 3 = 4.
  cfg_add_line("launchpad_load_states");
  lp_startup();
  EXPECT_EQ(lp_grid.lp_record_count, 4);
  const char* want[] = {"log,r0", "log,a", "log,b", "log,c"};  // sorted by name after the list's
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(lp_grid.lp_target[lp_pad_index(4, 0, i)], nullptr) << i;
    EXPECT_STREQ(lp_grid.lp_target[lp_pad_index(4, 0, i)], want[i]);
  }
  EXPECT_STREQ(lp_grid.lp_target_name[lp_pad_index(4, 0, 1)], "state/a.crs");

  // Three enabled pads: every pick is one of them and the runner inserts its text.
  for (int i = 1; i < 4; ++i) lp_grid.lp_enabled[lp_pad_index(4, 0, i)] = 1;
  eng_srand(7);
  std::vector<int> seen(4, 0);
  for (int k = 0; k < 60; ++k) {
    // Cleared before each pick, so a pointer found afterwards was set by this pick. It is the
    // pad's own text pointer, which is why it can be compared with lp_target.
    lp_pending_record = nullptr;
    lp_pick_random_record_target();
    ASSERT_NE(lp_pending_record, nullptr);
    for (int i = 0; i < 4; ++i) seen[i] += lp_pending_record == lp_grid.lp_target[lp_pad_index(4, 0, i)];
  }
  EXPECT_EQ(seen[0], 0);
  for (int i = 1; i < 4; ++i) EXPECT_GT(seen[i], 0) << i;
  rec_clear();
  eng_time_ms = 500;
  lp_run_pending();
  EXPECT_EQ(lp_pending_record, nullptr);
  // In an empty event list the tail is the head itself, so this makes sure an event was inserted
  // before its name and time are read.
  ASSERT_NE(rec_list.tail, &rec_list.head);
  EXPECT_STREQ(rec_list.head.name, "log");
  EXPECT_EQ(rec_list.head.time, 500);
  eng_time_ms = 0;

  // Without record targets nothing is picked, whatever is enabled.
  lp_grid_free();
  lp_grid.lp_enabled[lp_pad_index(4, 0, 0)] = 1;
  lp_pick_random_record_target();
  EXPECT_EQ(lp_pending_record, nullptr);
}

// More saved states than record pads: the pads fill in name order, the rest are counted in one
// line and not read.
TEST_F(LpGrid, SavedStatesPastTheRecordPadsAreCounted) {
  data_file("sormandelix/launcher/records/r0.crs", "log,r0");
  list("$scene,records\n_ r0.crs\n");
  std::filesystem::create_directory("state");
  // The numbers are padded to three digits, so name order equals number order; without the zeros
  // s10 would sort before s2.
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "state/s%03d.crs", i);
    testsup::write_file(name, "log," + std::to_string(i));
  }
  // A folder with the right ending is no state: it is neither loaded nor counted among the skipped
  // ones.
  std::filesystem::create_directory("state/folder.crs");
  cfg_add_line("launchpad_load_states");
  const int mark = log_count();
  lp_startup();
  // Three record pages of 64 pads give 192. The list's record takes one, states 0..190 the other
  // 191, and 200 - 191 = 9 are left over.
  EXPECT_EQ(lp_grid.lp_record_count, 192);
  EXPECT_STREQ(lp_grid.lp_target[lp_pad_index(4, 0, 1)], "log,0");
  EXPECT_STREQ(lp_grid.lp_target[lp_pad_index(6, 7, 7)], "log,190");
  EXPECT_TRUE(testsup::log_has_since(mark, "launcher: 9 saved states past the 192 record pads skipped"));
}

TEST_F(LpGrid, RecordTargetsAddedAndReloadedFromDisk) {
  testsup::write_file("s1.crs", "log,one");
  lp_add_record_target("s1.crs");
  ASSERT_NE(lp_grid.lp_target[lp_pad_index(4, 0, 0)], nullptr);
  EXPECT_EQ(lp_grid.lp_record_count, 1);
  testsup::write_file("s1.crs", "log,two");
  // Finds the target by its file name and reads the file again into the same pad, so the new text
  // appears without a second record.
  lp_reload_record_target("s1.crs");
  EXPECT_STREQ(lp_grid.lp_target[lp_pad_index(4, 0, 0)], "log,two");
  const int mark = log_count();
  lp_add_record_target("nothing.crs");
  EXPECT_TRUE(testsup::log_has_since(mark, "launcher records: error loading target nothing.crs"));
  EXPECT_EQ(lp_grid.lp_record_count, 1);
}

// The UI thread redraws while the engine thread changes the grid and sends: every message
// arrives whole and the run is clean under ThreadSanitizer.
TEST_F(LpGrid, ThreadsRedrawWhileTheEngineSends) {
  testsup::write_file("s1.crs", "log,one");
  std::atomic<bool> done{false};
  std::thread ui([&] {
    while (!done.load()) {
      lp_redraw_request.store(1);
      if (lp_redraw_request.load()) lp_draw_page_buttons();
    }
  });
  for (int i = 0; i < 200; ++i) {
    {
      // The mutex guards only the direct write to lp_grid. Its scope ends before the calls below,
      // because a std::mutex must not be locked twice by the same thread.
      std::lock_guard<std::mutex> g(lp_grid_mutex());
      lp_grid.lp_page = static_cast<uint8_t>(3 + i % 4);
    }
    lp_select_pad(i % 8, (i / 8) % 8);
    // True for i = 0, 50, 100 and 150, which gives the four records expected at the end.
    if (i % 50 == 0) lp_add_record_target("s1.crs");
    lp_leds_off();
  }
  done.store(true);
  // The record is read only after the drawing thread has ended. The two threads interleave freely,
  // so each message is checked for its form and not for its place.
  ui.join();
  for (const msg& m : sent()) {
    EXPECT_TRUE(m.status == 144 || m.status == 176) << m;
    if (m.status == 176) {
      EXPECT_TRUE(m.data1 >= 104 && m.data1 <= 111) << m;
    }
  }
  EXPECT_EQ(lp_grid.lp_record_count, 4);
}
}  // namespace
