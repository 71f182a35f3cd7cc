// The crypto source's drawing operations that no message calls: the byte partition, the bit
// grid, the Morse line and captions, the wheel chain, the word tree and the game stage, each on
// a small frame (the stage at its own sizes) with the pictures of the data pack.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/rng.h"
#include "gfx/ttf.h"
#include "gui/gui_font.h"
#include "sources/scenes/crypto/crypto.h"
#include "tests/pictures/pic_fixture.h"
#include "tests/source_fixture.h"

namespace {
// Shared fixture of the figure tests. SetUp opens the data pack, restarts the fonts and sends the
// source its init message, which brings in the pictures that crypto_picture() returns; the tests
// then call the drawing operations directly on their own state `st`, not through messages.
// TearDown undoes this in the reverse order.
class CryptoFigures : public pictest::Pictures {
 protected:
  // Log count at the end of SetUp, so a test that expects no errors, or exactly one, does not see
  // what opening the pack or loading pictures logged.
  int log_mark = 0;
  std::unique_ptr<crypto_state> st = std::make_unique<crypto_state>();
  // Read when the fixture is built, before a test can change it. The printer's colour is a global
  // that the byte partition leaves white, so TearDown puts this value back for later tests.
  uint32_t old_colour = gui_text_colour;
  void SetUp() override {
    Pictures::SetUp();
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    // The fonts are restarted after the pack is open, so that their init runs with the pack in
    // place.
    gfx_ttf_done();
    gfx_ttf_init();
    // 256 x 256 halves evenly eight times, down to 16 x 16, which gives the byte partition tests
    // whole-number corners.
    screen(256, 256);
    source_ctx c{};
    crypto_proc(SRC_MSG_INIT, &c);
    std::memset(st.get(), 0, sizeof *st);
    log_mark = log_count();
  }
  void TearDown() override {
    source_ctx c{};
    crypto_proc(SRC_MSG_SHUTDOWN, &c);
    gfx_ttf_done();
    pack_close();
    gui_text_colour = old_colour;
    Pictures::TearDown();
  }
  // The top byte is masked off, as writers differ in what they leave there. The row length is the
  // current screen_width, so screen() must come before the drawing and the reading.
  uint32_t px(int x, int y) const { return frame[size_t(y) * screen_width + x] & 0xFFFFFF; }
  // Every pixel the printer sets for `text` at (x, y) shows `colour` in the frame.
  void expect_label(int x, int y, const char* text, uint32_t colour) {
    // The text is printed alone into a second frame of the same size, filled with a value no label
    // uses. Whatever differs from that fill is a glyph pixel, and the same index is then looked up
    // in the real frame. Pixels around the glyphs are not compared.
    std::vector<uint32_t> ref(frame.size(), 0x123456);
    // The global colour is borrowed for one print and put back. Otherwise the partition test with
    // black labels would find this helper's black at its end instead of the white left by the
    // drawing.
    const uint32_t keep = gui_text_colour;
    gui_text_colour = colour;
    gui_frame_printf(ref.data(), x, y, 1, "%s", text);
    gui_text_colour = keep;
    int lit = 0;
    for (size_t i = 0; i < ref.size(); ++i)
      if (ref[i] != 0x123456) {
        ++lit;
        EXPECT_EQ(frame[i] & 0xFFFFFF, colour & 0xFFFFFF) << text << " at " << x << "," << y;
      }
    // Without this, a text that prints nothing or falls outside the frame would pass with no pixel
    // compared.
    EXPECT_GT(lit, 0);
  }
  std::string svg() const { return st->svg_frame; }
  // Counts plain text matches, not parsed elements. The search goes on one character after each
  // match, so overlapping matches would count too.
  static int count_of(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
  }
};

// ---- code figures ----

struct Half {
  // Corners of a rectangle, both inclusive: the right half of 256 columns is 128 to 255.
  int x1, y1, x2, y2;
};
// Halves of a 256 x 256 rectangle starting split left/right: clear bits keep the near half.
const Half kClearHalves[8] = {{128, 0, 255, 255}, {0, 128, 127, 255}, {64, 0, 127, 127}, {0, 64, 63, 127},
                              {32, 0, 63, 63},    {0, 32, 31, 63},    {16, 0, 31, 31},   {0, 16, 15, 31}};
// A set bit fills the near half and goes on in the far one. Bit 1 of the walk fills columns 0 to
// 127 and leaves 128 to 255; bit 2 fills the top of that, rows 0 to 127, and leaves the bottom
// right quarter. After eight bits the 16 x 16 at (240, 240) remains.
const Half kSetHalves[8] = {{0, 0, 127, 255},     {128, 0, 255, 127},   {128, 128, 191, 255}, {192, 128, 255, 191},
                            {192, 192, 223, 255}, {224, 192, 255, 223}, {224, 224, 239, 255}, {240, 224, 255, 239}};

// The text colour starts green, so the white found at the end must have been set by the drawing. A
// label sits two pixels up and left of its half's centre: for the first half that is 128 + 128 / 2
// - 2 = 190 across and 0 + 256 / 2 - 2 = 126 down. Labels are compared for the first six halves
// only.
TEST_F(CryptoFigures, BytePartitionOfZeroOutlinesEightFarHalvesLabelledZero) {
  gui_text_colour = 0x00FF00;
  crypto_draw_byte_partition(frame.data(), 0, 0, 256, 256, 0, 1, 0);
  for (int i = 0; i < 8; ++i) {
    const Half& h = kClearHalves[i];
    EXPECT_EQ(px(h.x2, h.y2), 0x808080u) << i;
    EXPECT_EQ(px(h.x1, h.y1), 0x808080u) << i;
    if (i < 6) expect_label(h.x1 + (h.x2 - h.x1 + 1) / 2 - 2, h.y1 + (h.y2 - h.y1 + 1) / 2 - 2, "0", 0xFFFFFF);
  }
  // The last rectangle is the top left 16 x 16, untouched.
  EXPECT_EQ(px(1, 1), 0u);
  EXPECT_EQ(px(14, 14), 0u);
  EXPECT_EQ(gui_text_colour, 0xFFFFFFu);
}

// The grey falls by 8 for each bit, from 255 in the first half to 255 - 8 x 7 = 199 in the last,
// the same in all three channels. Labels are black here, against white on the outlined halves.
TEST_F(CryptoFigures, BytePartitionOf255FillsEightNearHalvesDarkeningByEight) {
  gui_text_colour = 0x00FF00;
  crypto_draw_byte_partition(frame.data(), 0, 0, 256, 256, 255, 1, 0);
  for (int i = 0; i < 8; ++i) {
    const Half& h = kSetHalves[i];
    const uint32_t g = uint32_t(255 - 8 * i);
    EXPECT_EQ(px(h.x1, h.y1), g << 16 | g << 8 | g) << i;
    EXPECT_EQ(px(h.x2, h.y2), g << 16 | g << 8 | g) << i;
    if (i < 6) expect_label(h.x1 + (h.x2 - h.x1 + 1) / 2 - 2, h.y1 + (h.y2 - h.y1 + 1) / 2 - 2, "1", 0x000000);
  }
  EXPECT_EQ(gui_text_colour, 0xFFFFFFu);
}

// 0x01 tells the two bit orders apart: taken from the top, its first bit would be clear and the
// left half would not be filled white. After bit 1 the walk goes on in the top right quarter, so
// (200, 200) stays as the empty inside of an outline.
TEST_F(CryptoFigures, BytePartitionLsbFirstTakesBitZeroFirst) {
  crypto_draw_byte_partition(frame.data(), 0, 0, 256, 256, 0x01, 1, 1);
  EXPECT_EQ(px(0, 0), 0xFFFFFFu);  // bit 0 set: the left half filled white
  EXPECT_EQ(px(127, 255), 0xFFFFFFu);
  EXPECT_EQ(px(128, 128), 0x808080u);  // bit 1 clear: the bottom of the right half outlined
  EXPECT_EQ(px(255, 255), 0x808080u);
  EXPECT_EQ(px(200, 200), 0u);
}

// Bits are laid out lowest first in cells of 6 pixels: the cell's edge is white for any shown bit
// and its inside white only for a set one. In 0xA5 bits 0, 2, 5 and 7 are set, so cell 1 at column
// 6 has a black inside. Once all 8 are shown, the next call clears the flags and whitens the frame
// instead of drawing.
TEST_F(CryptoFigures, BitGridShowsAllBitsThenWhitensThenShowsAgain) {
  uint8_t bytes[1] = {0xA5}, shown[8] = {};
  // The state only points at these arrays. They belong to the test and must outlive the calls;
  // grid_shown needs one entry per bit, eight for each byte.
  st->grid_bytes = bytes;
  st->grid_shown = shown;
  st->grid_byte_count = 1;
  screen(64, 48);
  crypto_reveal_bits(frame.data(), st.get());
  EXPECT_EQ(st->grid_shown_count, 8);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(shown[k], 1) << k;
    EXPECT_EQ(px(6 * k, 0), 0xFFFFFFu) << k;
    EXPECT_EQ(px(6 * k + 2, 2), (0xA5 >> k & 1) ? 0xFFFFFFu : 0u) << k;
  }
  EXPECT_EQ(px(0, 6), 0u);
  crypto_reveal_bits(frame.data(), st.get());
  EXPECT_EQ(st->grid_shown_count, 0);
  for (uint8_t f : shown) EXPECT_EQ(f, 0);
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(frame[i], 0xFFFFFFFFu) << i;
  // The frame is cleared by hand, or the white left by the call before would pass for the cells of
  // the third one.
  std::fill(frame.begin(), frame.end(), 0u);
  crypto_reveal_bits(frame.data(), st.get());
  EXPECT_EQ(st->grid_shown_count, 8);
  EXPECT_EQ(px(6 * 7, 0), 0xFFFFFFu);
}

// Bit 42 is bit 2 of byte 5 (5 x 8 + 2), hence the 0x04. On this 256 wide frame 42 cells take 252
// columns and a 43rd would need 258, so cell 42 opens the second row at (0, 6).
TEST_F(CryptoFigures, BitFortyTwoStartsTheSecondRow) {
  uint8_t bytes[6] = {0, 0, 0, 0, 0, 0x04}, shown[48];
  std::fill(std::begin(shown), std::end(shown), uint8_t{1});
  shown[42] = 0;
  st->grid_bytes = bytes;
  st->grid_shown = shown;
  st->grid_byte_count = 6;
  // The count has to agree with the flags: 47 of 48 are set, which leaves bit 42 as the only one
  // the call can show. The black pixels checked last tell that cells already shown are not drawn
  // again.
  st->grid_shown_count = 47;
  crypto_reveal_bits(frame.data(), st.get());
  EXPECT_EQ(st->grid_shown_count, 48);
  for (int y = 6; y <= 11; ++y)
    for (int x = 0; x <= 5; ++x) EXPECT_EQ(px(x, y), 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(px(6, 6), 0u);
  EXPECT_EQ(px(0, 5), 0u);
}

// The zeroed state has a null array and a count of 0. The fill is neither black nor white, so
// clearing or whitening the frame would both be noticed.
TEST_F(CryptoFigures, BitGridWithoutBytesDrawsNothing) {
  std::fill(frame.begin(), frame.end(), 0x010203u);
  crypto_reveal_bits(frame.data(), st.get());
  for (uint32_t p : frame) ASSERT_EQ(p, 0x010203u);
}

// ---- Morse line and captions ----

TEST_F(CryptoFigures, MorseLineMeasuresSignsCodesAndGaps) {
  // Widths come from the loaded pictures, so the sums hold whatever size the dot and dash have.
  const int32_t dot = crypto_picture(0)->width, dash = crypto_picture(1)->width;
  ASSERT_GT(dot, 0);
  ASSERT_GT(dash, 0);
  EXPECT_EQ(crypto_draw_morse_line(nullptr, 10, 40, "SOS ", 0, 1), 10 + 192 + 13 * dot + 7 * dash);
  // Line 1 has no star: four "E" give four dots and four gaps.
  EXPECT_EQ(crypto_draw_morse_line(nullptr, 0, 40, "SOS EEEE", 1, 1), 96 + 4 * dot + 4 * dash + 64);
  EXPECT_TRUE(testsup::log_lines_since(log_mark).empty());
  // Measuring leaves a real frame alone as well.
  std::vector<uint32_t> before = frame;
  EXPECT_EQ(crypto_draw_morse_line(frame.data(), 0, 40, "EEEE", 0, 1), 192 + 4 * dot + 4 * dash);
  EXPECT_EQ(frame, before);
}

TEST_F(CryptoFigures, MorseLineReportsCharactersWithoutARow) {
  const int32_t dot = crypto_picture(0)->width, dash = crypto_picture(1)->width;
  EXPECT_EQ(crypto_draw_morse_line(nullptr, 0, 40, "SOS EeEE", 1, 1), 96 + 3 * (dot + dash) + 64);
  const auto lines = testsup::log_lines_since(log_mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ERROR"), std::string::npos);
}

// A last argument of 0 draws instead of measuring. The frame must be wide enough for the 96 of the
// sign and the codes after it.
TEST_F(CryptoFigures, MorseLineDrawsDotsAndTheSignCell) {
  screen(400, 80);
  crypto_draw_morse_line(frame.data(), 0, 30, "SOS EEEE", 1, 0);
  const image* dot = crypto_picture(0);
  // The first dot of the line sits after the 96 of the sign; its centre pixel is lit.
  EXPECT_NE(px(96 + dot->width / 2, 30 + dot->height / 2), 0u);
}

TEST_F(CryptoFigures, TablesHoldTheMorseCodesAndASignWalk) {
  int rows = 0;
  while (crypto_morse_table[rows]) ++rows;
  // The rows end at a null entry, which the count above relies on.
  EXPECT_EQ(rows, 44);
  const struct {
    char c;
    const char* code;
  } cases[] = {{'A', "01"}, {'Q', "1101"}, {'Z', "1100"}, {'0', "11111"}, {'7', "11000"}, {'.', "010101"},
               {'@', "00101"}, {' ', "-"}, {'-', "10001"}};
  // In a code 0 is a dot and 1 a dash: "A", dot dash, is "01". The space has a mark of its own,
  // "-", and a character without a row gives null.
  for (const auto& c : cases) EXPECT_STREQ(crypto_morse_code(c.c), c.code) << c.c;
  EXPECT_EQ(crypto_morse_code('a'), nullptr);
  const struct {
    const char* label;
    int dc, dr;
  } steps[] = {{"N", 0, -1}, {"E", 1, 0}, {"S", 0, 1}, {"W", -1, 0}, {"NE", 1, -1}, {"NW", -1, -1}, {"SE", 1, 1},
               {"SW", -1, 1}};
  // Each label is the direction from its own cell to the next entry's, on a 5 x 5 board whose rows
  // grow downwards, so "N" means row - 1. 28 steps join entries 0 to 28; whoever changes a label
  // or a cell has to keep both neighbours in step.
  for (int i = 0; i < 28; ++i) {
    const crypto_sign& a = crypto_sign_table[i];
    const crypto_sign& b = crypto_sign_table[i + 1];
    bool named = false;
    for (const auto& s : steps)
      if (!std::strcmp(a.label, s.label)) {
        named = true;
        EXPECT_EQ(b.column - a.column, s.dc) << i;
        EXPECT_EQ(b.row - a.row, s.dr) << i;
      }
    // A label outside the eight directions would match no step and slip past the checks in the
    // loop, so it has to fail here.
    EXPECT_TRUE(named) << i;
    EXPECT_TRUE(a.column >= 0 && a.column < 5 && a.row >= 0 && a.row < 5) << i;
  }
  // The walk ends on "|", and the entry after it has an empty label.
  EXPECT_STREQ(crypto_sign_table[28].label, "|");
  EXPECT_STREQ(crypto_sign_table[29].label, "");
}

// The 116 characters are 29 captions of four. The text is copied first because the build rewrites
// the global in place. Each character needs a Morse row, as a missing one would be logged and the
// empty log at the end would fail.
TEST_F(CryptoFigures, CaptionsTransposeShuffleMeasureAndPlace) {
  screen(1280, 720);
  const std::string clue = crypto_clue_text;
  ASSERT_EQ(clue.size(), 116u);
  for (char c : clue) EXPECT_NE(crypto_morse_code(c), nullptr) << c;
  crypto_build_captions(st.get());
  EXPECT_EQ(st->caption_count, 29);
  EXPECT_EQ(st->caption_y[0], 9);
  EXPECT_EQ(st->caption_y[1], 33);
  EXPECT_EQ(st->caption_y[2], 57);
  EXPECT_EQ(st->caption_y[3], 82);
  // The order is shuffled, so it is sorted and compared with 0 to 28: each caption occurs once, in
  // whatever place.
  std::vector<int> order(st->caption_order, st->caption_order + 29);
  std::sort(order.begin(), order.end());
  for (int i = 0; i < 29; ++i) EXPECT_EQ(order[i], i);
  for (int i = 0; i < 29; ++i) {
    // In caption i the first and fourth characters change places; for caption 0 these are
    // characters 0 and 3.
    EXPECT_EQ(crypto_clue_text[4 * i], clue[4 * i + 3]) << i;
    EXPECT_EQ(crypto_clue_text[4 * i + 3], clue[4 * i]) << i;
    EXPECT_TRUE(st->caption_x[i] >= 0 && st->caption_x[i] < 1280) << i;
  }
  EXPECT_NE(crypto_star_picture()->pixels, nullptr);
  EXPECT_NE(crypto_sign_table[0].label_picture.pixels, nullptr);
  // An empty label gets no picture, so code that draws the signs has to expect null pixels here.
  EXPECT_EQ(crypto_sign_table[29].label_picture.pixels, nullptr);
  // Swapping the same characters twice gives the text back, so a second build restores the clue
  // for the tests that follow. A state built an odd number of times leaves it swapped.
  crypto_build_captions(st.get());
  EXPECT_EQ(std::string(crypto_clue_text), clue);
  EXPECT_TRUE(testsup::log_lines_since(log_mark).empty());
}

// Groups of four equal letters look the same after the build's swap, so their widths can be worked
// out beforehand. Groups 0 and 2 are used because caption 0 carries the star, 32 pixels wider, and
// caption 2 does not.
TEST_F(CryptoFigures, CaptionWidthsOfGroupsOfFourE) {
  screen(1280, 720);
  const std::string clue = crypto_clue_text;
  std::memcpy(crypto_clue_text, "EEEE", 4);
  std::memcpy(crypto_clue_text + 8, "EEEE", 4);
  crypto_build_captions(st.get());
  // The whole clue is copied back, since one build has swapped the other groups too and the text
  // outlives the test.
  std::memcpy(crypto_clue_text, clue.data(), clue.size());
  const int32_t dot = crypto_picture(0)->width, dash = crypto_picture(1)->width;
  EXPECT_EQ(st->caption_widths[2], 96 + 4 * (dot + dash) + 64);
  EXPECT_EQ(st->caption_widths[0], 96 + 4 * (dot + dash) + 64 + 32);
}

// ---- wheel chain ----

class WheelChain : public CryptoFigures {
 protected:
  // With this radius two neighbouring wheels lie (40 + 1) + (40 - 10) = 71 pixels apart, the
  // figure the tests below build on.
  static constexpr float kR = 40;
  // Each tooth takes two outline segments, so one wheel is 54 lines in the document.
  static constexpr int kTeeth = 27;
  void SetUp() override {
    CryptoFigures::SetUp();
    screen(320, 240);
  }
  // Draws a chain whose first wheel is centred at (160, 60) with no turn and the tag 7. `pos` is
  // the index of the first node to fill, `start` the count shown in the first wheel.
  void draw(const char* text, const char* controls, int32_t start = 0, int32_t svg = 1, int8_t pos = 0) {
    crypto_draw_wheel_chain(st.get(), frame.data(), 160, 60, kR, kTeeth, text, pos, 7, 0.0f, start, controls, svg);
  }
};

TEST_F(WheelChain, OneLetterDrawsTwoWheelsTowardsItsTooth) {
  // Tooth 5 alone holds the letter's number; the other teeth hold one that "A" does not match, so
  // the direction can come from no other tooth.
  for (int j = 0; j < 27; ++j) st->ring_letters[0][j] = int8_t(j == 5 ? 1 : 20);  // "A" on tooth 5
  draw("A", " ");
  ASSERT_EQ(st->wheel_node_count, 2);
  EXPECT_EQ(st->wheel_nodes[0].x, 160);
  EXPECT_EQ(st->wheel_nodes[0].y, 60);
  EXPECT_EQ(st->wheel_nodes[0].tag, 7);
  // Half a tooth in radians. Tooth 5 is ten such steps, 66.7 degrees, measured from straight down,
  // hence sine for x and cosine for y. The second wheel lands at 160 + 71 x 0.918 = 225 and 60 +
  // 71 x 0.396 = 88. The steps are summed in float, since a product could round differently before
  // the cut to whole pixels.
  const float step = static_cast<float>(6.283185306 / 54.0);
  float a = 0;
  for (int k = 0; k < 10; ++k) a += step;
  const float D = (kR + 1) + (kR - 10);
  EXPECT_EQ(st->wheel_nodes[1].x, static_cast<int32_t>(160.0f + D * std::sin(a)));
  EXPECT_EQ(st->wheel_nodes[1].y, static_cast<int32_t>(60.0f + D * std::cos(a)));
  EXPECT_EQ(st->wheel_nodes[1].tag, 0);
  // Two outlines of 54 lines each, no count circle.
  EXPECT_EQ(count_of(svg(), "<line"), 108);
  EXPECT_EQ(count_of(svg(), "<circle"), 0);
}

// The zeroed ring holds no letter, so "Q" is found on no tooth. The angle then stays 0 and the
// next wheel hangs exactly 71 pixels below.
TEST_F(WheelChain, LetterOnNoToothGoesStraightBelow) {
  draw("Q", " ");
  ASSERT_EQ(st->wheel_node_count, 2);
  EXPECT_EQ(st->wheel_nodes[1].x, 160);
  EXPECT_EQ(st->wheel_nodes[1].y, 60 + 71);
}

// A start above 0 is passed on as the second node's tag, which is 0 without it, and adds a ring of
// radius 8 at the first wheel's centre to both the frame and the document. Either side of the ring
// being lit is enough here.
TEST_F(WheelChain, StartTurnsShowACountRingAndCircle) {
  draw("Q", " ", 2);
  EXPECT_EQ(st->wheel_nodes[1].tag, 2);
  EXPECT_EQ(count_of(svg(), "<circle"), 1);
  EXPECT_NE(svg().find("cx=\"160.000\" cy=\"60.000\" r=\"8.000\""), std::string::npos);
  EXPECT_EQ(px(160 + 8, 60) != 0 || px(160 - 8, 60) != 0, true);
}

// The "_" control adds two lines to the 108 of the outlines: a cross reaching 10 pixels from the
// centre each way.
TEST_F(WheelChain, CrossFollowsTheOutlineInTheDocument) {
  draw("Q", "_");
  const std::string s = svg();
  EXPECT_EQ(count_of(s, "<line"), 110);
  size_t p = 0;
  // Leaves `p` just past the start of the first wheel's 54th line, so the next line found must be
  // the cross, ahead of the second wheel's outline.
  for (int i = 0; i < 54; ++i) p = s.find("<line", p) + 1;
  const size_t cross1 = s.find("<line x1=\"150.000\" y1=\"50.000\" x2=\"170.000\" y2=\"70.000\"");
  const size_t cross2 = s.find("<line x1=\"170.000\" y1=\"50.000\" x2=\"150.000\" y2=\"70.000\"");
  ASSERT_NE(cross1, std::string::npos);
  ASSERT_NE(cross2, std::string::npos);
  EXPECT_GT(cross1, p);
  EXPECT_GT(cross2, cross1);
  EXPECT_EQ(s.find("<line", p), cross1);
  EXPECT_NE(px(150, 50), 0u);
}

// Node 0 sits exactly under the wheel drawn as node 1. A third wheel would be 71 pixels from both,
// and anything nearer than 2 x 40 + 5 = 85 to node 0 collides, so no tooth can help. The chain
// stops at two nodes and crosses out the frame: at column 20 the diagonals of 320 x 240 pass rows
// 15 and 224.
TEST_F(WheelChain, EveryTryCollidingDrawsTheDiagonalsAndStops) {
  st->wheel_nodes[0] = {160, 60, 0};
  st->wheel_node_count = 1;
  draw("QQQ", "   ", 0, 0, 1);
  EXPECT_EQ(st->wheel_node_count, 2);
  EXPECT_NE(px(20, 15), 0u);
  EXPECT_NE(px(20, 239 - 15), 0u);
  // Nodes 0 .. count - 2 count, at less than 2r + 5.
  EXPECT_EQ(crypto_wheel_collides(st.get(), 160 + 84, 60, 40), 1);
  EXPECT_EQ(crypto_wheel_collides(st.get(), 160 + 85, 60, 40), 0);
}

// The newest node is left out of the check. It is the wheel the next one hangs on, and at 71
// pixels it would always be nearer than the limit. One node therefore collides with nothing; with
// two, node 0 counts, up to but not including 2 x 10 + 5 = 25.
TEST_F(WheelChain, CollisionNeedsTwoNodes) {
  st->wheel_nodes[0] = {0, 0, 0};
  st->wheel_node_count = 1;
  EXPECT_EQ(crypto_wheel_collides(st.get(), 0, 0, 10), 0);
  st->wheel_node_count = 2;
  EXPECT_EQ(crypto_wheel_collides(st.get(), 24, 0, 10), 1);
  EXPECT_EQ(crypto_wheel_collides(st.get(), 25, 0, 10), 0);
}

// The controls include a cross and a ring switch, and the start asks for a count circle, so each
// of these must respect the flag and not just the outlines.
TEST_F(WheelChain, SvgOffLeavesTheDocument) {
  std::strcpy(st->svg_frame, "kept");
  draw("ABC", "_+_", 1, 0);
  EXPECT_STREQ(st->svg_frame, "kept");
}

// Holds the chain to its limits when the texts are longer: at most 64 nodes, and a ring index no
// higher than 2 however many "+" follow each other.
TEST_F(WheelChain, LongTextsAndManyRowSwitchesStayInside) {
  const std::string text(100, 'Q');
  const std::string controls(100, '+');
  crypto_draw_wheel_chain(st.get(), frame.data(), 160, 20, 6, 5, text.c_str(), 0, 0, 0.3f, 0, controls.c_str(), 1);
  EXPECT_LE(st->wheel_node_count, 64);
  EXPECT_LE(st->ring_index, 2);
  // A short controls text reads no further than its end.
  crypto_draw_wheel_chain(st.get(), frame.data(), 160, 20, 6, 5, "QQQQ", 0, 0, 0, 0, "", 0);
  // Each chain begins at ring 0 again, whatever the one before it left, and an empty controls text
  // switches nothing.
  EXPECT_EQ(st->ring_index, 0);
}

// ---- word tree ----

class WordTree : public CryptoFigures {
 protected:
  // The document has to be begun before the tree is drawn with the svg flag on, because strokes
  // are appended to it.
  void SetUp() override {
    CryptoFigures::SetUp();
    screen(128, 128);
    crypto_svg_begin(st.get(), crypto_doc_frame);
  }
  // The first line element's text for a stroke from (x0, y0) at angle t.
  static std::string line_of(float x0, float y0, float t, const char* colour) {
    // Rebuilds the expected element from the stroke's geometry: 20 long, its angle measured from
    // straight down. The text stops after the colour, so the rest of the style is left open.
    // Changing the three decimals in the drawing code breaks these matches.
    const float x1 = x0 + 20 * std::sin(t), y1 = y0 + 20 * std::cos(t);
    char e[256];
    std::snprintf(e, sizeof e, "<line x1=\"%.3f\" y1=\"%.3f\" x2=\"%.3f\" y2=\"%.3f\" style=\"stroke:%s;", double{x0},
                  double{y0}, double{x1}, double{y1}, colour);
    return e;
  }
};

// The turn is in radians: for "abc" -7.5 + 22.5 = 15 degrees, for "eab" 22.5, for "zab" none. The
// sums are made in double and then narrowed, so that the printed decimals agree. The number label
// counts from 1, so word 0 shows "1".
TEST_F(WordTree, LetterClassesGiveTurnColourAndSigns) {
  const struct {
    const char* word;
    float turn;
    const char* colour;
    const char* sign;
    const char* dot;
  } cases[] = {
      {"abc", static_cast<float>(double{-0.13089969754f} + 0.392699081625), "black", " ", "orange"},
      {"zab", 0.0f, "green", "||", "black"},
      {"eab", static_cast<float>(0.0 + 0.392699081625), "yellow", " ", "orange"},
  };
  for (const auto& c : cases) {
    // A fresh document for each word, or the elements of the word before could satisfy the
    // searches.
    crypto_svg_begin(st.get(), crypto_doc_frame);
    const char* words[1] = {c.word};
    crypto_draw_word_tree(st.get(), frame.data(), 30, 10, 20, 0, 0, words, 1, 0, 1);
    const std::string s = svg();
    EXPECT_NE(s.find(line_of(30, 10, c.turn, c.colour)), std::string::npos) << c.word << "\n" << s;
    EXPECT_NE(s.find(std::string("fill=\"red\">") + c.sign + "</text>"), std::string::npos) << c.word;
    EXPECT_NE(s.find(std::string("x=\"28.000\" y=\"11.000\" fill=\"") + c.dot + "\">.</text>"), std::string::npos)
        << c.word;
    EXPECT_NE(s.find(std::string("fill=\"grey\">") + c.word[0] + "</text>"), std::string::npos) << c.word;
    EXPECT_NE(s.find("fill=\"black\">1</text>"), std::string::npos) << c.word;
  }
}

// Blue text and a green stroke share no channel, so sign and stroke can be counted apart and red
// must stay 0 throughout. The second word has white strokes, and equal channels everywhere show
// that no blue sign was printed.
TEST_F(WordTree, FrameStrokesTakeTheClassColourAndSign) {
  gui_text_colour = 0x0000FF;
  const char* words[2] = {"zzz", "aaa"};
  crypto_draw_word_tree(st.get(), frame.data(), 30, 10, 20, 0, 0, words, 2, 0, 0);
  int green = 0, blue = 0;
  for (int i = 0; i < 128 * 128; ++i) {
    const uint32_t p = frame[i] & 0xFFFFFF;
    EXPECT_EQ(p >> 16, 0u) << i;
    green += (p >> 8 & 255) != 0;
    blue += (p & 255) != 0;
  }
  EXPECT_GT(green, 20);
  EXPECT_GT(blue, 0);  // the sign "2"
  std::fill(frame.begin(), frame.end(), 0u);
  crypto_draw_word_tree(st.get(), frame.data(), 30, 10, 20, 0, 1, words, 2, 0, 0);
  int white = 0;
  for (int i = 0; i < 128 * 128; ++i) {
    const uint32_t p = frame[i] & 0xFFFFFF;
    EXPECT_TRUE((p >> 16) == (p & 255) && (p >> 8 & 255) == (p & 255)) << i;  // white strokes, no visible sign
    white += p != 0;
  }
  EXPECT_GT(white, 20);
}

// A whole tree is 1 + 2 + 4 = 7 words of three strokes each, 21 lines. Starting at index 27 it
// would reach index 33, but drawing ends at index 32, labelled 33, so six words and 18 lines are
// left.
TEST_F(WordTree, BranchesDrawSixMoreWordsBelowTheLimit) {
  std::vector<const char*> words(40, "abc");
  crypto_draw_word_tree(st.get(), frame.data(), 60, 10, 20, 0, 27, words.data(), 40, 1, 1);
  const std::string s = svg();
  for (int n = 28; n <= 33; ++n)
    EXPECT_EQ(count_of(s, "fill=\"black\">" + std::to_string(n) + "</text>"), 1) << n;
  EXPECT_EQ(count_of(s, "fill=\"black\">34</text>"), 0);
  EXPECT_EQ(count_of(s, "<line"), 3 * 6);
  crypto_svg_begin(st.get(), crypto_doc_frame);
  crypto_draw_word_tree(st.get(), frame.data(), 60, 10, 20, 0, 0, words.data(), 40, 1, 1);
  EXPECT_EQ(count_of(svg(), "<line"), 3 * 7);
}

// The two branch words of a stroke hang a quarter and three quarters along it, half as long,
// turned a sixth of a half turn (30 degrees) either way: from the upright stroke (60, 10) to
// (60, 30), branch 1 starts at (60, 15) and ends its first stroke 10 sin 30 = 5 right and
// 10 cos 30 = 8.660 down; branch 2 starts at (60, 25), 5 left.
TEST_F(WordTree, BranchesHangAlongTheStrokeThirtyDegreesEitherWay) {
  // The first stroke of "bbb" has no turn of its own, so the angles found are those of the
  // branching alone.
  std::vector<const char*> words(7, "bbb");
  crypto_draw_word_tree(st.get(), frame.data(), 60, 10, 20, 0, 0, words.data(), 7, 1, 1);
  const std::string s = svg();
  for (const char* line : {"<line x1=\"60.000\" y1=\"10.000\" x2=\"60.000\" y2=\"30.000\"",
                           "<line x1=\"60.000\" y1=\"15.000\" x2=\"65.000\" y2=\"23.660\"",
                           "<line x1=\"60.000\" y1=\"25.000\" x2=\"55.000\" y2=\"33.660\""})
    EXPECT_EQ(count_of(s, line), 1) << line << "\n" << s;
}

// A word counts only if it is three lower-case letters: "Abc", "ab" and "a1c" are skipped. A
// skipped word does not stop the tree, as word 3 is still reached and keeps its own number, 4.
TEST_F(WordTree, ShortArraysAndForeignWordsAreLeftOut) {
  const char* words[5] = {"abc", "Abc", "ab", "xyz", "a1c"};
  crypto_draw_word_tree(st.get(), frame.data(), 60, 10, 20, 0, 0, words, 5, 1, 1);
  const std::string s = svg();
  EXPECT_EQ(count_of(s, "<line"), 3 * 2);  // words 0 and 3 only
  EXPECT_EQ(count_of(s, "fill=\"black\">4</text>"), 1);
  const std::string before = svg();
  std::vector<uint32_t> was = frame;
  // Three starts that must draw nothing: a skipped word, the index just past the array, and index
  // 33, past the tree's limit. The last call claims 40 words though the array has five, so the
  // limit has to be checked before the word is read.
  crypto_draw_word_tree(st.get(), frame.data(), 60, 10, 20, 0, 1, words, 5, 0, 1);
  crypto_draw_word_tree(st.get(), frame.data(), 60, 10, 20, 0, 5, words, 5, 0, 1);
  crypto_draw_word_tree(st.get(), frame.data(), 60, 10, 20, 0, 33, words, 40, 0, 1);
  EXPECT_EQ(svg(), before);
  EXPECT_EQ(frame, was);
}

TEST_F(WordTree, SvgOffLeavesTheDocumentAndDrawsTheSameFrame) {
  const char* words[7] = {"abc", "def", "ghi", "jkl", "mno", "pqr", "stu"};
  crypto_draw_word_tree(st.get(), frame.data(), 60, 10, 20, 0.2f, 0, words, 7, 1, 1);
  const std::vector<uint32_t> with_svg = frame;
  // Cleared so that the second picture has to be drawn again to match. The text copied over the
  // document shows any append made with the flag off.
  std::fill(frame.begin(), frame.end(), 0u);
  std::strcpy(st->svg_frame, "kept");
  crypto_draw_word_tree(st.get(), frame.data(), 60, 10, 20, 0.2f, 0, words, 7, 1, 0);
  EXPECT_STREQ(st->svg_frame, "kept");
  EXPECT_EQ(frame, with_svg);
}

// ---- game stage ----

class GameStage : public CryptoFigures {
 protected:
  void SetUp() override {
    CryptoFigures::SetUp();
    screen(1280, 720);
    // The clock is a global that enemy starts and the ship's script are compared with, so each
    // stage test begins at 0.
    eng_time_ms = 0;
  }
  // Puts an enemy on the stage without waiting for its start time. The other fields stay as they
  // are: zero after a memset, or the scripted values after crypto_game_init().
  void enter_one(int i, float x, float y) {
    crypto_enemy& e = st->game_enemies[i];
    e.active = 1;
    e.x = x;
    e.y = y;
  }
};

TEST_F(GameStage, InitLoadsThePicturesAndSetsTheScript) {
  crypto_game_init(st.get());
  for (int i = 0; i < crypto_stage_pictures; ++i) EXPECT_NE(crypto_game_picture(i)->pixels, nullptr) << i;
  // Picture 8 must be at least three frame heights of 720 tall.
  EXPECT_GE(crypto_game_picture(8)->height, 2160);
  EXPECT_EQ(st->step_count, 12);
  EXPECT_EQ(st->player_x, 640.0f);
  const uint8_t masks[7] = {0x7a, 0x97, 0x8a, 0x64, 0x2f, 0x76, 0x70};
  // Enemies enter one second apart, starting 32 pixels above the frame. The x range is 480 plus a
  // spread of up to 1280 - 1024 = 256, shifted by -100 for enemy 3 and +150 for enemy 5, which
  // gives 380 to 886.
  for (int i = 0; i < 7; ++i) {
    const crypto_enemy& e = st->game_enemies[i];
    EXPECT_EQ(e.fire_mask, masks[i]);
    EXPECT_EQ(e.start, 1000 * i);
    EXPECT_EQ(e.y, -32.0f);
    EXPECT_NE(e.path[1], 0);
    // Neighbouring path entries differ, so the enemy changes course at each of these phases; the
    // last entry is 0.
    for (int k = 1; k < 9; ++k) EXPECT_NE(e.path[k], e.path[k - 1]) << i << " " << k;
    EXPECT_EQ(e.path[9], 0);
    EXPECT_GE(e.x, 480.0f - 100);
    EXPECT_LT(e.x, 480.0f + 256 + 150);
  }
  EXPECT_TRUE(testsup::log_lines_since(log_mark).empty());
}

// The spread is the width beyond 1024, which is 0 here, so the positions are exact: 380 for enemy
// 3, 630 for enemy 5 and 480 for the others.
TEST_F(GameStage, AFrame1024WideSpreadsNothing) {
  screen(1024, 768);
  crypto_game_init(st.get());
  for (int i = 0; i < 7; ++i) {
    const float want = 480.0f + (i == 3 ? -100.0f : i == 5 ? 150.0f : 0.0f);
    EXPECT_EQ(st->game_enemies[i].x, want) << i;
  }
}

// The limit applies to each axis on its own and excludes 24: 23.9 on both axes is about 34 pixels
// away and still hits. The hit is tested before the shot moves, as a shot that hits stays at 200,
// while a miss climbs 7 pixels in 16 ms to 193.
TEST_F(GameStage, ShotsHitWithinTwentyFourPixels) {
  const struct {
    float dx, dy;
    bool hit;
  } cases[] = {{23.9f, 23.9f, true}, {-23.9f, -23.9f, true}, {24.0f, 0, false}, {0, 24.0f, false}, {0, 0, true}};
  for (const auto& c : cases) {
    std::memset(st.get(), 0, sizeof *st);
    enter_one(2, 300 + c.dx, 200 + c.dy);
    st->game_enemies[2].start = 0;
    st->shot_active = 1;
    st->shot_x = 300;
    st->shot_y = 200;
    eng_time_ms = 5000;
    crypto_game_update(st.get(), 16);
    EXPECT_EQ(st->game_enemies[2].hit, c.hit ? 1 : 0) << c.dx << "," << c.dy;
    EXPECT_EQ(st->kills, c.hit ? 1 : 0);
    EXPECT_EQ(st->shot_active, c.hit ? 0 : 1);
    EXPECT_EQ(st->shot_y, c.hit ? 200 : 193);
  }
}

// Seed and time differ between the two rounds, yet the offsets must agree, so they may not come
// from the shared random generator or the clock.
TEST_F(GameStage, PuffOffsetsDependOnlyOnTheEnemy) {
  crypto_puff first[16];
  for (int round = 0; round < 2; ++round) {
    std::memset(st.get(), 0, sizeof *st);
    enter_one(4, 100, 100);
    st->shot_active = 1;
    st->shot_x = 100;
    st->shot_y = 100;
    eng_srand(round ? 99u : 1234u);
    eng_time_ms = 1000 + 500 * round;
    crypto_game_update(st.get(), 0);
    const crypto_enemy& e = st->game_enemies[4];
    ASSERT_EQ(e.hit, 1);
    for (int k = 0; k < 16; ++k) {
      // The range widens with k: puff 0 lies in -2 to 1, puff 15 in -47 to 46. The first three
      // start at the hit itself, the others 25 ms apart, so puff 15 starts 325 ms later.
      const int spread = k < 3 ? 6 * k + 4 : 6 * (k - 3) + 22;
      const int low = k < 3 ? -3 * k - 2 : -3 * (k - 3) - 11;
      EXPECT_TRUE(e.puffs[k].dx >= low && e.puffs[k].dx < low + spread) << k;
      EXPECT_EQ(e.puffs[k].start, eng_time_ms + (k < 3 ? 0 : 25 * (k - 2))) << k;
      // `first` is filled at the end of round 0, so there is nothing to compare with before round
      // 1.
      if (round) {
        EXPECT_EQ(e.puffs[k].dx, first[k].dx) << k;
        EXPECT_EQ(e.puffs[k].dy, first[k].dy) << k;
      }
    }
    std::memcpy(first, e.puffs, sizeof first);
  }
}

// Entering, phases and firing follow the clock; only movement follows the time step. At 1000 enemy
// 1 is due and enemy 2, due at 2000, is not. 401 ms after its start enemy 1 is in phase 1 and has
// fired, while a step of 0 keeps its y.
TEST_F(GameStage, WithoutTimeStepEnemiesStillEnterTurnAndFire) {
  crypto_game_init(st.get());
  const float y0 = st->game_enemies[1].y;
  eng_time_ms = 1000;
  crypto_game_update(st.get(), 0);
  EXPECT_EQ(st->game_enemies[1].active, 1);
  EXPECT_EQ(st->game_enemies[2].active, 0);
  eng_time_ms = 1401;
  crypto_game_update(st.get(), 0);
  const crypto_enemy& e = st->game_enemies[1];
  EXPECT_EQ(e.phase, 1);
  EXPECT_EQ(e.shots[0].active, 1);  // 0x97 has bit 0
  EXPECT_EQ(e.shots[0].fired, 1401);
  EXPECT_EQ(e.y, y0);
  EXPECT_EQ(st->game_enemies[0].shots[0].active, 0);  // 0x7a has not
}

// Each mask bit allows one shot: 0xFF yields eight, one in each slot, and 0 none at all. The phase
// then stays at 9, though the clock goes on to 8950.
TEST_F(GameStage, ZeroMaskNeverFiresAndPhaseNineIsTheLast) {
  crypto_game_init(st.get());
  for (crypto_enemy& e : st->game_enemies) e.fire_mask = 0;
  st->game_enemies[0].fire_mask = 0xFF;
  int fired0 = 0;
  for (int t = 0; t < 9000; t += 50) {
    eng_time_ms = t;
    crypto_game_update(st.get(), 0);
    for (int i = 1; i < 7; ++i)
      for (const crypto_enemy_shot& sh : st->game_enemies[i].shots) ASSERT_EQ(sh.active, 0);
  }
  for (const crypto_enemy_shot& sh : st->game_enemies[0].shots) fired0 += sh.active;
  EXPECT_EQ(fired0, 8);
  EXPECT_EQ(st->game_enemies[0].phase, 9);
}

// The bound of 1000 updates, 16 seconds, ends the loop if the script gets stuck. A shot is counted
// when shot_time changes, so one in flight over many updates counts once; seven shots match the
// seven enemies.
TEST_F(GameStage, TheShipStopsAfterTheTwelfthStep) {
  crypto_game_init(st.get());
  int shots = 0, last_shot = -1;
  for (int n = 0; n < 1000 && st->step_index < st->step_count; ++n) {
    eng_time_ms += 16;
    crypto_game_update(st.get(), 16);
    if (st->shot_time != last_shot && st->shot_active) {
      ++shots;
      last_shot = st->shot_time;
    }
  }
  EXPECT_EQ(st->step_index, 12);
  EXPECT_EQ(shots, 7);
  const float x = st->player_x;
  const int32_t shot_time = st->shot_time;
  // Another 1.6 seconds after the last step, in which the ship may neither move nor fire.
  for (int n = 0; n < 100; ++n) {
    eng_time_ms += 16;
    crypto_game_update(st.get(), 16);
  }
  EXPECT_EQ(st->player_x, x);
  EXPECT_EQ(st->shot_time, shot_time);
}

// The ending is tied to exactly 7 kills, not to 7 or more: with 8 the picture is the same as with
// 0. Rendering happens ten seconds after the last kill. An update of 16 ms at 7 kills lifts the
// ship by 8 pixels, and at 8 the lift stands still.
TEST_F(GameStage, SeventhKillLiftsTheShipAndShowsTheBannerButNotTheEighth) {
  crypto_game_init(st.get());
  eng_time_ms = 100000;
  st->last_kill_time = 90000;
  std::vector<std::vector<uint32_t>> shots;
  for (int kills : {0, 7, 8}) {
    st->kills = kills;
    std::fill(frame.begin(), frame.end(), 0u);
    crypto_game_render(frame.data(), st.get());
    shots.push_back(frame);
  }
  EXPECT_NE(shots[1], shots[0]);
  EXPECT_EQ(shots[2], shots[0]);
  st->kills = 7;
  crypto_game_update(st.get(), 16);
  EXPECT_EQ(st->player_lift, 8.0f);
  st->kills = 8;
  crypto_game_update(st.get(), 16);
  EXPECT_EQ(st->player_lift, 8.0f);
}

TEST_F(GameStage, EnemySpriteChangesFrameEverySixteenPixels) {
  crypto_game_init(st.get());
  const image* a = crypto_game_picture(4);
  const image* b = crypto_game_picture(5);
  const auto pic = [](const image* img, int x, int y) {
    return reinterpret_cast<const uint32_t*>(img->pixels)[y * img->width + x] & 0xFFFFFF;
  };
  // The sampled pixel must differ between the two sprite frames, or the checks below could not
  // tell which was drawn.
  ASSERT_NE(pic(a, 32, 8), pic(b, 32, 8));
  // The frame is the parity of y / 16: 111.9 gives 6, even, the first picture; 112 gives 7, the
  // second; 128 gives 8, the first again. The sprite's corner is at (x - 32, y - 80), so sprite
  // pixel (32, 8) is seen at (300, y - 72).
  const struct {
    float y;
    const image* img;
  } cases[] = {{100, a}, {111.9f, a}, {112, b}, {127, b}, {128, a}};
  for (const auto& c : cases) {
    for (crypto_enemy& e : st->game_enemies) e.active = 0;
    enter_one(0, 300, c.y);
    std::fill(frame.begin(), frame.end(), 0u);
    crypto_game_render(frame.data(), st.get());
    const int top = static_cast<int>(c.y - 80);
    EXPECT_EQ(px(300, top + 8), pic(c.img, 32, 8)) << c.y;
  }
}

// Rendering must depend on the state and the clock alone: reseeding the random generator between
// the two calls may change nothing. The count of lit pixels rules out two equal but empty frames.
TEST_F(GameStage, RendersAtOneTimeAreIdentical) {
  crypto_game_init(st.get());
  eng_time_ms = 3456;
  for (int n = 0; n < 20; ++n) crypto_game_update(st.get(), 16);
  crypto_game_render(frame.data(), st.get());
  const std::vector<uint32_t> first = frame;
  eng_srand(77);
  std::fill(frame.begin(), frame.end(), 0u);
  crypto_game_render(frame.data(), st.get());
  EXPECT_EQ(frame, first);
  int lit = 0;
  for (uint32_t p : frame) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 1000);
}

TEST_F(GameStage, TwentySecondsRunCleanAtBothSizes) {
  for (auto size : {std::pair{1024, 768}, std::pair{1280, 720}}) {
    // The size must be set before crypto_game_init(), which places the enemies by the frame's
    // width.
    screen(size.first, size.second);
    std::memset(st.get(), 0, sizeof *st);
    eng_time_ms = 0;
    crypto_game_init(st.get());
    // 1250 updates of 16 ms make 20 seconds, far past the last enemy's start at 6000, with a
    // picture drawn at every tenth. Enemies stay active after being hit, so all seven are expected
    // at the end.
    for (int n = 0; n < 1250; ++n) {
      eng_time_ms += 16;
      crypto_game_update(st.get(), 16);
      if (n % 10 == 0) crypto_game_render(frame.data(), st.get());
    }
    EXPECT_EQ(st->step_index, 12);
    for (const crypto_enemy& e : st->game_enemies) EXPECT_EQ(e.active, 1);
  }
}

// The stage sprites and the Morse signs are drawn as 32-bit pixels: grey pictures in their
// place load as the same greys, opaque, and the stage draws them so.
class CryptoGreyPictures : public pictest::Pictures {
 protected:
  // The stage pictures are released as well as the source's own, so that the grey replacements do
  // not stay loaded for a later test.
  void TearDown() override {
    source_ctx c{};
    crypto_proc(SRC_MSG_SHUTDOWN, &c);
    crypto_game_release();
    Pictures::TearDown();
  }
};

TEST_F(CryptoGreyPictures, LoadAsGreyThirtyTwoBitPicturesAndDraw) {
  screen(1280, 720);
  // Both files are written before the init calls that load them. Grey 200 is 0xC8 and grey 90 is
  // 0x5A, which are the pixels expected below with an opaque top byte.
  testsup::write_file("dat/crypto/velmora.png", testsup::png_bytes(64, 96, 1, std::vector<uint8_t>(64 * 96, 200)));
  testsup::write_file("dat/crypto/dot.png", testsup::png_bytes(6, 6, 1, std::vector<uint8_t>(36, 90)));
  source_ctx c{};
  crypto_proc(SRC_MSG_INIT, &c);
  auto st = std::make_unique<crypto_state>();
  std::memset(st.get(), 0, sizeof *st);
  crypto_game_init(st.get());
  const struct {
    const image* img;
    uint32_t pixel;
  } loaded[] = {{crypto_game_picture(0), 0xFFC8C8C8u}, {crypto_picture(0), 0xFF5A5A5Au}};
  for (const auto& l : loaded) {
    ASSERT_NE(l.img->pixels, nullptr);
    ASSERT_EQ(l.img->kind, 2);
    // The last pixel is read, so the conversion must have covered the whole picture.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(l.img->pixels)[l.img->width * l.img->height - 1], l.pixel);
  }
  // The ship (frame 0 at time 0) stands at (640 - 32, 720 - 102).
  eng_time_ms = 0;
  std::fill(frame.begin(), frame.end(), 0u);
  crypto_game_render(frame.data(), st.get());
  // Sprite pixel (30, 50) of the ship. The 64 x 96 replacement is one even grey, so the exact spot
  // inside it does not matter.
  EXPECT_EQ(frame[size_t(618 + 50) * 1280 + 608 + 30] & 0xFFFFFF, 0xC8C8C8u);
}
}  // namespace
