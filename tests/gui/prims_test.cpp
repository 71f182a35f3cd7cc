// Raster primitives on the GUI surface, their dirty rectangles and clipping, and the shrink
// transition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "gui/gui_prims.h"
#include "gfx/scale.h"
#include "gui/gui_shrink.h"
#include "mixer/kernels/mix_kernels.h"
#include "tests/gui/gui_fixture.h"
#include "tests/test_support.h"

namespace {
// Primitives are drawn on the fixture's surface and checked twice, by their pixels and by the
// dirty rectangles they recorded. SetUp switches recording on after the base class has switched it
// off, and tests reset dirty_count where they want one call's rectangles alone. The shrink tests
// pass a picture buffer of their own: step 0 takes a snapshot, later steps draw it smaller, and
// step 63 or a change of screen size releases it, which mem_total confirms.
class Prims : public GuiSurfaceTest {
 protected:
  void SetUp() override {
    GuiSurfaceTest::SetUp();
    gui_dirty_on = 1;
  }
  int count(uint32_t v) const {
    int n = 0;
    // The whole surface is searched, so a stray pixel far from the shape also breaks the count.
    for (uint32_t p : surface) n += p == v;
    return n;
  }
  std::vector<dirty_rect> rects() const { return {dirty_rects, dirty_rects + dirty_count}; }
};

// The bytes are in the order red, green, blue, so this reads back as 0xFF0000.
const uint8_t kRed[3] = {255, 0, 0};

TEST_F(Prims, LineOnePixelPerColumnAndItsRectangle) {
  gui_line(0, 10, 20, 0, kRed);
  // Both ends are drawn, which makes 21 columns for 0 to 20, and the slope is flat enough for one
  // pixel in each.
  EXPECT_EQ(count(0xFF0000u), 21);
  for (int x = 0; x <= 20; ++x) {
    int in_column = 0;
    for (int y = 0; y <= 10; ++y) in_column += px(x, y) == 0xFF0000u;
    EXPECT_EQ(in_column, 1) << x;
  }
  // A rectangle is x, y, width, height. Its corner is the top left one although the line starts at
  // the bottom.
  EXPECT_EQ(rects(), (std::vector<dirty_rect>{{0, 0, 21, 11}}));
}

TEST_F(Prims, DottedLines) {
  gui_line_dotted(0, 0, 3, 10, 1, kRed);
  // The line is steeper than it is wide, so it gets one pixel per row, 11 in all, and at row 10 it
  // has only reached column 2.
  EXPECT_EQ(count(0xFF0000u), 11);
  EXPECT_EQ(px(2, 10), 0xFF0000u);
  EXPECT_EQ(px(3, 10), 0u);
  std::fill(surface.begin(), surface.end(), 0);
  dirty_count = 0;
  gui_line_dotted(0, 5, 9, 5, 2, kRed);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(px(x, 5), x % 2 == 0 ? 0xFF0000u : 0u) << x;
  EXPECT_EQ(rects(), (std::vector<dirty_rect>{{0, 5, 10, 1}}));
  dirty_count = 0;
  gui_line(10, 0, 0, 4, kRed);
  // Drawn from right to left, the line must still record a positive width.
  EXPECT_EQ(rects(), (std::vector<dirty_rect>{{0, 0, 11, 5}}));
}

TEST_F(Prims, RectRecordsFiveRectanglesInOrder) {
  gui_rect(10, 20, 40, 40, kRed);
  // The four edges come first, clockwise from the top, and then one rectangle of 39 x 39; the
  // interior is recorded but not painted.
  EXPECT_EQ(rects(), (std::vector<dirty_rect>{
                         {10, 20, 40, 1}, {49, 20, 1, 40}, {10, 59, 40, 1}, {10, 20, 1, 40}, {10, 20, 39, 39}}));
  EXPECT_EQ(px(10, 20), 0xFF0000u);
  EXPECT_EQ(px(49, 59), 0xFF0000u);
  EXPECT_EQ(px(11, 21), 0u);
}

TEST_F(Prims, FillRectBounds) {
  gui_fill_rect(0, 0, kW, 10, kRed);  // reaches the right edge: refused
  gui_fill_rect(-1, 0, 5, 5, kRed);
  EXPECT_EQ(count(0xFF0000u), 0);
  // A refused call must not record a rectangle either.
  EXPECT_EQ(dirty_count, 0);
  gui_fill_rect(0, 0, kW - 1, 2, kRed);
  EXPECT_EQ(count(0xFF0000u), (kW - 1) * 2);
  EXPECT_EQ(rects(), (std::vector<dirty_rect>{{0, 0, kW - 1, 2}}));
}

// The picture is returned by value and its pixels pass to the caller, who has to free them.
image pic32(int w, int h, uint32_t fill) {
  image p{};
  img_alloc32(&p, w, h);
  std::fill_n(reinterpret_cast<uint32_t*>(p.pixels), w * h, fill);
  return p;
}

TEST_F(Prims, BlitsClipAndConvert) {
  image p = pic32(20, 4, 0x00112233u);
  reinterpret_cast<uint32_t*>(p.pixels)[0] = 0xFF808080u;  // the grey key, opaque
  reinterpret_cast<uint32_t*>(p.pixels)[1] = 0x00808080u;  // the same colour, alpha 0
  // A size of -1 takes the picture's own. The key is given without alpha but matches only the
  // opaque grey, so the pixel with alpha 0 is copied.
  gui_blit_keyed(0, 0, -1, -1, &p, 0, 0, 0x808080u);
  EXPECT_EQ(px(0, 0), 0u);
  EXPECT_EQ(px(1, 0), 0x00808080u);
  EXPECT_EQ(px(19, 3), 0x00112233u);
  // A copy that starts 5 columns left of the clip rectangle.
  gui_surface.clip_x0 = 160;
  dirty_count = 0;
  gui_blit(155, 10, 20, 4, &p, 0, 0);
  EXPECT_EQ(px(159, 10), 0u);
  EXPECT_EQ(px(160, 10), 0x00112233u);
  EXPECT_EQ(px(174, 10), 0x00112233u);
  EXPECT_EQ(px(175, 10), 0u);
  // The copy would cover columns 155 to 174; clipped at 160, 15 columns remain, and only those are
  // recorded.
  EXPECT_EQ(rects(), (std::vector<dirty_rect>{{160, 10, 15, 4}}));
  // The clip edge stays in force until it is put back, and the blits below start at column 0.
  gui_surface.clip_x0 = 0;
  img_free(&p);

  image g{};
  img_alloc8(&g, 3, 1);
  g.pixels[0] = 0;
  g.pixels[1] = 128;
  g.pixels[2] = 255;
  const uint8_t orange[3] = {255, 160, 0};
  gui_blit_ramp(0, 20, -1, -1, &g, 0, 0, orange);
  EXPECT_EQ(px(0, 20), 0u);
  // Each channel is the colour scaled by level / 255: 128 gives 128 (0x80) of 255 and 80 (0x50) of
  // 160.
  EXPECT_EQ(px(1, 20), 0x805000u);
  EXPECT_EQ(px(2, 20), 0xFFA000u);
  const uint8_t green[3] = {0, 255, 0};
  g.pixels[1] = 100;
  // A marker colour tells a pixel that was left alone from one painted black.
  surface[size_t(30) * kW] = 0xABCDEFu;
  gui_blit_tinted(0, 30, -1, -1, &g, 0, 0, 0, 255, green);
  EXPECT_EQ(px(0, 30), 0xABCDEFu);  // key 0: left alone
  // Level 100 is neither the key 0 nor the tinted level 255, so it comes out as plain grey, 0x64
  // in each channel.
  EXPECT_EQ(px(1, 30), 0x646464u);
  EXPECT_EQ(px(2, 30), 0x00FF00u);
  gui_blit_grey_keyed(0, 40, -1, -1, &g, 0, 0, 100);
  EXPECT_EQ(px(1, 40), 0u);
  EXPECT_EQ(px(2, 40), 0xFFFFFFu);
  img_free(&g);
}

TEST_F(Prims, MissingPictureLogsNullpic) {
  const int mark = log_count();
  gui_blit(0, 0, -1, -1, nullptr, 0, 0);
  image empty{};
  // This picture has a kind but no pixels, a second way to be missing besides the null pointer.
  empty.kind = 2;
  gui_blit_grey(0, 0, -1, -1, &empty, 0, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "NULLPIC"));
  EXPECT_EQ(count(0u), kW * kH);
  EXPECT_EQ(dirty_count, 0);
}

TEST_F(Prims, PictureAtCellAndFree) {
  image p = pic32(8, 8, 0x00445566u);
  gui_origin = {3, 2};
  gui_picture_at_cell(0, 0, &p);
  // The origin is in cells of 8 pixels: 3 * 8 = 24 and 2 * 8 = 16.
  EXPECT_EQ(px(24, 16), 0x00445566u);
  EXPECT_EQ(px(23, 16), 0u);
  const int64_t before = mem_total.load();
  gui_picture_free(&p);
  EXPECT_EQ(mem_total.load(), before - 8 * 8 * 4);
  EXPECT_EQ(p.pixels, nullptr);
  // Only the pixels are released; the size stays in the descriptor.
  EXPECT_EQ(p.width, 8);
  image cross{};
  img_alloc8(&cross, 33, 33);
  img_crosshair(&cross, 33);
  int set = 0;
  for (int i = 0; i < 33 * 33; ++i) set += cross.pixels[i] == 128;
  // Two arms of 33 pixels share the centre: 33 + 33 - 1 = 65.
  EXPECT_EQ(set, 65);
  img_crosshair(&cross, 500);  // larger than the picture: clipped
  img_free(&cross);
}

TEST_F(Prims, PatternsJoinWithoutSeam) {
  image t = pic32(512, 16, 0);
  uint32_t* tp = reinterpret_cast<uint32_t*>(t.pixels);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) tp[r * 512 + 16 * 3 + c] = (c + r) % 3 == 0 ? 0 : 0xFF000000u | uint32_t(c * 16 + r);
  // The old table is released before the global takes over t's pixels, which are freed through the
  // global at the end.
  img_free(&gui_pattern_table);
  gui_pattern_table = t;
  gui_fill_pattern(5, 5, 10, 10, 3);
  gui_fill_pattern(15, 5, 10, 10, 3);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 25; ++x) {
      // The phase follows the surface coordinates, not the corner of the fill. Column 15 therefore
      // continues column 14 although a second call drew it, and column 16 starts the tile again.
      const uint32_t want = ((x & 15) + (y & 15)) % 3 == 0 ? 0u : 0xFF000000u | uint32_t((x & 15) * 16 + (y & 15));
      ASSERT_EQ(px(x, y), want) << x << "," << y;
    }
  gui_fill_pattern(-20, -20, 5000, 5000, 3);  // off the surface: clipped
  gui_frame_pattern(kW - 2, kH - 2, 40, 40, 3);
  img_free(&gui_pattern_table);
}

TEST_F(Prims, OffSurfaceCallsAreClean) {
  image p = pic32(50, 50, 0x00FFFFFFu);
  image g{};
  img_alloc8(&g, 50, 50);
  // No results are compared here: the calls have to return without touching memory outside the
  // surface or the pictures.
  gui_line(-100, -50, 5000, 3000, kRed);
  gui_line(kW + 10, 0, kW + 10, kH + 10, kRed);
  gui_line_dotted(-7, kH + 3, kW + 9, -9, 3, kRed);
  gui_rect(-10, -10, kW + 30, kH + 30, kRed);
  gui_rect_dotted(kW - 5, kH - 5, 100, 100, 2, kRed);
  gui_fill_rect(kW - 5, kH - 5, 100, 100, kRed);
  gui_blit(-30, -30, -1, -1, &p, 0, 0);
  gui_blit(kW - 10, kH - 10, 100, 100, &p, 0, 0);
  // Starting at (40, 45) leaves only 10 x 5 pixels of this 50 x 50 picture, though 100 x 100 are
  // asked for.
  gui_blit(10, 10, 100, 100, &p, 40, 45);
  gui_blit(10, 10, 10, 10, &p, -5, -5);
  gui_blit_grey(kW - 1, kH - 1, -1, -1, &g, 0, 0);
  gui_blit(0, 0, -1, -1, &g, 0, 0);  // wrong kind: nothing
  gui_surface.clip_x1 = 5000;        // a clip rectangle past the surface stays on it
  gui_surface.clip_y1 = 5000;
  gui_blit(kW - 10, kH - 10, -1, -1, &p, 0, 0);
  gui_cursor_at(500, 500);
  gui_cursor_on();
  gui_cells_redraw(surface.data(), kW * 4);
  gui_cursor_off();
  gui_cells_redraw(surface.data(), kW * 4);
  gui_overlays_paint();
  img_free(&p);
  img_free(&g);
}

TEST_F(Prims, ShrinkStepDrawsTheReducedPictureOnBlack) {
  std::fill(surface.begin(), surface.end(), 0x00406080u);
  std::vector<uint32_t> pic = surface;
  const int64_t before = mem_total.load();
  gui_shrink_step(pic.data(), kW * 4, 0);
  EXPECT_EQ(gui_shrink.scaled_w, kW);
  // The picture is filled again so that black found after the next step must come from that step.
  std::fill(pic.begin(), pic.end(), 0x00406080u);
  dirty_count = 0;
  gui_shrink_step(pic.data(), kW * 4, 32);
  // The scale is (64 - step) / 64, so step 32 halves 640 x 480 to 320 x 240.
  EXPECT_EQ(gui_shrink.scaled_w, 320);
  EXPECT_EQ(gui_shrink.scaled_h, 240);
  // Centred, the reduced picture starts at (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120.
  EXPECT_EQ(rects(), (std::vector<dirty_rect>{{160, 120, 320, 240}}));
  auto at = [&](int x, int y) { return pic[size_t(y) * kW + x]; };
  EXPECT_EQ(at(0, 0), 0u);
  EXPECT_EQ(at(159, 200), 0u);
  EXPECT_EQ(at(320, 119), 0u);
  EXPECT_EQ(at(320, 360), 0u);
  EXPECT_EQ(at(480, 200), 0u);
  // The picture (resampled twice, so within a few levels of its colour) fills the middle.
  auto near = [](uint32_t p) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return std::abs(r - 0x40) <= 4 && std::abs(g - 0x60) <= 4 && std::abs(b - 0x80) <= 4;
  };
  EXPECT_TRUE(near(at(160, 120)));
  EXPECT_TRUE(near(at(479, 359)));
  EXPECT_TRUE(near(at(320, 240)));
  EXPECT_EQ(gui_surface.pixels, surface.data());  // the surface is put back
  gui_shrink_step(pic.data(), kW * 4, 63);
  EXPECT_EQ(gui_shrink.snapshot, nullptr);
  // Step 63 is the last and gives back the memory that step 0 took.
  EXPECT_EQ(mem_total.load(), before);
  gui_shrink_step(pic.data(), kW * 4, 40);  // without a step 0: nothing
}

// The trail: after each step the copy is pulled half way towards what the step drew, row by
// row through the mixer's blends; the next step draws the reduced copy. A picture of ramps
// and a checker, so a row or column taken from the wrong place shows.
TEST_F(Prims, ShrinkTrailPullsTheCopyTowardsEachStep) {
  const size_t n = size_t(kW) * kH;
  std::vector<uint32_t> pic(n);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      pic[size_t(y) * kW + x] = uint32_t(x * 255 / (kW - 1)) << 16 | uint32_t(y * 255 / (kH - 1)) << 8 |
                                (((x / 4 + y / 4) & 1) ? 0xF0u : 0x10u);
  ASSERT_NE(gui_shrink_blend, nullptr);
  gui_shrink_step(pic.data(), kW * 4, 0);
  // Step 16 draws 480 x 360 at (80, 60), and step 40 draws 240 x 180 at (200, 150).
  for (const uint8_t step : {16, 40}) {
    ASSERT_NE(gui_shrink.snapshot, nullptr);
    // Copied before the step, because the step draws from the snapshot and then changes it.
    const std::vector<uint32_t> before(gui_shrink.snapshot, gui_shrink.snapshot + n);
    gui_shrink_step(pic.data(), kW * 4, step);
    // The drawn picture: black bands around the copy reduced to (64 - step) / 64.
    const int32_t sw = (64 - step) * kW / 64, sh = (64 - step) * kH / 64;
    const int32_t ox = (kW - sw) / 2, oy = (kH - sh) / 2;
    std::vector<uint32_t> reduced(size_t(sw) * sh);
    img_scale_bilinear_opaque(reduced.data(), sw, sh, before.data(), kW, kH, kW);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const bool inside = x >= ox && x < ox + sw && y >= oy && y < oy + sh;
        const uint32_t want = inside ? reduced[size_t(y - oy) * sw + (x - ox)] : 0u;
        ASSERT_EQ(pic[size_t(y) * kW + x], want) << int(step) << " at " << x << "," << y;
      }
    // The copy: each row blended half way towards the drawn row, then lumakeyed by it.
    std::vector<uint32_t> want = before;
    for (int32_t y = 0; y < kH; ++y) {
      uint32_t* d = want.data() + size_t(y) * kW;
      const uint32_t* s = pic.data() + size_t(y) * kW;
      // 128 is half of 256. The order matters: the lumakey works on the row that the first blend
      // has already changed. The snapshot must equal these reference blends exactly, with no
      // tolerance.
      mix_blend_frames_ref(d, s, 128, kW);
      mix_blend_lumakey_ref(0, d, s, 128, kW);
    }
    ASSERT_EQ(std::vector<uint32_t>(gui_shrink.snapshot, gui_shrink.snapshot + n), want) << int(step);
  }
  gui_shrink_step(pic.data(), kW * 4, 63);
}

// A change of the screen size during a transition ends it: the buffers of step 0 are never
// read or written at the new size.
TEST_F(Prims, ShrinkEndsWhenTheScreenSizeChanges) {
  std::vector<uint32_t> pic(size_t(kW) * kH, 0x00406080u);
  const int64_t before = mem_total.load();
  gui_shrink_step(pic.data(), kW * 4, 0);
  ASSERT_NE(gui_shrink.snapshot, nullptr);
  // Kept to show at the end that no later call has drawn into this picture.
  const std::vector<uint32_t> drawn = pic;  // step 0's full-size copy
  gui_display_width = 2 * kW;
  gui_display_height = 2 * kH;
  // Twice the width and twice the height make four times the pixels.
  std::vector<uint32_t> big(size_t(4) * kW * kH, 0x00112233u);
  gui_shrink_step(big.data(), 2 * kW * 4, 10);
  EXPECT_EQ(gui_shrink.snapshot, nullptr);
  // The step that notices the new size only releases the buffers and leaves the picture as it was.
  EXPECT_EQ(big, std::vector<uint32_t>(size_t(4) * kW * kH, 0x00112233u));
  EXPECT_EQ(mem_total.load(), before);
  // Going back to the old size must not revive the transition, since its snapshot is gone.
  gui_display_width = kW;
  gui_display_height = kH;
  gui_shrink_step(pic.data(), kW * 4, 20);  // the ended transition draws nothing
  EXPECT_EQ(pic, drawn);
}
}  // namespace
