// The painter: its brush palette, keys, the brush check, dabs into a row's kept canvas, the
// fader-map buttons and the saved map read back at the next start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/picture.h"
#include "gfx/tga_writer.h"
#include "mixer/xfade/fader_maps.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"
#include "tools/painter.h"

namespace {
namespace fs = std::filesystem;

constexpr int32_t W = 64, H = 48;

painter_params base() {
  painter_params p{};
  p.size = 32;
  p.alfa = 128;
  p.b = p.g = p.r = 255;
  p.keep = 1;
  p.alpha_brush = 1;
  p.shown_map = -1;
  return p;
}

void write_blob(int32_t w, int32_t h) {
  std::vector<uint8_t> px(size_t(w) * h);
  if (w == painter_blob_side && h == painter_blob_side) painter_blob_make(px.data());
  fs::create_directories("dat/sormandelix/tools");
  ASSERT_EQ(tga_save(painter_blob_name, px.data(), w, h, 1, true), 0);
}

class Painter : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height;
  std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(W) * (H + 1), 0);

  void SetUp() override {
    screen_width = W;
    screen_height = H;
    if (!coltab) gfx_init();
  }
  void TearDown() override {
    painter_release();
    fader_maps_release();
    screen_width = old_w;
    screen_height = old_h;
  }
  uint32_t at(int32_t x, int32_t y) const { return frame[size_t(y) * W + x] & 0xFFFFFF; }
  // One render of row 0 with the brush at (x, y).
  void dab(painter_params& p, int32_t x, int32_t y) {
    p.x = x;
    p.y = y;
    painter_render(&p, frame.data(), 0);
  }
  // One map of the screen size, grey 40, with its thumbnail; path under the fader folder.
  void one_map() {
    fader_map_entry& e = fader_maps[0];
    e = fader_map_entry{};
    ASSERT_TRUE(img_alloc8(&e.picture, W, H));
    ASSERT_TRUE(img_alloc8(&e.thumb, 32, 24));
    std::memset(e.picture.pixels, 40, size_t(W) * H);
    std::memset(e.thumb.pixels, 40, 32 * 24);
    std::snprintf(e.path, sizeof e.path, "sormandelix/fadermaps/m0.tga");
    std::snprintf(e.name, sizeof e.name, "m0.tga");
    fader_map_count = 1;
  }
};

// Palette entries by mode, colour and strength; size n fills entries 256 - n .. 255.
TEST_F(Painter, PaletteRampsByMode) {
  struct row {
    uint8_t alpha_brush, mode;
    int32_t size, r, g, b, alfa;
    int32_t index;
    uint32_t want;
  };
  const row rows[] = {
      {1, 0, 4, 10, 20, 30, 128, 252, 0x00000000u},  // i = 0
      {1, 0, 4, 10, 20, 30, 128, 255, 0xBF000000u},  // i = 3: 3 x 255 / 4 = 191
      {1, 1, 4, 10, 20, 30, 128, 254, 0x7F000000u},
      {1, 0, 4, 10, 20, 30, 128, 100, 0x00000000u},  // below the ramp
      {0, 0, 4, 200, 100, 40, 128, 255, 0x964B1Eu},  // 3/4 of each channel
      {0, 0, 4, 200, 100, 40, 128, 10, 0x000000u},
      {0, 1, 4, 200, 100, 40, 128, 10, 0x808080u},  // ERASE fill
      // ERASE, i = 2 of 4, alfa 255: u = (255 - v/2) >> 1, then u + (255u - 128 x 255) / 255.
      {0, 1, 4, 200, 100, 40, 255, 254, 0x1A4C6Au},
      {0, 0, 0, 200, 100, 40, 128, 255, 0x000000u},  // size 0: only the fill
      {0, 1, 0, 200, 100, 40, 128, 255, 0x808080u},
  };
  for (const row& c : rows) {
    painter_params p = base();
    p.alpha_brush = c.alpha_brush;
    p.mode = c.mode;
    p.size = c.size;
    p.r = c.r;
    p.g = c.g;
    p.b = c.b;
    p.alfa = c.alfa;
    uint32_t pal[256];
    painter_palette(&p, pal);
    EXPECT_EQ(pal[c.index], c.want) << "mode " << int(c.mode) << " alpha " << int(c.alpha_brush)
                                    << " size " << c.size << " index " << c.index;
  }
}

TEST_F(Painter, FastBrushBuildMatchesTheReference) {
  std::mt19937 rng(11);
  for (int32_t n : {1, 7, 8, 9, 63, 1000, 262144}) {
    std::vector<uint8_t> blob(static_cast<size_t>(n));
    uint32_t pal[256];
    for (auto& v : blob) v = uint8_t(rng());
    for (auto& v : pal) v = rng();
    const uint32_t orv = rng() & 0xFFFFFF;
    std::vector<uint32_t> a(size_t(n) + 1, 7), b(size_t(n) + 1, 7);
    painter_brush_build_ref(a.data(), blob.data(), pal, orv, n);
    painter_brush_build(b.data(), blob.data(), pal, orv, n);
    EXPECT_EQ(a, b) << n;
  }
}

// The plus and minus keys change the size: as the characters rows get from the engine's key
// road and event lines (0x2B, 0x2D), and as the raw keys of the main block and the keypad.
TEST_F(Painter, KeysChangeTheBlock) {
  struct row {
    uint8_t key;
    uint8_t ctrl;
    int32_t size_before;
    int32_t size, alfa;
    uint8_t alpha_brush, keep, clear;
    int32_t r;
  };
  const row rows[] = {
      {0xBB, 0, 32, 37, 128, 1, 1, 0, 255}, {0x6B, 0, 252, 255, 128, 1, 1, 0, 255},
      {0xBD, 0, 5, 0, 128, 1, 1, 0, 255},   {0x6D, 0, 3, 1, 128, 1, 1, 0, 255},
      {0x2B, 0, 32, 37, 128, 1, 1, 0, 255}, {0x2D, 0, 32, 27, 128, 1, 1, 0, 255},
      {0xBB, 1, 32, 32, 128, 1, 1, 0, 255}, {'0', 0, 32, 32, 255, 1, 1, 0, 255},
      {'9', 0, 32, 32, 192, 1, 1, 0, 255},  {'S', 0, 32, 32, 128, 0, 1, 0, 255},
      {'B', 0, 32, 32, 128, 1, 1, 0, 0},    {'C', 0, 32, 32, 128, 1, 1, 1, 255},
      {'K', 0, 32, 32, 128, 1, 0, 0, 255},  {'Q', 0, 32, 32, 128, 1, 1, 0, 255},
  };
  for (const row& c : rows) {
    painter_params p = base();
    p.size = c.size_before;
    input_record in{};
    in.kind = 2;
    in.key = c.key;
    in.ctrl = c.ctrl;
    painter_input(&p, &in);
    EXPECT_EQ(p.size, c.size) << std::hex << int(c.key);
    EXPECT_EQ(p.alfa, c.alfa) << std::hex << int(c.key);
    EXPECT_EQ(p.alpha_brush, c.alpha_brush) << std::hex << int(c.key);
    EXPECT_EQ(p.keep, c.keep) << std::hex << int(c.key);
    EXPECT_EQ(p.clear, c.clear) << std::hex << int(c.key);
    EXPECT_EQ(p.r, c.r) << std::hex << int(c.key);
  }
  // The pointer moves the brush only with the left button held.
  painter_params p = base();
  input_record in{};
  in.kind = 3;
  in.mouse_x = 11;
  in.mouse_y = 12;
  painter_input(&p, &in);
  EXPECT_EQ(p.x, 0);
  in.left = 1;
  painter_input(&p, &in);
  EXPECT_EQ(p.x, 11);
  EXPECT_EQ(p.y, 12);
}

// A missing or misshapen brush picture is logged and no dab paints.
TEST_F(Painter, BadBrushPaintsNothing) {
  struct row {
    int32_t w, h;  // 0: no file
    const char* log;
  };
  const row rows[] = {{0, 0, "painter: brush sormandelix/tools/paintblob.tga missing, no painting"},
                      {256, 512, "painter: brush sormandelix/tools/paintblob.tga is 256x512, not 512x512 8-bit, no painting"}};
  for (const row& c : rows) {
    fs::remove_all("dat");
    if (c.w) write_blob(c.w, c.h);
    const int mark = log_count();
    painter_init();
    EXPECT_EQ(painter_blob_ok, 0);
    EXPECT_TRUE(testsup::log_has_since(mark, c.log)) << c.log;
    std::fill(frame.begin(), frame.end(), 0);
    painter_params p = base();
    dab(p, 20, 20);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) ASSERT_EQ(at(x, y), 0u) << x << "," << y;
  }
}

TEST_F(Painter, DabsPaintAndTheCanvasIsKept) {
  write_blob(painter_blob_side, painter_blob_side);
  painter_init();
  ASSERT_EQ(painter_blob_ok, 1);
  painter_params p = base();
  p.r = 255;
  p.g = p.b = 0;
  p.alfa = 255;
  dab(p, 20, 20);
  EXPECT_GT((at(20, 20) >> 16) & 255, 200u);
  EXPECT_EQ(at(20, 20) & 0xFFFF, 0u);
  EXPECT_EQ(at(60, 45), 0u);  // beyond the 32-level ramp
  EXPECT_EQ(p.last_x, 20);
  EXPECT_EQ(p.kept, 1);
  // The host hands over a black frame: the kept canvas comes back, plus the new dab.
  const uint32_t first = at(20, 20);
  std::fill(frame.begin(), frame.end(), 0);
  dab(p, 50, 30);
  EXPECT_EQ(at(20, 20), first);
  EXPECT_GT((at(50, 30) >> 16) & 255, 200u);
  // Holding still paints nothing more: the frame is the canvas.
  std::vector<uint32_t> before = frame;
  std::fill(frame.begin(), frame.end(), 0);
  painter_render(&p, frame.data(), 0);
  EXPECT_EQ(frame, before);
  // Clear empties the canvas; keep off shows the handed frame plus the newest dab only.
  p.clear = 1;
  painter_render(&p, frame.data(), 0);
  EXPECT_EQ(at(20, 20), 0u);
  EXPECT_EQ(p.clear, 0);
  p.keep = 0;
  dab(p, 10, 10);
  std::fill(frame.begin(), frame.end(), 0x00102030u);
  dab(p, 50, 40);
  EXPECT_EQ(at(10, 10), 0x102030u);
  EXPECT_NE(at(50, 40), 0x102030u);
  // ERASE with the alpha brush paints black.
  p = base();
  p.mode = 1;
  p.alfa = 255;
  std::fill(frame.begin(), frame.end(), 0x00FFFFFFu);
  dab(p, 30, 30);
  EXPECT_LT((at(30, 30) >> 8) & 255, 60u);
  EXPECT_EQ(at(0, 0), 0xFFFFFFu);
}

// Get tints the map over the canvas, put makes the map the canvas's luma and rebuilds the
// thumbnail, save also writes it under dat/ as an 8-bit TGA.
TEST_F(Painter, MapButtons) {
  one_map();
  painter_params p = base();
  p.keep = 0;  // each render works on the frame handed over
  p.r = 255;
  p.g = 0;
  p.b = 0;
  p.get = 1;
  painter_render(&p, frame.data(), 0);
  EXPECT_EQ(p.get, 0);
  EXPECT_EQ((at(5, 5) >> 8) & 255, 0u);
  EXPECT_GT((at(5, 5) >> 16) & 255, 0u);

  std::fill(frame.begin(), frame.end(), 0);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W / 2; ++x) frame[size_t(y) * W + x] = 0x00FFFFFFu;
  p.put = 1;
  painter_render(&p, frame.data(), 0);
  EXPECT_EQ(p.put, 0);
  const uint8_t* plane = fader_maps[0].picture.pixels;
  // White's luma is ((28 + 151) x 255 >> 8) + (76 x 255 >> 8) = 253.
  EXPECT_EQ(plane[0], 253);
  EXPECT_EQ(plane[W - 1], 0);
  EXPECT_EQ(fader_maps[0].thumb.pixels[0], 253);
  EXPECT_EQ(fader_maps[0].thumb.pixels[31], 0);
  EXPECT_FALSE(fs::exists("dat/sormandelix/fadermaps/m0.tga"));

  p.save = 1;
  painter_render(&p, frame.data(), 0);
  EXPECT_EQ(p.save, 0);
  int status = 0;
  const std::string out = testsup::run_command("identify -format '%w %h %[channels] %z' dat/sormandelix/fadermaps/m0.tga", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.substr(0, 6), "64 48 ");
  EXPECT_NE(out.find("gray"), std::string::npos) << out;
  EXPECT_NE(out.find(" 8"), std::string::npos) << out;
}

// Each way the painter writes the map (put, save, live) draws the thumbnail anew and tells the
// panels that keep copies of it, as a load and a snap do.
TEST_F(Painter, MapWritesTellThePanelsOfTheNewThumbnail) {
  struct way {
    const char* name;
    uint8_t painter_params::*request;
  };
  const way ways[] = {{"put", &painter_params::put}, {"save", &painter_params::save}, {"live", &painter_params::live}};
  for (const way& w : ways) {
    one_map();
    painter_params p = base();
    p.keep = 0;
    std::fill(frame.begin(), frame.end(), 0x00FFFFFFu);
    p.*w.request = 1;
    const uint32_t before = fader_thumb_serial.load();
    painter_render(&p, frame.data(), 0);
    EXPECT_EQ(fader_maps[0].thumb.pixels[0], 253) << w.name;
    EXPECT_NE(fader_thumb_serial.load(), before) << w.name;
    fader_maps_release();
  }
}

// The next start reads the map the painter saved under dat/ before the pack's copy.
TEST_F(Painter, SavedMapIsReadBeforeThePack) {
  fs::create_directories("dat/sormandelix/fadermaps");
  testsup::write_file("dat/sormandelix/fadermaps/list.txt", "a m0.tga\n");
  std::vector<uint8_t> grey(size_t(W) * H, 90);
  ASSERT_EQ(tga_save("sormandelix/fadermaps/m0.tga", grey.data(), W, H, 1, true), 0);
  ASSERT_TRUE(fader_maps_load("sormandelix/fadermaps/list.txt"));
  ASSERT_EQ(fader_map_count, 1);
  EXPECT_EQ(fader_maps[0].picture.pixels[0], 90);
  EXPECT_EQ(fader_maps[0].picture.pixels[W * H - 1], 90);
}
}  // namespace
