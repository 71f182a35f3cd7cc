// Message 3: keys, knobs and the outline control, through the input record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "control/control.h"
#include "core/midi_controls.h"
#include "core/cfg.h"
#include "core/input.h"
#include "posteffects/posteffects.h"

namespace {
// Feeds hand-made input records to the post-effects message handler and checks which setting each
// key, modifier and knob changes. The fixture copies a freshly reset live block into b_. The press
// and turn helpers build a record, and send passes it to pe_proc with b_ as the parameters, so the
// handler's edits land in the copy that the checks read. The table tests call SetUp again for each
// case, which keeps one case's edits out of the next. The last test goes in through the MIDI
// dispatch instead and reads the stage blocks.
class PeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // Buffers an earlier engine run left are sized for its frames: start without them.
    pe_release();
    source_ctx c{};
    c.row = 0;
    pe_proc(SRC_MSG_RESET, &c);
    // The copy has to follow the reset message, or b_ would start from whatever an earlier run
    // left in the live block.
    std::memcpy(&b_, &pe_live_block, sizeof b_);
  }
  // The two list counts are globals outside b_, and SetUp does not clear them. KeyBanks depends on
  // finding both at zero.
  void TearDown() override { pe_font_face_count = pe_offset_entry_count = 0; }
  // Modifiers: r right Ctrl, l left Ctrl, s Shift, a left Alt, A right Alt.
  void press(char key, const char* mods, int stage = 0) {
    input_record in{};
    in.kind = 2;
    in.key = static_cast<uint8_t>(key);
    set_mods(&in, mods);
    send(&in, stage);
  }
  // Knobs count from 1 in the tests and from 0 in the record, so knob 1 fills index 0 of the
  // stage's row. The delta has to fit a signed byte, and the changed flag is raised beside it.
  void turn(int knob, int delta, const char* mods, int stage = 0) {
    input_record in{};
    in.kind = 4;
    set_mods(&in, mods);
    in.knob_delta[stage][knob - 1] = static_cast<int8_t>(delta);
    in.knob_changed[stage][knob - 1] = 1;
    send(&in, stage);
  }
  // A Ctrl or Alt letter sets the flag of its side and the common flag together. Letters add up,
  // so "rs" is right Ctrl with Shift, and an empty string leaves every modifier clear.
  static void set_mods(input_record* in, const char* mods) {
    for (const char* p = mods; *p; ++p) switch (*p) {
        case 'r': in->right_ctrl = in->ctrl = 1; break;
        case 'l': in->left_ctrl = in->ctrl = 1; break;
        case 's': in->shift = 1; break;
        case 'a': in->left_alt = in->alt = 1; break;
        case 'A': in->right_alt = in->alt = 1; break;
      }
  }
  void send(input_record* in, int stage) {
    source_ctx c{};
    // The row carries the same stage number that turn used to choose which knob row to fill.
    c.row = static_cast<uint8_t>(stage);
    c.params = &b_;
    c.input = in;
    pe_proc(SRC_MSG_INPUT, &c);
  }
  pe_settings b_;
};

TEST_F(PeInput, KeyBanks) {
  struct key_case {
    std::function<void(pe_settings&)> before;
    char key;
    const char* mods;
    // Some cases pack several settings into one number by decimal place, so a single comparison
    // covers them all: posterize * 10 + trashhold equal to 10 means posterize went on and
    // trashhold went off.
    std::function<int32_t(const pe_settings&)> field;
    int32_t want;
  };
  // One key has a meaning per modifier bank: H flips with right Ctrl, turns on hue when Shift is
  // added, histodistort when left Alt is added, and does none of these with left Ctrl alone.
  // Copper type 6 wraps to 0. Shift+N moves emboss from type 2 to type 1, but switches it off when
  // type 1 is already active.
  const key_case cases[] = {
      // The three tonal effects exclude each other.
      {[](pe_settings& b) { b.trashhold = 1; }, 'A', "r", [](const pe_settings& b) { return b.posterize * 10 + b.trashhold; }, 10},
      {[](pe_settings& b) { b.dither = 0; }, '1', "r", [](const pe_settings& b) { return b.dither_type; }, 0},
      {[](pe_settings& b) { b.dither = 1; }, '4', "r", [](const pe_settings& b) { return b.dither_type; }, 3},
      {[](pe_settings& b) { b.screenshot_held = 1; }, 'S', "r", [](const pe_settings& b) { return b.screenshot_held * 10 + b.screenshot_take; }, 0},
      {[](pe_settings&) {}, 'S', "r", [](const pe_settings& b) { return b.screenshot_take; }, 1},
      {[](pe_settings&) {}, '7', "r", [](const pe_settings& b) { return b.blur_size; }, 3},
      {[](pe_settings&) {}, '7', "rs", [](const pe_settings& b) { return b.blur_size; }, 4},
      {[](pe_settings&) {}, 'H', "r", [](const pe_settings& b) { return b.flip_hor; }, 1},
      {[](pe_settings&) {}, 'H', "rs", [](const pe_settings& b) { return b.hue; }, 1},
      {[](pe_settings&) {}, 'H', "ra", [](const pe_settings& b) { return b.histodistort; }, 1},
      {[](pe_settings&) {}, 'H', "l", [](const pe_settings& b) { return b.flip_hor + b.hue + b.histodistort; }, 0},
      {[](pe_settings&) {}, '1', "rs", [](const pe_settings& b) { return b.vertical3d_type; }, 4},
      {[](pe_settings& b) { b.emboss = 1; b.emboss_type = 2; }, 'N', "rs", [](const pe_settings& b) { return b.emboss * 10 + b.emboss_type; }, 11},
      {[](pe_settings& b) { b.emboss = 1; b.emboss_type = 1; }, 'N', "rs", [](const pe_settings& b) { return b.emboss; }, 0},
      {[](pe_settings& b) { b.lens_or_twirl = 1; b.lens_twirl = 1; }, '0', "r", [](const pe_settings& b) { return b.lens_twirl * 10 + b.lens_or_twirl; }, 10},
      {[](pe_settings& b) { b.lens_twirl = 1; }, '0', "r", [](const pe_settings& b) { return b.lens_twirl; }, 0},
      {[](pe_settings&) {}, 'X', "r", [](const pe_settings& b) { return b.zoom2x * 10 + b.zoom2x_target; }, 11},
      {[](pe_settings& b) { b.copper_type = 6; }, 'V', "ra", [](const pe_settings& b) { return b.copper_type; }, 0},
      {[](pe_settings& b) { b.nega = 1; b.zoom_size = 9; }, 'I', "r", [](const pe_settings& b) { return b.nega * 100 + b.zoom_size; }, 0},
      // No font and no offset entry: the cycling keys do nothing.
      {[](pe_settings& b) { b.font_face = 0; }, '9', "r", [](const pe_settings& b) { return b.font_face; }, 0},
      {[](pe_settings& b) { b.offset_map = 0; }, 'Y', "rs", [](const pe_settings& b) { return b.offset_map; }, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    c.before(b_);
    press(c.key, c.mods);
    EXPECT_EQ(c.field(b_), c.want) << c.key << " " << c.mods;
  }
}

// Each Ctrl side drives its own part: both together switch nega and the strobo pair on, then left
// Ctrl alone takes nega back to 0 and leaves strobo at 1.
TEST_F(PeInput, SpaceTogglesNegaAndStrobo) {
  press(' ', "lr");
  EXPECT_EQ(b_.nega, 1);
  EXPECT_EQ(b_.strobo, 1);
  EXPECT_EQ(b_.strobo2, 1);
  press(' ', "l");
  EXPECT_EQ(b_.nega, 0);
  EXPECT_EQ(b_.strobo, 1);
}

// With three entries, Y steps down from 0 round to 2 and U steps up from 2 round to 0. With two
// fonts, two presses of 9 come back to 0.
TEST_F(PeInput, OffsetKeysWrapWithEntries) {
  pe_offset_entry_count = 3;
  press('Y', "rs");
  EXPECT_EQ(b_.offset_map, 2);
  press('U', "rs");
  EXPECT_EQ(b_.offset_map, 0);
  pe_font_face_count = 2;
  press('9', "r");
  press('9', "r");
  EXPECT_EQ(b_.font_face, 0);
}

TEST_F(PeInput, Knobs) {
  struct knob_case {
    std::function<void(pe_settings&)> before;
    int knob, delta;
    const char* mods;
    std::function<int32_t(const pe_settings&)> field;
    int32_t want;
  };
  // The step per tick depends on the setting: dither_level moves by 4, so 100 + 3 * 4 = 112, while
  // 120 + 12 stops at 128. Hue wraps over 384 values instead: 380 + 8 = 388 becomes 4, and 2 - 4 =
  // -2 becomes 382. Knob 3 with Shift runs backwards, so +4 gives -4.
  const knob_case cases[] = {
      {[](pe_settings& b) { b.dither = 1; b.dither_level = 100; }, 1, 3, "ls", [](const pe_settings& b) { return b.dither_level; }, 112},
      {[](pe_settings& b) { b.dither = 1; b.dither_level = 120; }, 1, 3, "ls", [](const pe_settings& b) { return b.dither_level; }, 128},
      {[](pe_settings& b) { b.hue_level = 380; }, 1, 2, "r", [](const pe_settings& b) { return b.hue_level; }, 4},
      {[](pe_settings& b) { b.hue_level = 2; }, 1, -1, "r", [](const pe_settings& b) { return b.hue_level; }, 382},
      {[](pe_settings&) {}, 1, 5, "", [](const pe_settings& b) { return b.feedback_level; }, 10},
      {[](pe_settings&) {}, 2, -7, "l", [](const pe_settings& b) { return b.pos_x; }, -28},
      {[](pe_settings&) {}, 2, 30, "s", [](const pe_settings& b) { return b.shift_x; }, 30},
      {[](pe_settings&) {}, 2, 100, "A", [](const pe_settings& b) { return b.gausian_size; }, 132},
      {[](pe_settings&) {}, 3, 4, "s", [](const pe_settings& b) { return b.shift_y; }, -4},
      {[](pe_settings&) {}, 3, 2, "a", [](const pe_settings& b) { return b.trash_color[0]; }, 255},
      {[](pe_settings&) {}, 3, -2, "as", [](const pe_settings& b) { return b.trash_color[1]; }, 0},
      {[](pe_settings&) {}, 4, -3, "r", [](const pe_settings& b) { return b.green_level; }, 243},
      {[](pe_settings&) {}, 4, -3, "", [](const pe_settings& b) { return b.mosaic_size; }, 0},
      {[](pe_settings&) {}, 5, -60, "rs", [](const pe_settings& b) { return b.countour_step; }, 16},
      {[](pe_settings&) {}, 5, 7, "", [](const pe_settings& b) { return b.zoom_size; }, 7},
  };
  for (const auto& c : cases) {
    SetUp();
    c.before(b_);
    turn(c.knob, c.delta, c.mods);
    EXPECT_EQ(c.field(b_), c.want) << c.knob << " " << c.delta << " " << c.mods;
  }
}

// The controller dispatch reaches every stage: the outline control sets the step (16 at
// least), relative knob 1 of row 2 steps stage 2's feedback level.
TEST_F(PeInput, ThroughTheControllerDispatch) {
  cfg_reset();
  // Both lines are in the settings before midi_mapper_init runs. The sources count from 1 in the
  // key and the rows from 0, so source3 is row 2.
  cfg_add_line("midi_posteffects_outline=20");
  cfg_add_line("midi_relative_source3=40");
  midi_mapper_init();
  src_pfx_stages_alloc(pe_block_size);
  for (int s = 0; s < 4; ++s) std::memcpy(stage_blocks[s], &b_, sizeof b_);
  struct cc_case {
    int cc, value;
    int stage;
    std::function<int32_t(const pe_settings&)> field;
    int32_t want;
  };
  // Value 5 on the outline control is raised to the minimum of 16. Value 65 on the relative
  // control counts as one tick up, and feedback moves by 2 per tick, hence 2.
  const cc_case cases[] = {
      {20, 100, 1, [](const pe_settings& b) { return b.countour_step; }, 100},
      {20, 5, 3, [](const pe_settings& b) { return b.countour_step; }, 16},
      {40, 65, 2, [](const pe_settings& b) { return b.feedback_level; }, 2},
  };
  for (const auto& c : cases) {
    midi_dispatch_cc(static_cast<uint8_t>(c.cc), static_cast<uint8_t>(c.value));
    EXPECT_EQ(c.field(*reinterpret_cast<pe_settings*>(stage_blocks[c.stage])), c.want) << c.cc;
  }
  // Stage 1 must still have no feedback, which shows that the relative knob touched only its own
  // row.
  EXPECT_EQ(reinterpret_cast<pe_settings*>(stage_blocks[1])->feedback_level, 0);
  // The checks above are EXPECTs, which do not leave the test, so this cleanup also runs after a
  // mismatch.
  src_rows_release();
  cfg_reset();
  midi_controls_unbind();
  midi_touchpad_reset();
}
}  // namespace
