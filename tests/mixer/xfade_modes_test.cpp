// The one case table over the cross-fade modes: small solid and checkered inputs, the exact
// output pixels and which inputs each mode fetched, at the ends and in between. Then the
// outlines, which need a picture rather than a checker.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/input.h"
#include "core/mem.h"
#include "core/rng.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/luma_cut.h"
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/xfade.h"

namespace {

// Each pattern string in the case table holds W * H = 16 characters, and get_b copies that many
// pixels, so a change of size here means rewriting the patterns and the outputs that depend on it.
// The outline test works on its own 5 x 5 frame.
constexpr int32_t W = 4, H = 4;

// A 4 x 4 frame: `even` where x + y is even, `odd` elsewhere (equal values: a solid frame).
struct checker {
  // Colours are written as one word with red in bits 16 to 23, green in 8 to 15 and blue in 0 to
  // 7. The top byte is a channel of its own in the expected outputs: cross blends it, while alfa
  // keeps A's.
  uint32_t even, odd;
};

// One row: the inputs, the mixer settings and what must come out. The last two members have
// defaults, so a row that needs neither a setup nor a pattern stops after its expect checker.
// run_case plays a row, and the rows share one fixture, so a row has to state whatever it depends
// on.
struct mode_case {
  const char* mode;
  // The fader from 0 to 255. At both ends many modes fetch a single input and show it untouched,
  // but alfa at 255, and colorkey and the shift modes at either end, still fetch both.
  int32_t position;
  checker a, b;
  const char* param;  // nullptr: the text the mode's select leaves
  // Both are written after the mode is selected, so the row's values win over anything the
  // selection leaves in these fields.
  int32_t mix, key_level;
  // Because 0 stands for none, a row cannot key black. The outline test does that by setting the
  // class directly.
  uint32_t keyed;       // a colour whose class the colour key holds; 0 none
  // Compared as a whole string, so a swapped order or a second fetch of the same input fails the
  // row as surely as a missing one. An empty string means that no getter may be called at all.
  const char* fetches;  // the getters called, in order
  checker expect;
  // Runs after the reset and the mode selection and before the frames are filled, so it can change
  // mixer settings, but pixels it wrote into the two input frames would be overwritten.
  void (*setup)() = nullptr;  // anything else a row needs (maps, random seed ...)
  // Where the picture is not a checker: 16 characters, row by row, 'A' / 'B' for that input's
  // pixel, anything else for the expect checker's pixel (nullptr: the checker everywhere).
  const char* pattern = nullptr;
};

// Test getters: A is the current frame; B at 255 is left in the current frame, as the mixer's
// getters do.
std::string fetch_log;
// get_b has no argument for the position, so it reads it here. It must be set before each render,
// or get_b acts on the position of the previous one.
int32_t fetch_position = 0;
// Points into the frame pool and owns nothing. It has to be taken again after every
// frame_alloc_all, as SetUp and the outline test do.
uint32_t* frame_b = nullptr;

// Input A is the very buffer the result is read from, so a mode that draws both inputs works in
// place: a pixel it does not write stays A, and one it has written no longer holds A.
uint32_t* get_a() {
  fetch_log += 'A';
  return frame_target;
}
// Below 255 input B sits in its own frame. At 255 it replaces the current frame, so a mode that
// fetches nothing but B is already finished. The alfa and colorkey rows at 255 expect A's pixels
// after the log "AB", so such a mode must set A aside before it asks for B.
uint32_t* get_b() {
  fetch_log += 'B';
  if (fetch_position >= 255) {
    // The copy covers the 4 x 4 frame exactly. The outline test has 25 pixels but keeps its
    // positions below 255, so it does not come through here.
    std::memcpy(frame_target, frame_b, sizeof(uint32_t) * W * H);
    return frame_target;
  }
  return frame_b;
}

// The parity of x + y picks the colour: pixel 5 is (1, 1), sum 2, so even; pixel 6 is (2, 1), sum
// 3, so odd. put_map uses the same rule, which lines its map values up with these colours.
void fill(uint32_t* f, checker c) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) f[y * W + x] = (x + y) % 2 ? c.odd : c.even;
}

// Lends the tests a small screen with two frames and puts the globals back afterwards. The whole
// case table runs inside a single test, so SetUp and TearDown run once around all its rows and not
// between them; what must be fresh for a row is done in run_case or in the row's setup.
class XfadeModes : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_w_ = screen_width;
    saved_h_ = screen_height;
    // The size is in place before the frames are allocated, and the frame pointers are taken after
    // the allocation, because they point into the pool it fills. The outline test repeats the same
    // order for its larger frame.
    screen_width = W;
    screen_height = H;
    // The colour tables are built once and stay for later tests, so this happens only if nothing
    // has built them yet.
    if (!coltab) gfx_init();
    frame_alloc_all();
    frame_target = frame_pool.frame_main;
    frame_b = frame_pool.frame_aux_b;
    // The mouse position lives in here, so a value left by an earlier test cannot move the box of
    // movebox.
    app_input = {};
  }
  void TearDown() override {
    // The test getters return pointers into frames that are freed a few lines below, so they are
    // unhooked first. A later render through them would read released memory.
    xfade_fetch_a = xfade_fetch_none;
    xfade_fetch_b = xfade_fetch_none;
    // The key set is a global too; a class left in it would make a later colour-key render show A
    // where B is expected.
    std::memset(xfade_colorkey_set, 0, sizeof xfade_colorkey_set);
    frame_free_all();
    screen_width = saved_w_;
    screen_height = saved_h_;
  }
  int32_t saved_w_ = 0, saved_h_ = 0;
};

// Setups of the region, map, push, strobe and flash rows: fader map 0 as a 4 x 4 plane, the
// random seed that makes the draws come out as a row needs, the mouse, the flash toggle.
void put_map(uint8_t even, uint8_t odd) {
  // The earlier plane is released before the new one is allocated, so a row starts from its own
  // map. ASSERT_EQ can only be used in a function that returns void; when it fails it leaves this
  // function, not the setup that called it.
  fader_maps_release();
  ASSERT_EQ(img_alloc8(&fader_maps[0].picture, W, H), 1);
  // Even pixels get one value and odd pixels the other, the same split as in fill. A mode that
  // decides by map value therefore turns two checkers into another checker, and such rows need no
  // pattern.
  for (int i = 0; i < W * H; ++i)
    fader_maps[0].picture.pixels[i] = (i / W + i % W) % 2 ? odd : even;
  // Map 0 is declared as the only one loaded and is selected. A setup that wants another selection
  // has to change it after this call.
  fader_map_count = 1;
  mix_state.fader_map = 0;
}
// The three bytes make the word 0x00112233. Rows that show an outline give that word as their
// expect checker, so a '*' in the pattern stands for a rim pixel.
void outline_on() {
  mix_state.fader_outline = 1;
  mix_state.fader_outline_colour = {0x11, 0x22, 0x33};
}
// Seeds the generator with the first seed whose next draws all fit (draw, index -> true).
template <typename F>
void seed_where(int draws, F fits) {
  // Tries the seeds one after another and drops a seed at its first draw that does not fit. The
  // rows built on this fix the number and the order of a mode's draws: one extra eng_rand call
  // ahead of the expected ones shifts all of them and changes the picture.
  for (uint32_t s = 1; s < 100000; ++s) {
    eng_srand(s);
    bool ok = true;
    for (int k = 0; k < draws && ok; ++k) ok = fits(eng_rand(), k);
    if (ok) {
      // The trial has used up the draws, so the generator is seeded again with the same number.
      // The render then gets exactly the values that were just checked.
      eng_srand(s);
      return;
    }
  }
  FAIL() << "no seed";
}
// Random bytes taken (at most p) or not, one character per draw.
void seed_taken(const char* taken, int32_t p) {
  // The low byte of a draw counts as taken when it is not above p, and p is the position of the
  // row. "1010" with 128 asks for four draws whose low bytes are at most 128, above it, at most
  // 128 and above it again; the length of the text sets how many draws are checked.
  seed_where(static_cast<int>(std::strlen(taken)),
             [&](int32_t v, int k) { return ((v & 255) <= p) == (taken[k] == '1'); });
}
// The expected map pictures fit the rule that B shows once map value plus position passes 255: at
// 128, 200 gives 328 (B) and 50 gives 178 (A); at 206 even 50 gives 256 (B). In the mapalfa row at
// 128 the map value itself acts as the weight out of 256: red 200 against 10 at weight 200 becomes
// 51, or 0x33.
void map_checker() { put_map(200, 50); }
// The rotation swaps which half passes. Taking 100 off wraps within a byte: 200 becomes 100 and 50
// becomes 206. At position 50 the sums are 150 and 256, so the odd pixels show B and the even ones
// A, the reverse of the plain map at 128.
void map_checker_rotated() {
  put_map(200, 50);
  mix_state.fader_rotate_pos = 100;
}
// put_map selects map 0, so the selection is overwritten after it. The row expects the same
// picture as map_checker.
void map_checker_beyond() {
  put_map(200, 50);
  mix_state.fader_map = 200;  // more than the maps loaded: the nearest one
}
// At position 1 a value of 255 is just enough for B (256) while 0 is not, so a single pixel shows
// B. The expected rim lies to its right and below it and not to its left or above, unlike the
// four-sided rim of the luma and colour-key cases further down.
void map_point_outline() {
  put_map(0, 0);
  fader_maps[0].picture.pixels[5] = 255;  // (1, 1)
  outline_on();
}
// One draw for each of the four rows: taken rows show B, so rows 0 and 2 are B and rows 1 and 3
// stay A.
void stripes_1010() { seed_taken("1010", 128); }
// With param "2" one draw decides two rows, so two draws fill the frame: rows 0 and 1 are A, rows
// 2 and 3 are B, and the last A row before the change becomes the rim.
void stripes_01_outline() {
  seed_taken("01", 128);
  outline_on();
}
// An odd draw puts the single band on row 1, which leaves room for a rim on both sides, on rows 0
// and 2.
void band_row_1_outline() {
  seed_where(1, [](int32_t v, int) { return v % 2 == 1; });
  outline_on();
}
// An even draw puts the band on column 0. It touches the left edge, so there is a rim on column 1
// alone.
void band_col_0_outline() {
  seed_where(1, [](int32_t v, int) { return v % 2 == 0; });
  outline_on();
}
// Of the two draws the first may be anything, since the test accepts k == 0 outright. The parity
// of the second places the band: even for row or column 0, odd for 1 in the setup below.
void bands_at_0() { seed_where(2, [](int32_t v, int k) { return k == 0 || v % 2 == 0; }); }
void bands_at_1() { seed_where(2, [](int32_t v, int k) { return k == 0 || v % 2 == 1; }); }
// The mouse is in the top right corner, x = 3 and y = 0. At 128 the box covers half of each side,
// 2 x 2 pixels in columns 2 and 3 of rows 0 and 1. The rim runs down column 1 and along row 2,
// corner pixel (1, 2) included.
void mouse_top_right_outline() {
  app_input.view_x[1] = 3;
  app_input.view_y[1] = 0;
  outline_on();
}
// strobo needs one draw: a low byte at or below the position shows B, one above it shows A. Either
// way the mode fetches just the input it shows.
void strobe_b() { seed_taken("1", 128); }
void strobe_a() { seed_taken("0", 128); }
// Between the ends flash follows this toggle and not the position: 1 gives B and 0 gives A, at 7
// as well as at 128. Each row sets it itself, so the result does not hang on what an earlier flash
// render left behind.
void flash_next_b() { xfade_flash_toggle[1] = 1; }
void flash_next_a() { xfade_flash_toggle[1] = 0; }

// The channels of the usual inputs differ, so a mixed-up byte shows. Blends move from A towards B
// by position / 256, rounded down: cross at 128 takes red from 200 to 200 - 95 = 105 (0x69) and
// green from 100 to 160 (0xA0); at 1 red moves by -0.74, which rounds to -1 and gives 199 (0xC7).
// shift1 makes its whole slide twice: position 64 shows half of B, 127 all of it, 128 is back at A
// and 255 is B again.
const mode_case cases[] = {
    // Blend, colour-key and luma modes.
    {"cross", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"cross", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C76432u, 0xFE00FF1Eu}},
    {"cross", 127, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x5F699F63u, 0x807EFF8Du}},
    {"cross", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x6069A064u, 0x7F7FFF8Eu}},
    {"cross", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x7F0BDB95u, 0x01FDFFFDu}},
    {"cross", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"add", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"add", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x41C86533u, 0xFF01FF1Fu}},
    {"add", 127, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0xC0D2BFC8u, 0xFFFF01E2u}},
    {"add", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0xBFD0C0C7u, 0xFDFF03E3u}},
    {"add", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800BDC96u, 0x01FFFFFFu}},
    {"add", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"addsatur", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"addsatur", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x41C86533u, 0xFF01FF1Fu}},
    {"addsatur", 127, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0xBFD1FFC6u, 0xFFFDFFFFu}},
    {"addsatur", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0xBFD0FFC7u, 0xFDFFFFFFu}},
    {"addsatur", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800BDC96u, 0x01FFFFFFu}},
    {"addsatur", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"dif", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"dif", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x3FC86331u, 0xFF00FE1Du}},
    {"dif", 127, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x3FBE7763u, 0xFFFE00E0u}},
    {"dif", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40BC7864u, 0xFDFE01E1u}},
    {"dif", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x7F08DB95u, 0x01FEFDFEu}},
    {"dif", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"colorize", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"colorize", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x3FC66331u, 0xFD00FE1Du}},
    {"colorize", 127, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x2008551Du, 0x0100FE1Du}},
    {"colorize", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x2007551Du, 0x0000FE1Du}},
    {"colorize", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x7E09D994u, 0x00FBFEFBu}},
    {"colorize", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"cross", 128, {0x64646464u, 0xC8C8C8C8u}, {0xC8C8C8C8u, 0x64646464u}, nullptr, 0, 0, 0x00000000u, "AB", {0x96969696u, 0x96969696u}},  // both directions give 150
    {"cross", 1, {0xC8C8C8C8u, 0xC8C8C8C8u}, {0xC7C7C7C7u, 0xC7C7C7C7u}, nullptr, 0, 0, 0x00000000u, "AB", {0xC7C7C7C7u, 0xC7C7C7C7u}},  // floor of a negative fraction
    {"add", 127, {0xC8C8C8C8u, 0xC8C8C8C8u}, {0x64646464u, 0x64646464u}, nullptr, 0, 0, 0x00000000u, "AB", {0xD3D3D3D3u, 0xD3D3D3D3u}},  // 300 folds back to 211
    {"add", 126, {0xC8C8C8C8u, 0xC8C8C8C8u}, {0x64646464u, 0x64646464u}, nullptr, 0, 0, 0x00000000u, "AB", {0xD5D5D5D5u, 0xD5D5D5D5u}},
    {"addsatur", 127, {0xC8C8C8C8u, 0xC8C8C8C8u}, {0x64646464u, 0x64646464u}, nullptr, 0, 0, 0x00000000u, "AB", {0xFFFFFFFFu, 0xFFFFFFFFu}},
    {"dif", 127, {0x50505050u, 0x32323232u}, {0x32323232u, 0x50505050u}, nullptr, 0, 0, 0x00000000u, "AB", {0x1E1E1E1Eu, 0x1D1D1D1Du}},
    {"colorize", 128, {0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0xFEFEFEFEu, 0xFEFEFEFEu}},
    {"alfa", 0, {0x40C86432u, 0xFF00FF1Eu}, {0xFF0ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"alfa", 1, {0x40C86432u, 0xFF00FF1Eu}, {0xFF0ADC96u, 0x800ADC96u}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"alfa", 128, {0x40C86432u, 0xFF00FF1Eu}, {0xFF0ADC96u, 0x800ADC96u}, nullptr, 0, 0, 0x00000000u, "AB", {0x40689F63u, 0xFF02F53Bu}},
    {"alfa", 254, {0x40C86432u, 0xFF00FF1Eu}, {0xFF0ADC96u, 0x800ADC96u}, nullptr, 0, 0, 0x00000000u, "AB", {0x400ADA94u, 0xFF04ED59u}},
    {"alfa", 255, {0x40C86432u, 0xFF00FF1Eu}, {0xFF0ADC96u, 0x800ADC96u}, nullptr, 0, 0, 0x00000000u, "AB", {0x400ADC96u, 0xFF04ED59u}},
    {"alfa", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x00FFFFFFu, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},  // a transparent B leaves A
    {"lumacut", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumacut", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"lumacut", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0x00FFFFFFu}},
    {"lumacut", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 0, 0x00000000u, "AB", {0x40C86432u, 0xFFFFFFFFu}},
    {"lumacut", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 0, 0x00000000u, "AB", {0x40C86432u, 0x00FFFFFFu}},
    {"lumacut", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0x00FFFFFFu}},
    {"lumacut", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 0, 0x00000000u, "AB", {0x40C8DC96u, 0xFFFFFFFFu}},
    {"lumacut", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 0, 0x00000000u, "AB", {0x40C8DC96u, 0x00FFFFFFu}},
    {"lumacut", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0x00FFFFFFu}},
    {"lumacut", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 0, 0x00000000u, "AB", {0x400ADC96u, 0xFFFFFFFFu}},
    {"lumacut", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 0, 0x00000000u, "AB", {0x800ADC96u, 0x00FFFFFFu}},
    {"lumacutinv", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumacutinv", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"lumacutinv", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumacutinv", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumacutinv", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumacutinv", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0xFF00FF1Eu}},
    {"lumacutinv", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 0, 0x00000000u, "AB", {0x400A6432u, 0xFF00FF1Eu}},
    {"lumacutinv", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 0, 0x00000000u, "AB", {0x800ADC96u, 0xFF00FF1Eu}},
    {"lumacutinv", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0xFF00FF1Eu}},
    {"lumacutinv", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 0, 0x00000000u, "AB", {0x400ADC96u, 0xFF00FF1Eu}},
    {"lumacutinv", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 0, 0x00000000u, "AB", {0x800ADC96u, 0xFF00FF1Eu}},
    {"lumacut", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x000A0AFAu, 0x000A0AFAu}, "luma", 1, 0, 0x00000000u, "AB", {0x40C864FAu, 0xFF00FFFAu}},  // B 250, G 10, R 10: only byte B from input B
    {"lumacutinv", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x00000001u, 0x00010101u}, nullptr, 0, 0, 0x00000000u, "AB", {0x00000001u, 0xFF00FF1Eu}},
    {"lumakey", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumakey", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"lumashade", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumashade", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"lumakey", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumakey", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumashade", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumashade", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumashade", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumakey", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x5F6B9E62u, 0x01FDFFFDu}},
    {"lumakey", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 0, 0, 0x00000000u, "AB", {0x40C1CA6Bu, 0xFFFCFEFCu}},
    {"lumashade", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40663319u, 0xFF000200u}},
    {"lumashade", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 0, 0x00000000u, "AB", {0x40C10E14u, 0xFF000200u}},
    {"lumashade", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 0, 0x00000000u, "AB", {0x4062070Au, 0xFF000000u}},
    {"lumakey", 200, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x7F0ADB95u, 0x00FEFFFEu}},
    {"lumakey", 200, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 0, 0, 0x00000000u, "AB", {0x4055DC96u, 0xFFFFFFFFu}},
    {"lumashade", 200, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40000000u, 0xFF000000u}},
    {"lumashade", 200, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 0, 0x00000000u, "AB", {0x40500000u, 0xFF000000u}},
    {"lumashade", 200, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 0, 0x00000000u, "AB", {0x40000000u, 0xFF000000u}},
    {"lumakey", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 64, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumakey", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 64, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"lumashade", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 64, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumashade", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 64, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}},
    {"lumakey", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 64, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumakey", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 0, 64, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumashade", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 64, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumashade", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 64, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumashade", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 64, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}},
    {"lumakey", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 64, 0x00000000u, "AB", {0x5E6C9D62u, 0x00FEFFFEu}},
    {"lumakey", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 0, 64, 0x00000000u, "AB", {0x40C8DC74u, 0xFFFFFFFFu}},
    {"lumashade", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 64, 0x00000000u, "AB", {0x40673319u, 0xFF000000u}},
    {"lumashade", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 64, 0x00000000u, "AB", {0x40C80010u, 0xFF000000u}},
    {"lumashade", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 64, 0x00000000u, "AB", {0x40670008u, 0xFF000000u}},
    {"lumakey", 200, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 64, 0x00000000u, "AB", {0x7F0ADB95u, 0x00FEFFFEu}},
    {"lumakey", 200, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 0, 64, 0x00000000u, "AB", {0x4042DC96u, 0xFFFFFFFFu}},
    {"lumashade", 200, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 64, 0x00000000u, "AB", {0x40000000u, 0xFF000000u}},
    {"lumashade", 200, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "rgb", 1, 64, 0x00000000u, "AB", {0x403B0000u, 0xFF000000u}},
    {"lumashade", 200, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "luma", 1, 64, 0x00000000u, "AB", {0x40000000u, 0xFF000000u}},
    {"lumakey", 128, {0x00000000u, 0x00000000u}, {0x00000000u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x00000000u, 0x00FDFDFDu}},  // black leaves A, white blends by 254
    {"lumakey", 129, {0x00000000u, 0x00000000u}, {0x00FFFFFFu, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x00FEFEFEu, 0x00FEFEFEu}},
    {"lumakey", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "lumacut", 0, 0, 0x00000000u, "", {0x40C86432u, 0xFF00FF1Eu}},  // an unknown text fetches nothing
    {"lumakey", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "x", 0, 0, 0x00000000u, "", {0x40C86432u, 0xFF00FF1Eu}},
    {"colorkey", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0x00FFFFFFu}},
    {"colorkey", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x800ADC96u, "AB", {0x40C86432u, 0x00FFFFFFu}},
    {"colorkey", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0x00FFFFFFu}},
    {"colorkey", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x800ADC96u, "AB", {0x40C86432u, 0x00FFFFFFu}},
    {"colorkey", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0x00FFFFFFu}},
    {"colorkey", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x800ADC96u, "AB", {0x40C86432u, 0x00FFFFFFu}},
    {"colorkey", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x8009DF95u, "AB", {0x40C86432u, 0x00FFFFFFu}},  // low two bits of each channel do not count

    // Region, map, push, strobe and flash modes.
    {"map", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"map", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"stripe", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"stripe", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"fatstripe", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"fatstripe", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"1hstripe", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"1hstripe", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"1vstripe", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"1vstripe", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"hstripes", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"hstripes", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"vstripes", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"vstripes", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"movebox", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"movebox", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"mapalfa", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"mapalfa", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"mapalfarot", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"mapalfarot", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"offset", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"offset", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"strobo", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"strobo", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"map", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0xFF00FF1Eu}, map_checker},
    {"map", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, map_checker},
    {"map", 206, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0x00FFFFFFu}, map_checker},
    {"map", 50, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0x00FFFFFFu}, map_checker_rotated},
    {"map", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0xFF00FF1Eu}, map_checker_beyond},
    {"map", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x00112233u, 0x00112233u}, map_point_outline, "AAAAAB*AA*AAAAAA"},
    {"mapalfa", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x7233C180u, 0xCD31FF49u}, map_checker},
    {"mapalfa", 1, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, map_checker},
    {"mapalfa", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x7F0ADB95u, 0x00FEFFFEu}, map_checker},
    {"mapalfarot", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x5B76975Cu, 0x9B63FF75u}, map_checker},
    {"mapalfarot", 254, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x7F0ADB95u, 0x00FEFFFEu}, map_checker},
    {"stripe", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, stripes_1010, "BBBBAAAABBBBAAAA"},
    {"stripe", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "-2", 0, 0, 0x00000000u, "AB", {0x00112233u, 0x00112233u}, stripes_1010, "BBBBAAAABBBBAAAA"},
    {"stripe", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, "2", 0, 0, 0x00000000u, "AB", {0x00112233u, 0x00112233u}, stripes_01_outline, "AAAA****BBBBBBBB"},
    {"fatstripe", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, nullptr},  // four rows: no band of eight fits, A stays
    {"1hstripe", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x00112233u, 0x00112233u}, band_row_1_outline, "****BBBB****AAAA"},
    {"1vstripe", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x00112233u, 0x00112233u}, band_col_0_outline, "B*AAB*AAB*AAB*AA"},
    {"hstripes", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, bands_at_0, "BBBBAAAAAAAAAAAA"},
    {"vstripes", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, bands_at_1, "ABAAABAAABAAABAA"},
    {"movebox", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x00112233u, 0x00112233u}, mouse_top_right_outline, "A*BBA*BBA***AAAA"},
    {"shift1", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"shift1", 64, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, nullptr, "AAAAAAAABBBBBBBB"},
    {"shift1", 127, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"shift1", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"shift1", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"shift2", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"shift2", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0xFF00FF1Eu}, nullptr, "BBBBBBBBAAAAAAAA"},
    {"shift2", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"offset", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "AB", {0x40C86432u, 0x40C86432u}, nullptr},
    {"offset", 127, {0x40C86432u, 0xFF00FF1Eu}, {0x00000303u, 0x00000000u}, nullptr, 0, 0, 0x00000000u, "AB", {0xFF00FF1Eu, 0xFF00FF1Eu}, nullptr, "*******A*******A"},
    {"strobo", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, strobe_b},
    {"strobo", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, strobe_a},
    {"flash", 0, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, nullptr},
    {"flash", 255, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, nullptr},
    {"flash", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "B", {0x800ADC96u, 0x00FFFFFFu}, flash_next_b},
    {"flash", 7, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, flash_next_a},
    {"flash", 128, {0x40C86432u, 0xFF00FF1Eu}, {0x800ADC96u, 0x00FFFFFFu}, nullptr, 0, 0, 0x00000000u, "A", {0x40C86432u, 0xFF00FF1Eu}, flash_next_a},

};

// Plays one row: reset, select the mode, apply the settings, fill the inputs, render, then compare
// the fetches and the pixels. It returns void so that the ASSERT macros work in it; a failed one
// ends this row, and the table goes on with the next.
void run_case(const mode_case& c) {
  // Drops the mixer settings of the row before, such as its outline, map choice and rotation. It
  // must come before everything that sets them for this row.
  mix_reset();
  fader_set_mode(c.mode);
  // A name the mixer did not accept would leave another mode and its param text selected, and the
  // comparisons below would then mean nothing.
  ASSERT_STREQ(mix_state.fader_state[0].name, c.mode);
  mix_state.fader_mix = c.mix;
  mix_state.fader_key_level = c.key_level;
  std::memset(xfade_colorkey_set, 0, sizeof xfade_colorkey_set);
  // The set is indexed by colour class, not by colour. The class ignores the low two bits of a
  // channel, so 0x8009DF95 and 0x800ADC96 share one: red 09 and 0A, green DF and DC, blue 95 and
  // 96 differ in those bits alone.
  if (c.keyed) xfade_colorkey_set[xfade_colour_class(c.keyed)] = 1;
  // Nothing between here and the render draws a random number, so the seed a setup has chosen is
  // still at its first draw when the mode starts. A call to eng_rand added in between would break
  // the stripe, band and strobe rows.
  if (c.setup) c.setup();
  // Both frames are filled anew for each row, since the last render left its result in the current
  // frame.
  fill(frame_target, c.a);
  fill(frame_b, c.b);
  fetch_log.clear();
  fetch_position = c.position;
  xfade_fetch_a = get_a;
  xfade_fetch_b = get_b;
  // Read after the mode is selected, because the selection is what leaves the default text there.
  const char* param = c.param ? c.param : mix_state.fader_state[0].param;
  // A return of 1 is expected even from the rows whose param text the mode does not know. Those
  // rows show the refusal through an empty fetch log and an unchanged A.
  ASSERT_EQ(xfade_render(1, c.mode, param, c.position), 1);
  EXPECT_EQ(fetch_log, c.fetches);
  // The inputs are built again in separate buffers, as the render has written over the current
  // frame and, at 255, get_b may have replaced it with B.
  std::vector<uint32_t> want(W * H), in_a(W * H), in_b(W * H);
  fill(want.data(), c.expect);
  fill(in_a.data(), c.a);
  fill(in_b.data(), c.b);
  // Without a pattern the loop does not start and the checker stands. With one, 'A' and 'B' take
  // that input's colour at the same pixel, so the pattern says where a pixel comes from and the
  // checkers still give its value.
  for (int i = 0; c.pattern && i < W * H; ++i)
    want[i] = c.pattern[i] == 'A' ? in_a[i] : c.pattern[i] == 'B' ? in_b[i] : want[i];
  // EXPECT_EQ carries on after a mismatch, so a failing row lists all its wrong pixels, which
  // shows the shape of the error.
  for (int i = 0; i < W * H; ++i)
    EXPECT_EQ(frame_target[i], want[i]) << "pixel " << i % W << "," << i / W;
}

TEST_F(XfadeModes, CaseTable) {
  for (const mode_case& c : cases) {
    // Names the row in the failure text, which otherwise would point at the shared checks in
    // run_case. Mode and position are not enough, because several rows differ only in param or
    // mix. The setup, key level and keyed colour are not in the text.
    SCOPED_TRACE(std::string(c.mode) + " at " + std::to_string(c.position) + " param " +
                 (c.param ? c.param : "(select)") + " mix " + std::to_string(c.mix));
    run_case(c);
  }
}

TEST_F(XfadeModes, EveryModeHasRowsAtBothEndsAndTheMiddle) {
  // Walks the program's own mode list up to the entry without a proc, so a mode added there fails
  // this test until the table has rows for it at 0, 128 and 255.
  for (int i = 0; xfade_modes[i].proc; ++i) {
    std::set<int32_t> positions;
    for (const mode_case& c : cases)
      if (std::strcmp(c.mode, xfade_modes[i].name) == 0) positions.insert(c.position);
    // These three positions are the required minimum. The check looks at positions alone: a mode
    // with several params passes even if just one of them has all three.
    EXPECT_TRUE(positions.count(0) && positions.count(128) && positions.count(255))
        << xfade_modes[i].name;
  }
}

// Pictures for the outline cases: '.' black, '#' white, 'r' pure red, else given per case.
struct outline_case {
  // The cases carry their own param text, which goes straight to the render; the text the mode
  // selection leaves is not used here.
  const char* mode;
  int32_t position;
  int32_t mix;
  const char* param;
  // Rows are parted by '|', which the loops skip by index. Both pictures must therefore have
  // exactly five characters per row.
  const char* b;       // 5 x 5 picture of input B
  const char* expect;  // 'a' input A, 'o' outline word, 'b' input B, 'r' A with red from the rim
};

// On a 5 x 5 frame the centre pixel has four neighbours that all lie off the border, so a full rim
// can be seen. The fixture's 4 x 4 frame has no such pixel.
TEST_F(XfadeModes, OutlinesAreOnePixelAroundWhatBGives) {
  screen_width = 5;
  screen_height = 5;
  // SetUp allocated for a 4 x 4 screen and the loops below write 25 pixels, so the frames are
  // allocated again for the new size and the pointers taken from that allocation. TearDown puts
  // the original screen size back.
  frame_alloc_all();
  frame_target = frame_pool.frame_main;
  frame_b = frame_pool.frame_aux_b;
  constexpr uint32_t kA = 0x20406080u, kOut = 0x00112233u;
  // The rim is worked out over one run of pixels, 5 to 19. In the second case the white pixel 14
  // at the end of row 2 colours 9 above it, 13 to its left and 15, its right neighbour across the
  // wrap. Pixel 19 below it is the last of the run and stays A, as does 5, the first, below the
  // white pixel 0. Capital 'O' counts as 'o' and merely marks the centre.
  const outline_case cases5[] = {
      // One white pixel in black, bright cut at 1: its four neighbours get the rim.
      {"lumacut", 1, 0, "luma",
       ".....|.....|..#..|.....|.....", "aaaaa|aaoaa|aobOa|aaoaa|aaaaa"},
      // The rim skips the first and last rows and the run's first and last pixel; a pixel at
      // a row end takes its side neighbour across the wrap.
      {"lumacut", 1, 0, "luma",
       "#....|.....|....#|.....|....#", "baaaa|aaaao|aaaob|oaaaa|aaaab"},
      // Dark cut at 1: only sums 0..2 count.
      {"lumacutinv", 1, 0, "luma",
       "#####|#####|##.##|#####|#####", "aaaaa|aaoaa|aobOa|aaoaa|aaaaa"},
      // Channel pass: only the red bytes pass, so the rim takes only the outline's r.
      {"lumacut", 128, 1, "rgb",
       ".....|.....|..r..|.....|.....", "aaaaa|aaRaa|aRcRa|aaRaa|aaaaa"},
      // Colour key holding black: the rim sits on keyed pixels next to the white one.
      {"colorkey", 0, 0, "",
       ".....|.....|..#..|.....|.....", "aaaaa|aaoaa|aobOa|aaoaa|aaaaa"},
  };
  for (const auto& c : cases5) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.b);
    // Same order as in run_case: reset first, then the mode, then the settings, so nothing set
    // here is undone and nothing from the case before remains.
    mix_reset();
    fader_set_mode(c.mode);
    mix_state.fader_outline = 1;
    mix_state.fader_mix = c.mix;
    mix_state.fader_outline_colour = {0x11, 0x22, 0x33};
    std::memset(xfade_colorkey_set, 0, sizeof xfade_colorkey_set);
    // Keys the class of black, which the colour-key case relies on: its black pixels show A and
    // the white one, being outside the class, shows B.
    xfade_colorkey_set[xfade_colour_class(0)] = 1;
    for (int i = 0; i < 25; ++i) {
      // i / 5 is the number of separators passed so far. Pixel 7 is row 1, column 2, and 7 + 1 = 8
      // is its character, as row 1 starts at character 6.
      const char pb = c.b[i + i / 5];
      frame_target[i] = kA;
      frame_b[i] = pb == '#' ? 0xFFFFFFFFu : pb == 'r' ? 0x00FF0000u : 0x00000000u;
    }
    // The positions are all below 255, so get_b hands out frame_b itself and A stays intact in the
    // current frame. The fetch log is not checked in this test.
    fetch_position = c.position;
    xfade_fetch_a = get_a;
    xfade_fetch_b = get_b;
    // Here a failure ends the whole test, so the remaining outline cases do not run; in run_case
    // it would end one row.
    ASSERT_EQ(xfade_render(1, c.mode, c.param, c.position), 1);
    for (int i = 0; i < 25; ++i) {
      const char e = c.expect[i + i / 5];
      uint32_t want = kA;
      if (e == 'o' || e == 'O') want = kOut;
      // Read from the frame after the render, so this comparison also needs the mode to leave B's
      // frame as it was filled.
      if (e == 'b') want = frame_b[i];
      // A rim pixel under the channel pass changes its red byte alone: 0x20406080 becomes
      // 0x20116080, with A's other three bytes kept.
      if (e == 'R') want = (kA & 0xFF00FFFFu) | 0x00110000u;  // r of the outline colour
      // At the red pixel itself the red byte passes the cut and comes from B, while green and blue
      // do not: 0x20406080 becomes 0x20FF6080.
      if (e == 'c') want = (kA & 0xFF00FFFFu) | 0x00FF0000u;  // red byte taken from B
      EXPECT_EQ(frame_target[i], want) << "pixel " << i % 5 << "," << i / 5;
    }
  }
}

}  // namespace
