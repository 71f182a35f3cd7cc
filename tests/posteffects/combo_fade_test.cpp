// Combo commands, the automatic change and the cross-fade's rules.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "tests/posteffects/combo_fade_worked.h"
#include "tests/test_support.h"

namespace {
// Drives the combo code on four small stages: text commands that apply or select rows of
// combo_table, the automatic change that steps through selected rows, and the cross-fade from a
// stage's block to a row. Rows are built in memory and carry their number in red_level, so a test
// reads from the stage which row was applied. Commands and ticks go in through a source_ctx, while
// fade_at sets a fade's position directly and works out that one moment. Table, stage blocks,
// combo states and screen size are globals, so SetUp and TearDown reset them and put the size
// back.
class ComboFade : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = screen_width;
    h_ = screen_height;
    screen_width = 64;
    screen_height = 32;
    src_pfx_stages_alloc(pe_block_size);
    for (int s = 0; s < 4; ++s) src_pfx_stage_reset(s);
    combo_release();
    pe_settings_defaults(&base_);
  }
  void TearDown() override {
    combo_release();
    for (int s = 0; s < 4; ++s) pe_combo_state_reset(s);
    pe_release();
    screen_width = w_;
    screen_height = h_;
  }
  // Row r: the defaults with red_level 100 + r as its mark, changed further by `edit`.
  template <typename F>
  void make_row(int r, F edit) {
    pe_settings* p = nullptr;
    // A failed ASSERT in this helper returns from the helper only; the calling test goes on with
    // the row unset.
    ASSERT_TRUE(mem_alloc(&p, sizeof(pe_settings), 1));
    std::memcpy(p, &base_, sizeof *p);
    p->red_level = 100 + r;
    edit(*p);
    // The table takes over the block. Filling a row that already has one would lose the old
    // pointer, so a test that reuses a row calls combo_free_row first.
    combo_table[r].settings = p;
    // A row at or past combo_rows may hold settings but is not marked as used, which is also how a
    // load leaves the def row.
    combo_table[r].used = r < combo_rows ? 1 : 0;
  }
  void make_row(int r) {
    make_row(r, [](pe_settings&) {});
  }
  pe_settings* stage(int s) { return reinterpret_cast<pe_settings*>(stage_blocks[s]); }
  void command(int s, const char* line) {
    source_ctx c{};
    c.row = static_cast<uint8_t>(s);
    c.line = line;
    combo_command(&c);
  }
  // One frame for stage s. The tick works on the block passed in params, so that must be the same
  // block the assertions read through stage(s).
  void tick(int s, int dt = 1) {
    source_ctx c{};
    c.row = static_cast<uint8_t>(s);
    c.params = stage_blocks[s];
    c.time_step = dt;
    combo_tick(&c);
  }
  // Ticks stage 1 and notes the row applied at each tick (the mark is reset after each).
  std::vector<int> applied(int ticks) {
    std::vector<int> out;
    // Row marks start at 100, so -1 can't come from a row. Putting it back after each tick makes a
    // row applied twice in succession show up twice.
    stage(1)->red_level = -1;
    for (int i = 0; i < ticks; ++i) {
      tick(1);
      if (stage(1)->red_level != -1) out.push_back(stage(1)->red_level - 100);
      stage(1)->red_level = -1;
    }
    return out;
  }
  void fade_at(int s, int t) {
    // Setting the position skips the ticks between, so a fade can be looked at in any order of
    // times and doesn't end by itself here.
    pe_combo_state[s].position = t;
    combo_crossfade(s, stage(s));
  }
  pe_settings base_;
  int32_t w_ = 0, h_ = 0;
};

TEST_F(ComboFade, Commands) {
  make_row(0);
  make_row(3);
  make_row(49);
  make_row(120);
  make_row(combo_rows - 1);
  // Row numbers reach the whole table (0..449); past it they clamp; an empty row is logged.
  struct cmd_case {
    // A word that is not a number reads as row 0, while a missing or empty argument does nothing
    // and logs nothing.
    const char* line;
    int want_mark;  // red_level - 100 of stage 2 afterwards, -1 unchanged
    const char* log;  // a line logged, or null
  } cases[] = {{"apply,abc", 0, nullptr},
               {"apply,3", 3, nullptr},
               {"apply,49", 49, nullptr},
               {"apply,120", 120, nullptr},
               {"apply,999", combo_rows - 1, nullptr},
               {"apply,55", -1, "combo > apply row 55 of stage 2: the row is empty"},
               {"apply,7", -1, "combo > apply row 7 of stage 2: the row is empty"},
               {"apply,", -1, nullptr},
               {"apply", -1, nullptr},
               {"bogus,3", -1, nullptr}};
  for (const auto& c : cases) {
    // The mark is taken anew for each case, so an empty-row message from an earlier case can't
    // satisfy or spoil a later one.
    const int mark = log_count();
    // 99 is below every row mark, so a stage still at 99 had no row applied.
    stage(2)->red_level = 99;
    command(2, c.line);
    EXPECT_EQ(stage(2)->red_level, c.want_mark < 0 ? 99 : 100 + c.want_mark) << c.line;
    if (c.log) EXPECT_TRUE(testsup::log_has_since(mark, c.log)) << c.line;
    else EXPECT_FALSE(testsup::log_has_since(mark, "the row is empty")) << c.line;
  }
  combo_state& cs = pe_combo_state[2];
  command(2, "select,120,on");
  EXPECT_EQ(cs.selected[120], 1);
  EXPECT_EQ(cs.selected[49], 0);
  const int mark = log_count();
  command(2, "select,5,on");  // a free row
  EXPECT_EQ(cs.selected[5], 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "combo > select row 5 of stage 2: the row is empty"));
  // All means the rows in use: the five made above (0, 3, 49, 120 and the last), not the whole
  // table.
  command(2, "select,all,on");
  int n = 0;
  for (int r = 0; r < combo_rows; ++r) n += cs.selected[r];
  EXPECT_EQ(n, 5);
  command(2, "select,3");  // no on/off: off
  EXPECT_EQ(cs.selected[3], 0);
  EXPECT_EQ(pe_combo_state[1].selected[0], 0);  // other stages untouched

  struct opt_case {
    const char* line;
    // A pointer to member lets one loop check different fields of the state. The order of the
    // entries counts: sideways comes after pingpong and expects the mode still to be 2. Times are
    // held to 1..255.
    int32_t combo_state::*field;
    int32_t want;
  } opts[] = {{"autochange_time,999", &combo_state::time, 255}, {"autochange_time,0", &combo_state::time, 1},
              {"autochange_mode,pingpong", &combo_state::mode, 2}, {"autochange_mode,sideways", &combo_state::mode, 2},
              {"autochange_mode,rand", &combo_state::mode, 3}};
  for (const auto& o : opts) {
    command(2, o.line);
    EXPECT_EQ(cs.*o.field, o.want) << o.line;
  }
  command(2, "autochange,on");
  command(2, "autochange_fade,1");
  command(2, "autochange_fade_delux,on");
  EXPECT_EQ(cs.autochange, 1);
  EXPECT_EQ(cs.fade, 1);
  EXPECT_EQ(cs.fade_delux, 1);
  command(2, "autochange,off");
  EXPECT_EQ(cs.autochange, 0);
}

TEST_F(ComboFade, RandomPicksOnlyUsedOrSelectedRows) {
  make_row(7);
  make_row(8);
  // Rows 7 and 8 are in use but only 8 is selected, so rnd_sel may give 108 and not 107, while rnd
  // may give either.
  pe_combo_state[0].selected[8] = 1;
  for (int i = 0; i < 20; ++i) {
    stage(0)->red_level = 0;
    command(0, "apply,rnd_sel");
    // An unchanged 0 is accepted as well: the test rules out wrong rows and doesn't ask how often
    // a draw hits.
    EXPECT_TRUE(stage(0)->red_level == 0 || stage(0)->red_level == 108);
    command(0, "apply,rnd");
    EXPECT_TRUE(stage(0)->red_level == 0 || stage(0)->red_level == 107 || stage(0)->red_level == 108);
  }
}

TEST_F(ComboFade, ApplyDefWithoutAnyComboFile) {
  {
    // The folder object ends with this block, before the command, so apply,def has to work from
    // the defaults the load left in the def row.
    testsup::ScratchDir empty;  // no dat/ at all
    combo_load_all();
  }
  EXPECT_EQ(combo_count, 0);
  // Two values unlike the defaults, so the checks below fail if the command does nothing.
  stage(3)->gray = 1;
  stage(3)->delux_percent = 77;
  command(3, "apply,def");
  pe_settings want;
  pe_settings_defaults(&want);
  EXPECT_EQ(stage(3)->gray, want.gray);
  EXPECT_EQ(stage(3)->delux_percent, 0);
  EXPECT_EQ(stage(3)->red_level, want.red_level);
}

TEST_F(ComboFade, AutochangeOrders) {
  for (int r = 0; r < 3; ++r) make_row(r);
  combo_state& cs = pe_combo_state[1];
  cs.autochange = 1;
  for (int r = 0; r < 3; ++r) cs.selected[r] = 1;
  // Upward: 0, 1, 2 at counters 1, 50, 100; the counter wraps at 150.
  EXPECT_EQ(applied(150), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(cs.counter, 0);
  // Without the reset the next order would carry on from the last counter and step. The switch and
  // the selection are set again after it.
  pe_combo_state_reset(1);
  cs.autochange = 1;
  cs.mode = 2;
  for (int r = 0; r < 3; ++r) cs.selected[r] = 1;
  // Ping-pong plays both end rows twice: six steps of 50 ticks for three rows. Changes come at
  // counters 1, 50, 100, 150, 200 and 250, so 250 ticks show all six.
  EXPECT_EQ(applied(250), (std::vector<int>{0, 1, 2, 2, 1, 0}));
  pe_combo_state_reset(1);
  cs.autochange = 1;
  cs.mode = 1;
  for (int r = 0; r < 3; ++r) cs.selected[r] = 1;
  // Downward, the cycle again has 3 x 50 = 150 ticks, and the last of them starts over at row 2.
  EXPECT_EQ(applied(150), (std::vector<int>{2, 1, 0, 2}));
}

TEST_F(ComboFade, AutochangeWithNothingUsableCountsOnly) {
  for (int r = 0; r < 3; ++r) make_row(r);
  combo_state& cs = pe_combo_state[1];
  cs.autochange = 1;
  // Rows are in use but none is selected. The counter still runs on, and without a cycle length it
  // doesn't wrap.
  EXPECT_TRUE(applied(120).empty());
  EXPECT_EQ(cs.counter, 120);
  // A selected row deleted since is skipped.
  for (int r = 0; r < 3; ++r) cs.selected[r] = 1;
  combo_free_row(1);
  cs.counter = 0;
  // Counter 0 and step -1 put the cycle before its first row. Two usable rows make 2 x 50 = 100
  // ticks: row 0 at the first tick, row 2 at 50, row 0 again as the counter wraps at 100.
  cs.step = -1;
  EXPECT_EQ(applied(100), (std::vector<int>{0, 2, 0}));
}

TEST_F(ComboFade, FadeLastsFadeTimeTimesTenAndEndsOnTheTarget) {
  make_row(4, [](pe_settings& b) {
    b.gray = 1;
    b.pos_x = 10;
    b.shift_x = 3;
  });
  combo_state& cs = pe_combo_state[0];
  cs.fade = 1;
  // A leftover transition value; starting a fade must clear it in the stage's block and in the
  // live block.
  stage(0)->delux_percent = 40;
  combo_apply(0, 4);
  EXPECT_EQ(cs.fading, 1);
  EXPECT_EQ(stage(0)->delux_percent, 0);
  EXPECT_EQ(pe_live_block.delux_percent, 0);
  EXPECT_EQ(cs.end_x, 32);  // 10 + 3 x 50 = 160, wrapped into 64
  combo_free_row(4);        // deleted during the fade: its copy is faded to
  // The fade time is 5 by default, so the fade has 50 ticks: 49 leave it running and the 50th ends
  // it.
  for (int i = 0; i < 49; ++i) tick(0);
  EXPECT_EQ(cs.fading, 1);
  tick(0);
  EXPECT_EQ(cs.fading, 0);
  EXPECT_EQ(stage(0)->gray, 1);
  EXPECT_EQ(stage(0)->red_level, 104);
  // The position ends on end_x, which includes the 50 ticks of shift, not on the 10 stored in the
  // row.
  EXPECT_EQ(stage(0)->pos_x, 32);
}

TEST_F(ComboFade, Rules) {
  make_row(1, [](pe_settings& b) {
    b.gray = 1;                                 // D
    b.dither_type = 3;                          // D
    b.saturation = 1, b.saturation_level = 164; // B, N 64
    b.luma_blur = 1, b.luma_blur_size = 40, b.luma_blur_type = 2;  // C from off
    b.emboss = 1, b.emboss_level = 60, b.emboss_type = 3;          // C both on
    b.countour = 1, b.countour_step = 40, b.countour_type = 1;     // C16 from off
    b.trashhold_level = 200;                    // A
    b.pe_gen_set[0].rand = 50;                  // F
    b.mosaic_size_gen = 4;                      // F's byte, rule D
    b.plane3d = 2;                              // G
    b.flip_hor = 0;
    b.difference = 1, b.difference_type = 1;    // E with a companion
  });
  pe_settings& s = *stage(0);
  // The start values must be in the stage before combo_apply. Later positions are worked out from
  // this start, not from the block the previous position left: the threshold at 25 is 150, halfway
  // from 100 to 200.
  s.emboss = 1, s.emboss_level = 100, s.emboss_type = 1;
  s.luma_blur_type = 0;
  s.trashhold_level = 100;
  s.pe_gen_set[0].rand = 100;
  s.plane3d = 1;
  s.flip_hor = 1;
  combo_state& cs = pe_combo_state[0];
  cs.fade = 1;
  combo_apply(0, 1);
  // With T = 50 and half time 25, at t = 10: saturation 64 + 100 x 10 / 50 = 84, luma size 40 x 10
  // / 50 = 8, emboss 100 - 100 x 10 / 25 = 60. At t = 30: emboss 60 x 5 / 25 = 12, contour 16 + 24
  // x 5 / 25 = 20 in whole numbers, rand 50 x 5 / 25 = 10.
  struct at_case {
    int t;
    int32_t sat, luma_level, luma_type, emboss_level, emboss_type, contour_step, contour_on, trash, rand;
    uint8_t gray, gen_byte;
  } cases[] = {
      {0, 64, 0, 2, 100, 1, 16, 0, 100, 100, 0, 0},
      {10, 84, 8, 2, 60, 1, 16, 0, 120, 60, 0, 0},
      {25, 114, 20, 2, 0, 3, 16, 1, 150, 0, 1, 4},
      {30, 124, 24, 2, 12, 3, 20, 1, 160, 10, 1, 4},
  };
  for (const auto& c : cases) {
    fade_at(0, c.t);
    const pe_settings& p = *stage(0);
    EXPECT_EQ(p.saturation_level, c.sat) << c.t;
    EXPECT_EQ(p.saturation, 1) << c.t;
    EXPECT_EQ(p.luma_blur_size, c.luma_level) << c.t;
    // From off, the target's type holds from the start, since there is no old picture to keep.
    // With both sides on, as for emboss, the type changes at half time, where the level is 0.
    EXPECT_EQ(p.luma_blur_type, c.luma_type) << c.t;
    EXPECT_EQ(p.luma_blur, 1) << c.t;
    EXPECT_EQ(p.emboss_level, c.emboss_level) << c.t;
    EXPECT_EQ(p.emboss_type, c.emboss_type) << c.t;
    EXPECT_EQ(p.countour_step, c.contour_step) << c.t;
    EXPECT_EQ(p.countour, c.contour_on) << c.t;
    EXPECT_EQ(p.trashhold_level, c.trash) << c.t;
    EXPECT_EQ(p.pe_gen_set[0].rand, c.rand) << c.t;
    EXPECT_EQ(p.gray, c.gray) << c.t;
    EXPECT_EQ(p.dither_type, c.t < 25 ? base_.dither_type : 3) << c.t;
    EXPECT_EQ(p.mosaic_size_gen, c.gen_byte) << c.t;
    // The start's 1 and the target's 2 hold together through the whole fade.
    EXPECT_EQ(p.plane3d, 3) << c.t;
    // E without delux: half time, no transition.
    EXPECT_EQ(p.flip_hor, c.t < 25 ? 1 : 0) << c.t;
    EXPECT_EQ(p.delux_flip_hor, 0) << c.t;
    EXPECT_EQ(p.difference_type, c.t < 25 ? base_.difference_type : 1) << c.t;
  }
}

// Every field the cross-fade rules list (and some they leave alone) against the worked values:
// the stage's block at t = 0, H - 1, H and T - 1 of a fade from a start block to a target row.
TEST_F(ComboFade, EveryRuledFieldAtTheFadesTurningPoints) {
  // Fields are reached by byte offset, so one table row can name any of them. A size other than 1
  // is handled as four bytes, and memcpy avoids an int access through a byte pointer.
  auto put = [](pe_settings& b, const combo_fade_field& f, int32_t v) {
    auto* at = reinterpret_cast<uint8_t*>(&b) + f.offset;
    if (f.size == 1) *at = static_cast<uint8_t>(v);
    else std::memcpy(at, &v, sizeof v);
  };
  auto get = [](const pe_settings& b, const combo_fade_field& f) {
    const auto* at = reinterpret_cast<const uint8_t*>(&b) + f.offset;
    int32_t v = 0;
    if (f.size == 1) v = *at;
    else std::memcpy(&v, at, sizeof v);
    return v;
  };
  struct fade_case {
    const combo_fade_row* rows;
    size_t count;
    uint8_t delux;
  } fades[] = {{combo_fade_1, std::size(combo_fade_1), combo_fade_1_delux},
               {combo_fade_2, std::size(combo_fade_2), combo_fade_2_delux},
               {combo_fade_3, std::size(combo_fade_3), combo_fade_3_delux},
               {combo_fade_4, std::size(combo_fade_4), combo_fade_4_delux}};
  // For T = 50 and H = 25; the order must match the at[] columns of the worked rows.
  const int32_t times[4] = {0, 24, 25, 49};
  for (size_t k = 0; k < std::size(fades); ++k) {
    const fade_case& fc = fades[k];
    ASSERT_TRUE(fc.rows[0].field.size == 1 || fc.rows[0].field.size == 4);
    make_row(1, [&](pe_settings& g) {
      for (size_t i = 0; i < fc.count; ++i) put(g, fc.rows[i].field, fc.rows[i].target);
    });
    pe_settings& s = *stage(0);
    // Takes away what the previous fade left in fields this table doesn't list.
    s = base_;
    for (size_t i = 0; i < fc.count; ++i) put(s, fc.rows[i].field, fc.rows[i].start);
    combo_state& cs = pe_combo_state[0];
    // The previous fade was only placed at 49 and is still running, so the state is cleared before
    // the switches for the next one are set.
    pe_combo_state_reset(0);
    cs.fade = 1;
    cs.fade_delux = fc.delux;
    combo_apply(0, 1);
    for (int j = 0; j < 4; ++j) {
      fade_at(0, times[j]);
      for (size_t i = 0; i < fc.count; ++i)
        EXPECT_EQ(get(*stage(0), fc.rows[i].field), fc.rows[i].at[j])
            << "fade " << k + 1 << ", " << fc.rows[i].field.name << " at t " << times[j];
    }
    // Frees the row's block before the next pass allocates a new one for the same row.
    combo_free_row(1);
  }
}

TEST_F(ComboFade, ContourTowardsAnOffTarget) {
  make_row(1);
  pe_settings& s = *stage(0);
  s.countour = 1, s.countour_step = 40, s.countour_type = 1;
  pe_combo_state[0].fade = 1;
  combo_apply(0, 1);
  fade_at(0, 10);
  EXPECT_EQ(stage(0)->countour_step, 31);  // 40 - 24 x 10 / 25
  EXPECT_EQ(stage(0)->countour, 1);
  fade_at(0, 30);
  EXPECT_EQ(stage(0)->countour_step, 16);
  EXPECT_EQ(stage(0)->countour, 0);
}

TEST_F(ComboFade, DeluxSwitchesFadeTheirPictures) {
  // One switch in each direction: dither comes on and flip_hor goes off.
  make_row(1, [](pe_settings& b) { b.dither = 1; });
  pe_settings& s = *stage(0);
  s.flip_hor = 1;
  combo_state& cs = pe_combo_state[0];
  cs.fade = 1;
  cs.fade_delux = 1;
  combo_apply(0, 1);
  for (int i = 0; i < 49; ++i) {
    tick(0);
    // Both switches stay on while their pictures blend. The delux field holds the direction: 1 for
    // going off, 2 for coming on.
    EXPECT_EQ(stage(0)->flip_hor, 1) << i;
    EXPECT_EQ(stage(0)->delux_flip_hor, 1) << i;
    EXPECT_EQ(stage(0)->dither, 1) << i;
    EXPECT_EQ(stage(0)->delux_dither, 2) << i;
    // The first tick shows position 0. Percent runs to 255: tick 25 gives 25 x 255 / 50 = 127, and
    // tick 48, the last in this loop, gives 244.
    EXPECT_EQ(stage(0)->delux_percent, i * 255 / 50) << i;
  }
  tick(0);
  EXPECT_EQ(cs.fading, 0);
  EXPECT_EQ(stage(0)->flip_hor, 0);
  EXPECT_EQ(stage(0)->delux_flip_hor, 0);
  EXPECT_EQ(stage(0)->delux_dither, 0);
  EXPECT_EQ(stage(0)->delux_percent, 0);
}

TEST_F(ComboFade, ManualOffMidFadeLeavesNoTransition) {
  make_row(1);
  stage(0)->mirror_ver = 1;
  combo_state& cs = pe_combo_state[0];
  cs.fade = 1;
  cs.fade_delux = 1;
  combo_set_manual(0, 1);
  combo_apply(0, 1);
  // In manual mode this value takes the place of time: 128 x 50 / 255 = 25 is the position on each
  // tick, and it reads one more afterwards because the tick steps it on.
  cs.percent = 128;
  for (int i = 0; i < 80; ++i) tick(0);  // manual: never ends by itself
  EXPECT_EQ(cs.fading, 1);
  EXPECT_EQ(cs.position, 128 * 50 / 255 + 1);
  EXPECT_EQ(stage(0)->delux_mirror_ver, 1);
  // The blend is the manual value itself; worked back from position 25 it would be 127.
  EXPECT_EQ(stage(0)->delux_percent, 128);
  combo_set_manual(0, 0);
  EXPECT_EQ(cs.fading, 0);
  EXPECT_EQ(stage(0)->delux_mirror_ver, 0);
  EXPECT_EQ(stage(0)->delux_percent, 0);
  EXPECT_EQ(stage(0)->mirror_ver, 1);  // ends where it stands
}
}  // namespace
