// Radio groups, option selectors and modulation-source switches driven by pointer and wheel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/midi_controls.h"
#include "tests/gui/widget_harness.h"

namespace {
// Builds widget descriptors over plain bytes or the getter and setter functions below, feeds them
// clicks, presses and wheel steps at chosen pixels, and checks both the stored value and the text
// cells. The harness owns the window; the fixture resets the values the tests share and the two
// program-wide flags that decide which modulation sources a switch offers. Values are compared
// straight after the input, while label checks first need a frame or an update so the cells catch
// up.
int32_t radio_value = 0;
std::vector<int32_t> radio_sets;
int32_t radio_get() { return radio_value; }
// Records the index and leaves radio_value alone, so a click never moves the selection; a test
// that wants another item checked assigns radio_value itself.
void radio_set(int32_t i) { radio_sets.push_back(i); }

int32_t fn_value = 0;
int32_t fn_get() { return fn_value; }
void fn_set(int32_t v) { fn_value = v; }
const char* lbl(int32_t i) {
  static const char* names[] = {"aa", "bb", "cc", "dd"};
  // There is no range check: a selector using this function must have a count of at most four.
  return names[i];
}

// All four names are three cells long, so the arrows keep the same pixel ranges whichever option
// is showing.
const gui_option four[] = {{"one", ""}, {"two", ""}, {"six", ""}, {"ten", ""}};

class Selectors : public WidgetHarness {
 protected:
  void SetUp() override {
    WidgetHarness::SetUp();
    radio_value = 0;
    radio_sets.clear();
    fn_value = 0;
    gui_modsrc_all = 0;
    midi_touchpad_on = 0;
  }
  // The labels shown after each click on a switch's label.
  static std::vector<std::string> cycle(int n) {
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i) {
      // Pixel (4, 4) lies in the top-left cell, so the switch under test must stand at cell (0,
      // 0).
      click(4, 4);
      // Without this update the cells could still hold the label from before the click.
      gui_update_all();
      seen.push_back(cells(0, 0, 3));
    }
    return seen;
  }
  void TearDown() override {
    // These flags outlive the fixture, so they are cleared here as well as in SetUp; otherwise a
    // touch pad left on would lengthen the cycles of later tests.
    gui_modsrc_all = 0;
    midi_touchpad_on = 0;
    WidgetHarness::TearDown();
  }
};

TEST_F(Selectors, RadioMovesTheCheckAndClearsTheOldOne) {
  const gui_radio_item items[] = {{0, 0, "ab", ""}, {0, 1, "cd", ""}, {0, 2, "ef", ""},
                                  {0, 3, "gh", ""}, {0, 4, "ij", ""}, {0, 5, "k1", ""}};
  gui_w_radio r{0, 6, -1, radio_get, radio_set, 0x14, 0x20, items};
  add(2, 3, &r, GUI_W_RADIO);
  radio_value = 2;
  show();
  // The widget's row 3 plus the item's row 2 gives row 5.
  EXPECT_EQ(cells(2, 5, 3), std::string("EF\xfb"));  // upper case and the check glyph
  EXPECT_EQ(colour(2, 5), 0x14);
  EXPECT_EQ(colour(4, 5), 0x00);
  radio_value = 5;
  frames(1);
  EXPECT_EQ(cells(2, 5, 3), std::string("ef "));  // the trailing blank wipes the check
  EXPECT_EQ(colour(2, 5), 0x20);
  EXPECT_EQ(cells(2, 8, 3), std::string("K\x01\xfb"));  // digits become digit glyphs
}

TEST_F(Selectors, RadioOverlappingItemsBothFireInOrder) {
  const gui_radio_item items[] = {{0, 0, "abcd", ""}, {2, 0, "efgh", ""}, {0, 1, "xy", ""}};
  gui_w_radio r{1, 3, -1, radio_get, radio_set, 0x14, 0x20, items};
  add(0, 0, &r, GUI_W_RADIO);
  show();
  // At 8 pixels a cell, "abcd" covers x 0..31 and "efgh", starting at cell 2, covers 16..47.
  click(20, 4);  // pixel 20 lies in both of the first two items
  EXPECT_EQ(radio_sets, (std::vector<int32_t>{0, 1}));
  radio_sets.clear();
  // Two letters cover x 0..15, so 16 is the first pixel that misses.
  click(16, 12);  // past the end of "xy"
  EXPECT_TRUE(radio_sets.empty());
}

struct choice_case {
  const char* what;
  int32_t start;
  int32_t x;  // pointer x on the widget
  int32_t pressed;
  int32_t wheel;
  int32_t expect;
};

// Stepping wraps in both directions: -5 from 1 gives -4, which is 0 modulo 4, and -1 from 0 gives
// 3. The wheel case at x 40 expects a step, so the wheel's zone reaches at least that pixel.
TEST_F(Selectors, ChoiceArrowsAndWheel) {
  // Labels of 3 cells: left arrow x 0..13, label 16..39, right arrow 40..53.
  const choice_case cases[] = {
      {"left arrow at 0 wraps to the last", 0, 5, 1, 0, 3},
      {"right arrow at the last wraps to 0", 3, 45, 1, 0, 0},
      {"right arrow steps up", 1, 53, 1, 0, 2},
      {"the gap after the left arrow", 1, 14, 1, 0, 1},
      {"the other gap pixel", 1, 15, 1, 0, 1},
      {"wheel -5 from 1 is floor mod 0", 1, 20, 0, -5, 0},
      {"wheel +6 from 0 is 2", 0, 30, 0, 6, 2},
      {"wheel -1 from 0 is 3", 0, 40, 0, -1, 3},
      {"wheel over the arrow does nothing", 2, 8, 0, 3, 2},
  };
  uint8_t value = 0;
  gui_w_choice c{4, &value, -1, four};
  add(1, 1, &c, GUI_W_CHOICE);
  show();
  for (const auto& k : cases) {
    // Each case sets its own start value, so none depends on the result of the one before.
    value = static_cast<uint8_t>(k.start);
    pointer(8 + k.x, 8 + 3, k.pressed, k.pressed, k.wheel);
    EXPECT_EQ(value, k.expect) << k.what;
  }
  value = 2;
  frames(1);
  EXPECT_EQ(cells(1, 1, 7), std::string("\x11\xb5six\xb5\x10"));
  EXPECT_EQ(colour(1, 1), 0x0a);
  EXPECT_EQ(colour(3, 1), 0x00);
}

TEST_F(Selectors, ChoiceVariantsStoreThroughTheirRoads) {
  gui_w_choicefn f{4, fn_get, fn_set, -1, four};
  uint8_t byte = 1;
  gui_w_choicelbl l{4, &byte, -1, lbl, nullptr, nullptr};
  gui_w_choicelbl lf{4, nullptr, -1, lbl, fn_get, fn_set};
  const char* r0 = "p";
  const char* r1 = "q";
  uint8_t ref = 0;
  gui_w_choiceref r{2, &ref, -1, {&r0, &r1}};
  add(0, 0, &f, GUI_W_CHOICEFN);
  add(0, 1, &l, GUI_W_CHOICELBL);
  add(0, 2, &r, GUI_W_CHOICEREF);
  show();
  // The literal is split because a hex escape takes in every hex digit that follows; unsplit, the
  // two b's would become part of \xb5.
  EXPECT_EQ(cells(0, 1, 6), std::string("\x11\xb5" "bb\xb5\x10"));
  EXPECT_EQ(cells(0, 2, 5), std::string("\x11\xb5p\xb5\x10"));
  pointer(2, 2, 1, 1);  // choicefn left arrow
  EXPECT_EQ(fn_value, 3);
  pointer(20, 8 + 2, 0, 0, 1);  // choicelbl wheel
  EXPECT_EQ(byte, 2);
  // The one-cell label ends at x 23, putting the right arrow 16 pixels further left than with
  // three-cell labels; x 40 is past it and must change nothing.
  pointer(40, 16 + 2, 1, 1);  // choiceref right arrow (one-cell labels: x 24..37)
  EXPECT_EQ(ref, 0);
  pointer(30, 16 + 2, 1, 1);
  EXPECT_EQ(ref, 1);
  frames(1);
  EXPECT_EQ(cells(0, 1, 6), std::string("\x11\xb5" "cc\xb5\x10"));
  EXPECT_EQ(cells(0, 2, 5), std::string("\x11\xb5q\xb5\x10"));

  // The second half needs an empty window: lf goes to cell (0, 0), where f stood, and both store
  // through fn_set, so a press reaching f could pass for one handled by lf.
  gui_window_destroy_widgets(&win);
  gui_window_release(&win);
  gui_window_create(&win, "widgets", 0, 0, 80, 60);
  add(0, 0, &lf, GUI_W_CHOICELBL);
  show();
  fn_value = 1;
  pointer(3, 3, 1, 1);  // without a byte the setter takes it
  EXPECT_EQ(fn_value, 0);
}

TEST_F(Selectors, GenSwitchCyclesTheSourcesItAccepts) {
  uint8_t mod = 1;  // on, generator 1
  gui_w_genswitch g{1, 2, &mod, "", 0, 0, -1, -1};
  add(0, 0, &g, GUI_W_GENSWITCH);
  show();
  EXPECT_EQ(cells(0, 0, 6), std::string("gn1\xa6\xa2\xa3"));
  EXPECT_EQ(colour(4, 0), 0x01);
  // With gui_modsrc_all at 0 the cycle holds just the switch's own two codes, 1 and 2.
  EXPECT_EQ(cycle(3), (std::vector<std::string>{"gn2", "gn1", "gn2"}));
  EXPECT_EQ(mod, 2);

  gui_modsrc_all = 1;
  EXPECT_EQ(cycle(6), (std::vector<std::string>{"gn3", "gn4", "gn5", "gn6", "gn1", "gn2"}));
  midi_touchpad_on = 1;
  // Starting from gn2, seven clicks pass the four remaining generators and both touch pad axes,
  // then wrap to gn1, which is why mod ends at 1.
  EXPECT_EQ(cycle(7), (std::vector<std::string>{"gn3", "gn4", "gn5", "gn6", "tpx", "tpy", "gn1"}));
  EXPECT_EQ(mod, 1);
}

TEST_F(Selectors, GenSwitchPairsAndTheTouchPadPair) {
  uint8_t mod = 12;
  gui_w_genswitch g{12, 34, &mod, "", 0, 0, -1, -1};
  add(0, 0, &g, GUI_W_GENSWITCH);
  show();
  // gui_modsrc_all is 0 here, yet g56 comes up although the switch names only 12 and 34: pairs are
  // not held to the switch's own codes.
  EXPECT_EQ(cycle(3), (std::vector<std::string>{"g34", "g56", "g12"}));
  midi_touchpad_on = 1;
  EXPECT_EQ(cycle(4), (std::vector<std::string>{"g34", "g56", "txy", "g12"}));
  EXPECT_EQ(mod, 12);
}

TEST_F(Selectors, GenSwitchOffWritesZeroAndKeepsTheSource) {
  uint8_t mod = 0;
  gui_w_genswitch g{1, 2, &mod, "", 0, 0, -1, -1};
  add(0, 0, &g, GUI_W_GENSWITCH);
  show();
  EXPECT_EQ(cells(0, 0, 6), std::string("gn1\xa6\xa0\xa1"));  // off shows code A
  click(4, 4);
  EXPECT_EQ(mod, 0);  // cycling while off writes nothing but 0
  // With a three-cell label the on/off zone is x 32..47, so 40 and the later 33 both toggle. The
  // byte held 0 meanwhile, so the 2 comes from the source the switch remembers apart from it.
  click(40, 4);       // on: the source the cycle reached
  EXPECT_EQ(mod, 2);
  click(40, 4);
  EXPECT_EQ(mod, 0);
  click(33, 4);
  EXPECT_EQ(mod, 2);
  // A switch whose own code is no source still stops cycling.
  uint8_t odd = 0;
  // Code 9 is never met while stepping through the sources, so a search that ended only on
  // returning to its start would hang here. Row 2 covers y 16..23, which keeps the click at y 20
  // off the first switch.
  gui_w_genswitch bad{9, 9, &odd, "", 0, 0, -1, -1};
  add(0, 2, &bad, GUI_W_GENSWITCH);
  gui_window_draw(&win);
  click(4, 20);
  EXPECT_EQ(odd, 0);
}

TEST_F(Selectors, TwoCodeSwitch) {
  uint8_t mod = 0;
  // The colour codes take no cell, so "#0c#ab" counts as two cells wide.
  gui_w_genswitch2 g{"#0c#ab", "#0c#xyz", 3, 5, &mod, "", 0, 0, -1, -1};
  add(0, 0, &g, GUI_W_GENSWITCH2);
  show();
  EXPECT_EQ(cells(0, 0, 5), std::string("ab\xa6\xa0\xa1"));
  click(24, 4);  // on/off zone: 8w + 8 .. 8w + 23 with w 2
  EXPECT_EQ(mod, 3);
  click(4, 4);
  EXPECT_EQ(mod, 5);
  click(4, 4);
  EXPECT_EQ(mod, 3);
  midi_touchpad_on = 1;
  // The touch pad's sources follow the switch's own codes: the first click goes from 3 to 5, the
  // second from 5 to 76, shown as tpx.
  click(4, 4);
  click(4, 4);
  EXPECT_EQ(mod, 76);
  frames(1);
  EXPECT_EQ(cells(0, 0, 3), "tpx");
}
}  // namespace
