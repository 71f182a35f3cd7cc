// The spectrum overlays fft_osci, fft_hex and fft_lines: parsers, repeatable drawing from a
// known spectrum, the worked-out frames of one loud bin, and never a pixel outside the frame,
// whatever the level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gui/gui_font.h"
#include "mixer/overlays/overlay_gen.h"
#include "tests/pixels_fnv.h"

namespace {

constexpr uint32_t kGuard = 0xA5A5A5A5u;
constexpr uint32_t kFill = 0x00203040u;

// A frame of w x h pixels between two guard bands of a whole frame each, set as the screen.
struct guarded {
  int32_t keep_w = screen_width, keep_h = screen_height;
  int32_t w, h;
  std::vector<uint32_t> mem;
  float keep_spec[sound_spectrum_size];
  guarded(int32_t w_, int32_t h_) : w(w_), h(h_), mem(static_cast<size_t>(w_) * h_ * 3, kGuard) {
    screen_width = w;
    screen_height = h;
    std::memcpy(keep_spec, sound_spectrum, sizeof keep_spec);
    clear();
  }
  ~guarded() {
    screen_width = keep_w;
    screen_height = keep_h;
    std::memcpy(sound_spectrum, keep_spec, sizeof keep_spec);
  }
  size_t n() const { return static_cast<size_t>(w) * h; }
  uint32_t* frame() { return mem.data() + n(); }
  void clear() {
    for (size_t i = 0; i < n(); ++i) frame()[i] = kFill;
  }
  bool guards_intact() const {
    for (size_t i = 0; i < n(); ++i)
      if (mem[i] != kGuard || mem[2 * n() + i] != kGuard) return false;
    return true;
  }
  size_t changed() {
    size_t c = 0;
    for (size_t i = 0; i < n(); ++i) c += frame()[i] != kFill;
    return c;
  }
  std::vector<uint32_t> snapshot() { return {frame(), frame() + n()}; }
};

// A known spectrum: a falling slope with a few peaks, 1,024 values.
void known_spectrum() {
  for (int i = 0; i < sound_spectrum_size; ++i)
    sound_spectrum[i] = 0.002f + 0.05f / static_cast<float>(1 + i) + (i % 37 == 3 ? 0.03f : 0.0f);
}

TEST(OverlaySpectrum, ParsersTable) {
  // append: gcc 12 takes `string + text` here for a write past the string
  const std::string long_field = std::string(40, '9').append("-2");
  struct row {
    overlay_parse_proc parse;
    const char* text;
    int32_t want;
  } rows[] = {
      {overlay_gen_fft_xy_parse, "320-200", 320 + 200 * 1024},
      {overlay_gen_fft_xy_parse, " 320 - 200 ", 320 + 200 * 1024},
      {overlay_gen_fft_xy_parse, "1-0", 1},
      {overlay_gen_fft_xy_parse, "17", 17},
      {overlay_gen_fft_xy_parse, "", 0},
      {overlay_gen_fft_xy_parse, "1023-1023", 1023 + 1023 * 1024},
      {overlay_gen_fft_xy_parse, "1024-99999", (99999 & 1023) << 10},  // flag bits stay clear
      {overlay_gen_fft_osci_parse, "640-360", 640 + 360 * 1024},
      {overlay_gen_fft_osci_parse, "0-0-line", OVERLAY_OSCI_LINES},
      {overlay_gen_fft_osci_parse, "640-360-circ-line", (640 + 360 * 1024) | OVERLAY_OSCI_LINES |
                                                            OVERLAY_OSCI_RINGS},
      {overlay_gen_fft_osci_parse, "5-6-line-circ-x", (5 + 6 * 1024) | OVERLAY_OSCI_LINES |
                                                          OVERLAY_OSCI_RINGS},
      {overlay_gen_fft_osci_parse, "5-6-Line-circle", 5 + 6 * 1024},
      {overlay_gen_fft_osci_parse, "5-6-x-y-line", 5 + 6 * 1024},  // field 4 is not read
      {overlay_gen_fft_osci_parse, long_field.c_str(), 1023 | 2 << 10},
  };
  for (const row& r : rows) EXPECT_EQ(r.parse(r.text), r.want) << r.text;
}

TEST(OverlaySpectrum, BinIndexesAreClamped) {
  guarded g(4, 4);
  for (int i = 0; i < sound_spectrum_size; ++i) sound_spectrum[i] = static_cast<float>(i);
  EXPECT_EQ(overlay_spectrum_at(-5), 0.0f);
  EXPECT_EQ(overlay_spectrum_at(511), 511.0f);
  EXPECT_EQ(overlay_spectrum_at(5000), 1023.0f);
}

// Each kind at several levels: the same frame twice, something drawn where it should be,
// nothing beyond the frame's ends.
TEST(OverlaySpectrum, SameFrameTwiceAndNeverOutsideTheFrame) {
  guarded g(160, 90);
  known_spectrum();
  struct row {
    overlay_render_proc proc;
    int32_t param;
    const char* name;
  } rows[] = {
      {overlay_gen_fft_osci, 0, "osci default"},
      {overlay_gen_fft_osci, 80 | 45 << 10 | OVERLAY_OSCI_LINES | OVERLAY_OSCI_RINGS, "osci both"},
      {overlay_gen_fft_osci, 1023 | 1023 << 10 | OVERLAY_OSCI_RINGS, "osci far rings"},
      {overlay_gen_fft_osci, OVERLAY_OSCI_LINES, "osci at the corner"},
      {overlay_gen_fft_lines, 80 | 45 << 10, "lines"},
      {overlay_gen_fft_lines, 0, "lines default"},
      {overlay_gen_fft_lines, 1, "lines at 1,0"},
  };
  for (const row& r : rows)
    for (int32_t level : {0, 1, 2, 9, 300, 1023, 2047}) {
      g.clear();
      r.proc(g.frame(), nullptr, level, r.param);
      const auto first = g.snapshot();
      ASSERT_TRUE(g.guards_intact()) << r.name << " level " << level;
      g.clear();
      r.proc(g.frame(), nullptr, level, r.param);
      EXPECT_EQ(g.snapshot(), first) << r.name << " level " << level;
      ASSERT_TRUE(g.guards_intact()) << r.name << " level " << level;
      if (level == 0) {
        EXPECT_EQ(g.changed(), 0u) << r.name;
      }
    }
}

TEST(OverlaySpectrum, WildSpectrumValuesStayInTheFrame) {
  guarded g(64, 48);
  const float inf = std::numeric_limits<float>::infinity();
  const float wild[] = {1.0f, -1.0f, 1e30f, -1e30f, inf, -inf, std::nanf("")};
  for (float v : wild) {
    for (float& s : sound_spectrum) s = v;
    for (int32_t level : {1, 2047}) {
      g.clear();
      overlay_gen_fft_osci(g.frame(), nullptr, level,
                           32 | 24 << 10 | OVERLAY_OSCI_LINES | OVERLAY_OSCI_RINGS);
      overlay_gen_fft_lines(g.frame(), nullptr, level, 0);
      ASSERT_TRUE(g.guards_intact()) << v << " level " << level;
    }
  }
}

TEST(OverlaySpectrum, OsciRingsNearLevelZeroAreSkippedNotWalked) {
  // Radius 2,047,000 at level 1: such rings lie wholly outside, so the frame is as with no
  // rings, while the near ones (small values) still draw.
  guarded g(96, 64);
  for (int i = 0; i < sound_spectrum_size; ++i) sound_spectrum[i] = i < 8 ? 0.00001f : 1.0f;
  overlay_gen_fft_osci(g.frame(), nullptr, 1, 48 | 32 << 10 | OVERLAY_OSCI_RINGS);
  ASSERT_TRUE(g.guards_intact());
  // 0.00001 x 2047000 = 20 pixels: the ring of radius 20 around (48, 32) is there, faint.
  const uint32_t on_ring = g.frame()[32 * 96 + 48 + 20];
  EXPECT_NE(on_ring, kFill);
  EXPECT_EQ(g.frame()[0], kFill);
}

TEST(OverlaySpectrum, SilentSpectrum) {
  guarded g(1280, 720);
  for (float& s : sound_spectrum) s = 0.0f;
  // fft_lines: the arms do not move, nothing is drawn; also on a frame of another size.
  overlay_gen_fft_lines(g.frame(), nullptr, 2047, 0);
  EXPECT_EQ(g.changed(), 0u);
  // fft_osci: short strokes along the centre row, one row lower on the left, fading outwards.
  overlay_gen_fft_osci(g.frame(), nullptr, 2047, 0);
  ASSERT_TRUE(g.guards_intact());
  const uint32_t* f = g.frame();
  EXPECT_NE(f[360 * 1280 + 660], kFill);
  EXPECT_NE(f[361 * 1280 + 620], kFill);
  EXPECT_EQ(f[300 * 1280 + 660], kFill);
  EXPECT_EQ(f[100 * 1280 + 100], kFill);
}

TEST(OverlaySpectrum, LinesCentreDefaultsTo640x360OnAnySize) {
  // One pair of values moves every arm: the drawing starts at (640, 360) on a larger frame.
  guarded g(1000, 800);
  for (float& s : sound_spectrum) s = 0.0f;
  sound_spectrum[2] = 0.1f;  // second step: 0.1 x 40 = 4 pixels along each arm's first axis
  overlay_gen_fft_lines(g.frame(), nullptr, 2047, 0);
  ASSERT_TRUE(g.guards_intact());
  size_t near = 0;
  for (int y = 345; y <= 375; ++y)
    for (int x = 625; x <= 655; ++x) near += g.frame()[y * 1000 + x] != kFill;
  EXPECT_GT(near, 0u);
  EXPECT_EQ(g.changed(), near);
}

// One loud bin, everything else silent, on a small frame filled with kFill: the whole frame
// (its hash and the count of changed pixels) and pixels along the lines, as worked out from the
// rules apart from the code (tests/worked_values.py). fft_lines: the eight arms, the angles
// +-(angle + pi/8) of the branches, the sizes 40, 32 and 25, no fourth level, a bin before,
// between and after the branch points; fft_osci: the spike's eight lines, the fading opacity
// and the left side one row lower and one column further out.
TEST(OverlaySpectrum, GeometryOfOneLoudBin) {
  struct probe {
    int32_t x, y;
    uint32_t px;
  };
  struct row {
    overlay_render_proc proc;
    int32_t w, h, bin;
    float value;
    int32_t level, param;
    uint64_t hash;
    size_t changed;
    probe probes[8];
  } rows[] = {
      {overlay_gen_fft_lines, 80, 60, 2, 0.17f, 2047, 0x7828, 0x7084F504076E0950ull, 291, {{39, 16, 0x00C7CBCFu}, {39, 21, 0x0078818Bu}, {40, 24, 0x001F2F3Fu}, {40, 28, 0x00B3B8BDu}, {34, 31, 0x001E2E3Eu}, {50, 34, 0x00FAFAFBu}, {37, 38, 0x001F2F3Fu}, {39, 44, 0x001F2F3Fu}}},
      {overlay_gen_fft_lines, 80, 60, 3, 0.17f, 1500, 0x7828, 0xB3FF344BBFFC4DB6ull, 469, {{33, 11, 0x00FDFDFDu}, {38, 21, 0x001E2E3Eu}, {20, 26, 0x00D8DADDu}, {49, 28, 0x0099A0A7u}, {29, 31, 0x00B2B7BDu}, {51, 33, 0x00717B85u}, {52, 37, 0x001E2E3Eu}, {46, 48, 0x001C2C3Cu}}},
      {overlay_gen_fft_lines, 80, 60, 200, 0.17f, 2047, 0x7828, 0xE18148063AB87445ull, 352, {{39, 16, 0x00C7CBCFu}, {39, 22, 0x00FBFBFBu}, {38, 25, 0x00FEFEFEu}, {38, 28, 0x00FEFEFEu}, {32, 31, 0x00D1D4D7u}, {38, 34, 0x00FEFEFEu}, {40, 37, 0x00F7F7F8u}, {39, 44, 0x001F2F3Fu}}},
      {overlay_gen_fft_lines, 80, 60, 130, 0.11f, 900, 0x7828, 0x18CA9E96224A221Full, 757, {{41, 7, 0x00717B85u}, {49, 17, 0x00757F89u}, {40, 22, 0x00334150u}, {35, 27, 0x004F5C68u}, {41, 32, 0x00717B85u}, {41, 37, 0x001F2F3Fu}, {39, 42, 0x00878F98u}, {37, 53, 0x001F2F3Fu}}},
      {overlay_gen_fft_osci, 1040, 40, 5, 0.0123f, 2047, 0x1004A08, 0x5EB28C79467A0AE0ull, 2448, {{540, 6, 0x00FEFEFEu}, {539, 18, 0x00FEFEFEu}, {890, 18, 0x00878F98u}, {217, 19, 0x00AEB4BAu}, {570, 19, 0x001E2E3Eu}, {919, 19, 0x001E2E3Eu}, {243, 20, 0x001C2C3Cu}, {500, 31, 0x001F2F3Fu}}},
      {overlay_gen_fft_osci, 1040, 40, 9, 0.007f, 1000, 0x0, 0xDA44EA255A6E566Eull, 2474, {{556, 6, 0x00BABFC4u}, {528, 20, 0x00F9F9F9u}, {882, 20, 0x0058646Fu}, {215, 21, 0x00BEC2C7u}, {572, 21, 0x001C2C3Cu}, {925, 21, 0x001E2E3Eu}, {252, 22, 0x001E2E3Eu}, {484, 35, 0x001F2F3Fu}}},
  };
  for (const row& r : rows) {
    guarded g(r.w, r.h);
    std::memset(sound_spectrum, 0, sizeof sound_spectrum);
    sound_spectrum[r.bin] = r.value;
    r.proc(g.frame(), nullptr, r.level, r.param);
    ASSERT_TRUE(g.guards_intact()) << r.bin;
    EXPECT_EQ(g.changed(), r.changed) << "bin " << r.bin << " level " << r.level;
    EXPECT_EQ(testsup::pixels_fnv(g.frame(), g.n()), r.hash) << "bin " << r.bin << " level " << r.level;
    for (const probe& q : r.probes)
      EXPECT_EQ(g.frame()[q.y * r.w + q.x], q.px) << "bin " << r.bin << " at " << q.x << "," << q.y;
  }
}

struct printed {
  int32_t x, y, font;
  std::string text;
};
std::vector<printed> prints;
void record(uint32_t*, int32_t x, int32_t y, int32_t font, const char* text) {
  prints.push_back({x, y, font, text});
}

TEST(OverlaySpectrum, HexColumnsOf48) {
  guarded g(64, 64);
  known_spectrum();
  sound_spectrum[0] = 0.5f;
  const overlay_print_fn keep = overlay_hex_print;
  overlay_hex_print = record;
  struct row {
    int32_t level;
    size_t count;
  } rows[] = {{2047, 512}, {1023, 255}, {4, 1}, {3, 0}, {0, 0}};
  for (const row& r : rows) {
    prints.clear();
    overlay_gen_fft_hex(g.frame(), nullptr, r.level, 10 | 20 << 10);
    EXPECT_EQ(prints.size(), r.count) << r.level;
  }
  prints.clear();
  overlay_gen_fft_hex(g.frame(), nullptr, 2047, 10 | 20 << 10);
  ASSERT_EQ(prints.size(), 512u);
  EXPECT_EQ(prints[0].text, "0.5000000");
  EXPECT_EQ(prints[0].x, 10);
  EXPECT_EQ(prints[0].y, 20);
  EXPECT_EQ(prints[0].font, 1);
  EXPECT_EQ(prints[47].y, 20 + 47 * 8);
  EXPECT_EQ(prints[48].x, 10 + 128);
  EXPECT_EQ(prints[48].y, 20);
  // Eleven columns, the last holding 32 values.
  EXPECT_EQ(prints[511].x, 10 + 10 * 128);
  EXPECT_EQ(prints[480].y, 20);
  EXPECT_EQ(prints[511].y, 20 + 31 * 8);
  overlay_hex_print = keep;
}

// With the engine's own printer the numbers land where the columns put them: the frame equals
// one with the same texts printed there, and nothing else is touched.
TEST(OverlaySpectrum, HexNumbersPrintedInTheFrame) {
  guarded g(300, 420);
  std::memset(sound_spectrum, 0, sizeof sound_spectrum);
  sound_spectrum[0] = 0.5f;
  sound_spectrum[47] = 0.125f;
  sound_spectrum[48] = 0.75f;
  overlay_gen_fft_hex(g.frame(), nullptr, 196, 10 | 20 << 10);  // 49 values
  ASSERT_TRUE(g.guards_intact());
  std::vector<uint32_t> want(g.n(), kFill);
  for (int i = 0; i < 49; ++i) {
    const char* text = i == 0 ? "0.5000000" : i == 47 ? "0.1250000" : i == 48 ? "0.7500000" : "0.0000000";
    gui_frame_printf(want.data(), 10 + (i / 48) * 128, 20 + (i % 48) * 8, 1, "%s", text);
  }
  EXPECT_GT(g.changed(), 0u);
  size_t differ = 0;
  for (size_t i = 0; i < g.n(); ++i) differ += g.frame()[i] != want[i];
  EXPECT_EQ(differ, 0u);
  // The second column starts at x 138: its first number is lit there, not in the first column.
  size_t second = 0;
  for (int y = 20; y < 28; ++y)
    for (int x = 138; x < 200; ++x) second += g.frame()[y * 300 + x] != kFill;
  EXPECT_GT(second, 0u);
}

}  // namespace
