// The shifter's clears, fade, scroll (weakened by smooth), maps, fire, keys, knobs and lines, and
// lumatron's luma layers, ticks and their wraps, keys and lines, each driven through its
// procedure on a small screen.
#include <random>

#include "gfx/coltab.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/pictures/shifter.h"
#include "sources/pictures/shifter_kernels.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

class Feedback : public Pictures {
 protected:
  void SetUp() override {
    Pictures::SetUp();
    lumatron_pool_release();
  }
  void TearDown() override {
    source_ctx c{};
    shifter_proc(SRC_MSG_SHUTDOWN, &c);
    lumatron_pool_release();
    Pictures::TearDown();
  }
  void numbered() {
    for (size_t i = 0; i < 64 * 48; ++i) frame[i] = pictest::pixel_of(int64_t(i)) | 0x5A000000u;
  }
  std::vector<uint32_t> shown(const Row& r) const {
    (void)r;
    return std::vector<uint32_t>(frame.begin(), frame.begin() + 64 * 48);
  }
  // The shifter may exchange the frame with the row's work frame: the picture is wherever the
  // row's pointer now names.
  uint32_t* shifter_render(Row& s, uint32_t*& f) {
    pe_work_frame(0) = f == frame.data() ? work[0].data() : frame.data();
    source_ctx ctx{};
    ctx.params = s.params.data();
    ctx.frame = &f;
    shifter_proc(SRC_MSG_RENDER, &ctx);
    return f;
  }
  void ctrl_key(Row& s, uint8_t k) {
    input_record in{};
    in.kind = 2;
    in.key = k;
    in.ctrl = 1;
    in.left_ctrl = 1;
    s.send(SRC_MSG_INPUT, nullptr, &in);
  }
};

TEST_F(Feedback, ShifterResetKeepsThePictureAndSavesItsLines) {
  Row s(shifter_proc, "shifter", &frame);
  s.reset();
  EXPECT_EQ(s.save(), (std::vector<std::string>{"pos_x,0.000000", "pos_y,0.000000", "shift_x,0", "shift_y,0",
                                                "step_x,0.000000", "step_y,0.000000", "pulse_x,0", "pulse_y,0",
                                                "fade_speed,127", "fade_satur,0", "wrap"}));
  numbered();
  const auto before = shown(s);
  uint32_t* f = frame.data();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(shifter_render(s, f), frame.data());
  EXPECT_EQ(shown(s), before);
  // Loaded values: flags set whatever the value, the clear period held to the byte countdown.
  for (const char* l : {"clear_count,300", "fire,0", "twirl_hold", "pulse_x,-7", "step_x,0.25", "bogus,1"}) s.load(l);
  const auto& p = s.as<shifter_params>();
  EXPECT_EQ(p.clear_count, 255);
  EXPECT_EQ(p.fire, 1);
  EXPECT_EQ(p.twirl_hold, 1);
  EXPECT_EQ(p.pulse_x, -7);
  EXPECT_FLOAT_EQ(p.step_x, 0.25f);
  s.load("clear_count,-4");
  EXPECT_EQ(s.as<shifter_params>().clear_count, 0);
}

TEST_F(Feedback, ShifterClearsOnTheSixthRenderAfterKeyFiveThenEveryFifth) {
  Row s(shifter_proc, "shifter", &frame);
  s.reset();
  s.key('5');
  std::vector<int> cleared;
  for (int n = 1; n <= 16; ++n) {
    std::fill(frame.begin(), frame.end(), 0x00102030u);
    s.render();
    if (frame[0] == 0 && frame[64 * 48 - 1] == 0) cleared.push_back(n);
  }
  EXPECT_EQ(cleared, (std::vector<int>{6, 11, 16}));
  s.key('0');
  std::fill(frame.begin(), frame.end(), 0x00102030u);
  for (int n = 0; n < 7; ++n) s.render();
  EXPECT_EQ(frame[0], 0x00102030u);
  s.key('I');  // once, at the next render
  s.render();
  EXPECT_EQ(frame[5], 0u);
}

TEST_F(Feedback, ShifterFadeRowsControlAndKnobs) {
  Row s(shifter_proc, "shifter", &frame);
  s.reset();
  ctrl_key(s, '3');  // left Ctrl: the saturation digit, 127 + 3
  EXPECT_EQ(s.as<shifter_params>().fade_satur, 3);
  numbered();
  const auto before = shown(s);
  s.render();
  for (size_t i = 0; i < before.size(); ++i) {
    const uint32_t c = before[i];
    const uint32_t want = (c & 0xFF000000u) | uint32_t{coltab[130 * 256 + ((c >> 16) & 255)]} << 16 |
                          uint32_t{coltab[130 * 256 + ((c >> 8) & 255)]} << 8 | coltab[130 * 256 + (c & 255)];
    ASSERT_EQ(frame[i], want) << i;
  }
  // Past the table's last row the level holds at 383.
  s.load("fade_speed,100000");
  numbered();
  s.render();
  EXPECT_EQ(frame[1] & 0xFF, coltab[383 * 256 + (pictest::pixel_of(1) & 0xFF)]);
  ctrl_key(s, 'Z');
  ctrl_key(s, 'X');
  ctrl_key(s, 'C');
  EXPECT_EQ(s.as<shifter_params>().twirl, 1);
  EXPECT_EQ(s.as<shifter_params>().shift, 1);
  EXPECT_EQ(s.as<shifter_params>().fire, 1);
  // Right Ctrl alone does nothing.
  input_record right{};
  right.kind = 2;
  right.key = 'W';
  right.ctrl = right.right_ctrl = 1;
  s.send(SRC_MSG_INPUT, nullptr, &right);
  EXPECT_EQ(s.as<shifter_params>().shift_x, 0);
  // Knobs 1..3 of the row, four steps each with left Ctrl; the fade stops at 127.
  s.load("fade_speed,120");
  input_record knob{};
  knob.kind = 4;
  knob.left_ctrl = 1;
  knob.knob_changed[0][2] = 1;
  knob.knob_delta[0][2] = 10;
  knob.knob_changed[0][0] = 1;
  knob.knob_delta[0][0] = 2;
  knob.knob_changed[0][1] = 1;
  knob.knob_delta[0][1] = -1;
  s.send(SRC_MSG_INPUT, nullptr, &knob);
  EXPECT_EQ(s.as<shifter_params>().fade_speed, 127);
  EXPECT_FLOAT_EQ(s.as<shifter_params>().step_x, 8.0f);
  EXPECT_FLOAT_EQ(s.as<shifter_params>().step_y, 4.0f);
  struct key_case {
    uint8_t key;
    int32_t shift_x, shift_y, pulse_x, pulse_y;
  } keys[] = {{'W', 1, 0, 0, 0}, {'Q', 0, 0, 0, 0}, {'Z', 0, 1, 0, 0}, {'A', 0, 0, 0, 0},
              {'T', 0, 0, -1, -1}, {'U', 0, 0, 1, -1}, {'G', 0, 0, -1, 0}, {'M', 0, 0, 1, 1}};
  for (const key_case& k : keys) {
    s.key(k.key);
    const auto& p = s.as<shifter_params>();
    EXPECT_EQ(p.shift_x, k.shift_x) << k.key;
    EXPECT_EQ(p.shift_y, k.shift_y) << k.key;
    EXPECT_EQ(p.pulse_x, k.pulse_x) << k.key;
    EXPECT_EQ(p.pulse_y, k.pulse_y) << k.key;
  }
}

// The scroll of a frame: k = (64 - smooth) x 0.015625, sx = int(pos_x + shift_x k) and sy =
// int(pos_y - shift_y k), each taken into the frame by a true modulo; output pixel (x, y) is
// input pixel ((x - sx) mod 64, (y + sy) mod 48).
TEST_F(Feedback, ShifterScrollWeakensTheShiftBySmooth) {
  struct scroll_case {
    const char* pos_x;
    const char* pos_y;
    const char* shift_x;
    const char* shift_y;
    int32_t smooth;
    int sx, sy;
  };
  const scroll_case cases[] = {
      {"pos_x,0.5", "pos_y,0", "shift_x,40", "shift_y,0", 0, 40, 0},          // k 1: 40.5
      {"pos_x,10.25", "pos_y,2", "shift_x,-7", "shift_y,9", 16, 5, 44},      // k 0.75: 10.25 - 5.25; 2 - 6.75 = -4.75
      {"pos_x,0.75", "pos_y,0", "shift_x,64", "shift_y,-64", 48, 16, 16},    // k 0.25: 16.75; 16
      {"pos_x,3.6", "pos_y,40.5", "shift_x,-20", "shift_y,-30", 24, 56, 11}};  // k 0.625: -8.9; 59.25
  Row s(shifter_proc, "shifter", &frame);
  s.reset();
  for (const scroll_case& c : cases) {
    for (const char* l : {c.pos_x, c.pos_y, c.shift_x, c.shift_y}) s.load(l);
    s.as<shifter_params>().smooth = c.smooth;
    numbered();
    const auto before = shown(s);
    uint32_t* f = frame.data();
    const uint32_t* out = shifter_render(s, f);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(out[y * 64 + x], before[size_t(((y + c.sy) % 48) * 64 + (x - c.sx + 64) % 64)])
            << x << "," << y << " smooth " << c.smooth;
  }
}

TEST_F(Feedback, ShifterScrollWrapsAndTicksStep) {
  Row s(shifter_proc, "shifter", &frame);
  s.reset();
  s.load("pos_x,-1");
  numbered();
  const auto before = shown(s);
  uint32_t* f = frame.data();
  uint32_t* out = shifter_render(s, f);
  EXPECT_FLOAT_EQ(s.as<shifter_params>().pos_x, 62.0f);  // W - 2
  ASSERT_NE(out, frame.data());
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(out[y * 64 + x], before[size_t(y * 64 + (x - 62 + 64) % 64)]);
  // Up by pos_y, and the shift offset weakened by smooth.
  s.load("pos_x,0");
  s.load("shift_y,-3");  // shift_y downward: -3 scrolls 3 rows up
  std::copy(before.begin(), before.end(), f);
  out = shifter_render(s, f);
  for (int y = 0; y < 48; ++y) ASSERT_EQ(out[y * 64], before[size_t(((y + 3) % 48) * 64)]) << y;
  s.load("shift_y,0");
  s.load("step_x,0.25");
  for (int i = 0; i < 4; ++i) s.send(SRC_MSG_TICK, nullptr, nullptr, 40);
  EXPECT_FLOAT_EQ(s.as<shifter_params>().pos_x, 1.0f);
  // A loaded scroll that is no number stands still.
  s.load("pos_x,nan");
  s.load("pos_y,1e30");
  std::copy(before.begin(), before.end(), f);
  out = shifter_render(s, f);
  EXPECT_EQ(std::vector<uint32_t>(out, out + 64 * 48), before);
  // The right-button drag: anchor, then an eighth of the way per event.
  input_record m{};
  m.kind = 3;
  m.right = 1;
  m.mouse_x = 10;
  m.mouse_y = 10;
  s.send(SRC_MSG_INPUT, nullptr, &m);
  m.mouse_x = 27;
  m.mouse_y = -6;
  s.send(SRC_MSG_INPUT, nullptr, &m);
  EXPECT_FLOAT_EQ(s.as<shifter_params>().pos_x, 2.0f);
  EXPECT_FLOAT_EQ(s.as<shifter_params>().pos_y, 2.0f);
  m.right = 0;
  s.send(SRC_MSG_INPUT, nullptr, &m);
}

TEST_F(Feedback, ShifterMapsTwirlShiftAndTheirAbsence) {
  Row s(shifter_proc, "shifter", &frame);
  // No map files: twirl and shift stay off, each said once.
  int mark = log_count();
  s.send(SRC_MSG_INIT);
  EXPECT_TRUE(testsup::log_has_since(mark, "Shifter: shifter/twirl_x.tga is no 8-bit map of the screen size, twirl off"));
  EXPECT_TRUE(testsup::log_has_since(mark, "Shifter: shifter/shift.tga is no 8-bit map of the screen size, shift off"));
  EXPECT_EQ(shifter_twirl_table(), nullptr);
  s.reset();
  s.load("twirl");
  s.load("shift");
  numbered();
  const auto before = shown(s);
  uint32_t* f = frame.data();
  EXPECT_EQ(shifter_render(s, f), frame.data());
  EXPECT_EQ(shown(s), before);
  // A 32-bit shift map is refused too; 8-bit twirl maps move 3 columns right and one row down.
  testsup::write_file("dat/shifter/twirl_x.tga", pictest::tga8(64, 48, std::vector<uint8_t>(64 * 48, 0xFF)));
  testsup::write_file("dat/shifter/twirl_y.tga", pictest::tga8(64, 48, std::vector<uint8_t>(64 * 48, 0x20)));
  testsup::write_file("dat/shifter/shift.tga", pictest::tga32(64, 48, pictest::numbered(64, 48)));
  mark = log_count();
  s.send(SRC_MSG_INIT);
  EXPECT_TRUE(testsup::log_has_since(mark, "Shifter: shifter/shift.tga is no 8-bit map of the screen size, shift off"));
  ASSERT_NE(shifter_twirl_table(), nullptr);
  EXPECT_EQ(shifter_shift_map(), nullptr);
  f = frame.data();
  uint32_t* out = shifter_render(s, f);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(out[y * 64 + x], before[size_t(std::min(y + 1, 47) * 64 + std::min(x + 3, 63))]) << x << "," << y;
  // Shift map bytes of 5: each pixel from five to its left, the first five take pixel 0.
  testsup::write_file("dat/shifter/shift.tga", pictest::tga8(64, 48, std::vector<uint8_t>(64 * 48, 5)));
  s.send(SRC_MSG_INIT);
  ASSERT_NE(shifter_shift_map(), nullptr);
  s.as<shifter_params>().twirl = 0;
  f = frame.data();
  std::copy(before.begin(), before.end(), f);
  out = shifter_render(s, f);
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(out[i], before[size_t(i < 5 ? 0 : i - 5)]) << i;
  // A screen of another size than the maps leaves them out.
  screen(32, 24);
  f = frame.data();
  EXPECT_EQ(shifter_render(s, f), frame.data());
}

TEST_F(Feedback, ShifterFadeLanesMatchTheReference) {
  std::mt19937 rng(11);
  std::vector<uint8_t> row(256);
  for (uint8_t& b : row) b = static_cast<uint8_t>(rng());
  for (size_t n : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(100), size_t(1366)}) {
    std::vector<uint32_t> a(n);
    for (uint32_t& v : a) v = rng();
    std::vector<uint32_t> b = a, c = a;
    shifter_fade(a.data(), n, row.data());
    shifter_fade_ref(b.data(), n, row.data());
    ASSERT_EQ(a, b) << n;
    for (size_t i = 0; i < n; ++i)
      ASSERT_EQ(b[i], (c[i] & 0xFF000000u) | uint32_t{row[(c[i] >> 16) & 255]} << 16 |
                          uint32_t{row[(c[i] >> 8) & 255]} << 8 | row[c[i] & 255]);
  }
}

TEST_F(Feedback, ShifterFireMatchesItsReferenceAndBurnsUpward) {
  std::mt19937 rng(7);
  for (int w : {1, 2, 3, 5, 17, 64}) {
    for (int h : {1, 3, 4, 9}) {
      std::vector<uint32_t> a(size_t(w) * h);
      for (uint32_t& v : a) v = rng();
      std::vector<uint32_t> b = a;
      shifter_fire(a.data(), w, h);
      shifter_fire_ref(b.data(), w, h);
      ASSERT_EQ(a, b) << w << "x" << h;
    }
  }
  // One bright pixel at (2, 4) of a 5 x 6 frame: a quarter reaches (2, 1), (1, 2) and (3, 2).
  std::vector<uint32_t> f(30, 0xAB000000u);
  f[4 * 5 + 2] = 0xAB808080u;
  shifter_fire(f.data(), 5, 6);
  EXPECT_EQ(f[1 * 5 + 2], 0xAB202020u);
  EXPECT_EQ(f[2 * 5 + 1], 0xAB202020u);
  EXPECT_EQ(f[2 * 5 + 3], 0xAB202020u);
  EXPECT_EQ(f[3 * 5 + 2], 0xAB000000u);  // the bottom three rows stay
  EXPECT_EQ(f[0 * 5 + 2], 0xAB000000u);  // row 0 read rows 1..3 before they burnt
}

// Lumatron.
struct luma_head {
  int32_t pic1, pic2, x1, y1, x2, y2, spare[2], dx1, dy1, lo1, hi1, dx2, dy2, lo2, hi2;
};

class Luma : public Feedback {
 protected:
  image a{}, b{};
  std::vector<uint32_t> layer;
  uint32_t* old_layer[4];
  void SetUp() override {
    Feedback::SetUp();
    img_alloc32(&a, 64, 48);
    img_alloc32(&b, 64, 48);
    auto* pa = reinterpret_cast<uint32_t*>(a.pixels);
    auto* pb = reinterpret_cast<uint32_t*>(b.pixels);
    // Picture a: grey levels 0..255 along the rows (luma of a grey g is g - 1 or g).
    for (int i = 0; i < 64 * 48; ++i) {
      const uint32_t g = uint32_t(i % 256);
      pa[i] = 0x11000000u | g << 16 | g << 8 | g;
      pb[i] = 0x22000000u | uint32_t(i * 2654435761u & 0xFFFFFF);
    }
    imgcache_add(&a, "luma/a", "other");
    imgcache_add(&b, "luma/b", "other");
    layer.assign(64 * 49, 0);
    for (int r = 0; r < 4; ++r) {
      old_layer[r] = pe_work_frame2(r);
      pe_work_frame2(r) = layer.data();
    }
  }
  void TearDown() override {
    for (int r = 0; r < 4; ++r) pe_work_frame2(r) = old_layer[r];
    Feedback::TearDown();
    img_free(&a);
    img_free(&b);
  }
  uint8_t luma(uint32_t c) const {
    return uint8_t(((28 * (c & 255) + 151 * ((c >> 8) & 255)) >> 8) + ((76 * ((c >> 16) & 255)) >> 8));
  }
};

TEST_F(Luma, LayersKeyByTheFirstPicturesLuma) {
  Row l(lumatron_proc, "lumatron", &frame);
  l.send(SRC_MSG_POOL_READY);
  l.reset();
  EXPECT_EQ(l.save(), (std::vector<std::string>{"pic1,luma/a", "pic2,luma/a", "keep_bg,1", "overlay,0",
                                                "col_r,255", "col_g,255", "col_b,255"}));
  const auto* pa = reinterpret_cast<const uint32_t*>(a.pixels);
  const auto* pb = reinterpret_cast<const uint32_t*>(b.pixels);
  // After reset only luma-0 pixels show (greys 0 and 1), over a cleared frame.
  std::fill(frame.begin(), frame.end(), 0x55555555u);
  l.render();
  for (int i = 0; i < 64 * 48; ++i)
    ASSERT_EQ(frame[size_t(i)] & 0xFFFFFF, luma(pa[i]) == 0 ? pa[i] & 0xFFFFFF : 0u) << i;
  EXPECT_EQ(frame[1] & 0xFFFFFF, 0x010101u);
  // Layer 1 from picture 1 in 100..150; layer 2 from picture 2 where picture 1's luma is 200..220.
  l.load("pic2,luma/b");
  auto& h = l.as<luma_head>();
  h.lo1 = 100;
  h.hi1 = 150;
  h.lo2 = 200;
  h.hi2 = 220;
  l.render();
  for (int i = 0; i < 64 * 48; ++i) {
    const uint8_t y = luma(pa[i]);
    const uint32_t want = y >= 200 && y <= 220 ? pb[i] : y >= 100 && y <= 150 ? pa[i] : 0;
    ASSERT_EQ(frame[size_t(i)] & 0xFFFFFF, want & 0xFFFFFF) << i << " luma " << int(y);
  }
  // The kept frame holds the output; with a picture missing the row shows it again.
  EXPECT_EQ(std::vector<uint32_t>(keep[0].begin(), keep[0].begin() + 64 * 48),
            std::vector<uint32_t>(frame.begin(), frame.begin() + 64 * 48));
  const std::vector<uint32_t> last(frame.begin(), frame.begin() + 64 * 48);
  l.load("pic1,9");  // clamped to the last picture
  EXPECT_EQ(l.as<luma_head>().pic1, 1);
  h.pic1 = 7;  // past the list: nothing resolves
  std::fill(frame.begin(), frame.end(), 3u);
  l.render();
  EXPECT_EQ(std::vector<uint32_t>(frame.begin(), frame.begin() + 64 * 48), last);
  // lo above hi: no layer 1; layer 2 at x 63 shows only its first column.
  h.pic1 = 0;
  h.lo1 = 200;
  h.hi1 = 100;
  h.lo2 = 0;
  h.hi2 = 255;
  h.x2 = 63;
  l.render();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(frame[size_t(y * 64 + x)] & 0xFFFFFF, x == 63 ? pb[y * 64] & 0xFFFFFF : 0u) << x << "," << y;
}

// A tick moves each coordinate by the time step x its speed and wraps it once into the 64 x 48
// screen: x by the width, y by the height.
TEST_F(Luma, TickWrapsXByTheWidthAndYByTheHeight) {
  struct tick_case {
    int32_t dt, dx1, dy1, dx2, dy2;
    int32_t want[4];  // x1, y1, x2, y2
  };
  const tick_case cases[] = {
      {30, 0, 2, -2, 1, {0, 12, 4, 30}},    // y1 60 - 48; x2 -60 + 64
      {7, 8, -1, -2, 1, {56, 5, 54, 37}},   // x2 4 - 14 + 64
      {2, 16, 0, 0, 5, {24, 5, 54, 47}},    // x1 88 - 64; y2 47 stays
      {1, 0, 0, 0, 1, {24, 5, 54, 0}},      // y2 48 - 48
  };
  Row l(lumatron_proc, "lumatron", &frame);
  l.send(SRC_MSG_POOL_READY);
  l.reset();
  auto& h = l.as<luma_head>();
  for (const tick_case& c : cases) {
    h.dx1 = c.dx1, h.dy1 = c.dy1, h.dx2 = c.dx2, h.dy2 = c.dy2;
    l.send(SRC_MSG_TICK, nullptr, nullptr, c.dt);
    EXPECT_EQ(h.x1, c.want[0]) << "step " << c.dt;
    EXPECT_EQ(h.y1, c.want[1]) << "step " << c.dt;
    EXPECT_EQ(h.x2, c.want[2]) << "step " << c.dt;
    EXPECT_EQ(h.y2, c.want[3]) << "step " << c.dt;
  }
  // The whole byte of the step counts: 200 x 3 on a 1280 x 720 screen.
  screen(1280, 720);
  h.x2 = h.y2 = 0;
  h.dx1 = h.dy1 = 0;
  h.dx2 = 3;
  h.dy2 = -3;
  l.send(SRC_MSG_TICK, nullptr, nullptr, 200);
  EXPECT_EQ(h.x2, 600);
  EXPECT_EQ(h.y2, 120);  // -600 + 720
}

TEST_F(Luma, TicksKeysAndLines) {
  Row l(lumatron_proc, "lumatron", &frame);
  l.send(SRC_MSG_POOL_READY);
  l.reset();
  auto& h = l.as<luma_head>();
  screen_width = 1280;
  screen_height = 720;
  h.dx1 = -32;
  h.dy2 = 5;
  l.send(SRC_MSG_TICK, nullptr, nullptr, 20);
  EXPECT_EQ(h.x1, 640);  // -640, wrapped once
  EXPECT_EQ(h.y2, 100);
  l.send(SRC_MSG_TICK, nullptr, nullptr, 20 + 256);  // the step is a byte
  EXPECT_EQ(h.x1, 0);
  screen_width = 64;
  screen_height = 48;
  l.send(SRC_MSG_TICK, nullptr, nullptr, 255);  // 8160 pixels: brought inside the screen
  EXPECT_GE(h.x1, 0);
  EXPECT_LT(h.x1, 64);
  h.pic1 = 1;
  l.key('X');
  EXPECT_EQ(h.pic1, -4);
  EXPECT_EQ(h.pic2, -4);
  l.key('A');
  EXPECT_EQ(h.pic2, 1);
  const int mark = log_count();
  l.load("pic1,nosuch");
  EXPECT_TRUE(testsup::log_has_since(mark, "lumatron: image nosuch not found"));
  EXPECT_EQ(h.pic1, -4);
  for (const char* line : {"keep_bg,9", "overlay,-1", "col_r,300", "col_g,-5", "col_b,17"}) l.load(line);
  EXPECT_EQ(l.save(), (std::vector<std::string>{"pic1,-4", "pic2,luma/b", "keep_bg,1", "overlay,0", "col_r,255",
                                                "col_g,0", "col_b,17"}));
}
}  // namespace
