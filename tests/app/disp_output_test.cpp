/*
 * Checks how a frame is brought onto an output surface, by the code disp_output_fill returns and
 * by comparing the whole surface afterwards. Surfaces start filled with kFill, so bars, padding
 * and refused calls show up as pixels still holding it. Expected pictures come from the frame
 * itself, from gfx_scale_bilinear_ref, or from disp_output_fill_ref run on an identical buffer.
 * The last test turns to disp_copy_rows, which gets its frame size from the globals screen_width
 * and screen_height instead of a parameter block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/disp.h"
#include "app/disp_output.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/scale.h"

namespace {
class DispOutputTest : public ::testing::Test {
 protected:
  // Runs before each test, so the weight table is ready whichever test runs first or alone.
  void SetUp() override { gfx_fill_bilinear_table(gfx_bilinear_weights); }
};

std::vector<uint32_t> random_frame(int w, int h, uint32_t seed) {
  std::vector<uint32_t> f(static_cast<size_t>(w) * h);
  uint32_t s = seed;
  for (auto& p : f) {
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same frame on each run and a
    // failure can be repeated. The fourth byte varies too, which lets the copy tests see whether
    // it was carried over.
    s = s * 1664525u + 1013904223u;
    p = s;
  }
  return f;
}

disp_output_params params(int fw, int fh, int ow, int oh) {
  // Zeroing leaves nostretch, keep_aspect and crop_x0 off, so a test sets just what it is about.
  // The scan window is inclusive at both ends: 8 rows give 0 to 7, the whole frame.
  disp_output_params p{};
  p.frame_w = fw;
  p.frame_h = fh;
  p.surf_w = ow;
  p.surf_h = oh;
  p.scan_first = 0;
  p.scan_last = fh - 1;
  return p;
}

constexpr uint32_t kFill = 0xA5A5A5A5u;
}  // namespace

TEST_F(DispOutputTest, StraightCopyIsExactKeepsFourthByteAndPadding) {
  // 5 columns (not a multiple of any vector width), surface rows 7 pixels apart.
  const int W = 5, H = 3, P = 7;
  auto frame = random_frame(W, H, 3);
  std::vector<uint32_t> surf(P * H, kFill);
  auto p = params(W, H, W, H);
  // The pitch is in bytes: 7 pixels make 28, of which a 5-pixel row uses 20. Columns 5 and 6 are
  // padding and must keep the fill.
  EXPECT_EQ(disp_output_fill(reinterpret_cast<uint8_t*>(surf.data()), P * 4, frame.data(), p), 1);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < P; ++x)
      EXPECT_EQ(surf[y * P + x], x < W ? frame[y * W + x] : kFill) << x << "," << y;
}

TEST_F(DispOutputTest, LetterboxLeavesBarsAndPlacesThePicture) {
  // 8x4 frame on an 8x8 surface: t = 4, m = 2; picture rows 2..5.
  const int W = 8, H = 4, OW = 8, OH = 8;
  auto frame = random_frame(W, H, 5);
  std::vector<uint32_t> surf(OW * OH, kFill), want(OW * OH, kFill);
  auto p = params(W, H, OW, OH);
  p.nostretch = 1;
  EXPECT_EQ(disp_output_fill(reinterpret_cast<uint8_t*>(surf.data()), OW * 4, frame.data(), p), 2);
  // The offset 2 * OW skips the two bar rows. want starts with the same contents as surf, so any
  // byte the scaling leaves alone compares equal.
  gfx_scale_bilinear_ref(want.data() + 2 * OW, OW, 4, frame.data(), W, H, W, OW);
  EXPECT_EQ(surf, want);
  for (int y : {0, 1, 6, 7})
    for (int x = 0; x < OW; ++x) EXPECT_EQ(surf[y * OW + x], kFill);
}

TEST_F(DispOutputTest, ScanlineWindowFillsTheSurfaceFromItsRowsOnly) {
  const int W = 4, H = 8;
  auto frame = random_frame(W, H, 7);
  std::vector<uint32_t> surf(W * H, kFill), want(W * H, kFill);
  auto p = params(W, H, W, H);
  p.scan_first = 2;
  p.scan_last = 3;
  EXPECT_EQ(disp_output_fill(reinterpret_cast<uint8_t*>(surf.data()), W * 4, frame.data(), p), 3);
  // Rows outside the window must not matter.
  auto other = frame;
  for (int y = 0; y < H; ++y)
    if (y < 2 || y > 3)
      for (int x = 0; x < W; ++x) other[y * W + x] = 0x00FFFFFFu;
  // The window is rows 2 and 3, so the reference gets a two-row source starting at row 2. The fill
  // read frame while the reference reads other, so a sample taken from row 4 by either one shows
  // up as a difference.
  gfx_scale_bilinear_ref(want.data(), W, H, other.data() + 2 * W, W, 2, W, W);
  EXPECT_EQ(surf, want);
}

TEST_F(DispOutputTest, CropClampsInsideTheFrame) {
  struct crop_case {
    int crop;     // asked
    int x0, sw;   // source window that must be used
  };
  const int W = 8, H = 2, OW = 4, OH = 2;
  // The crop comes off both sides: asking for 2 starts at column 2 and leaves 8 - 2 * 2 = 4
  // columns. A negative crop counts as 0, and 7 is held at 3 so that 8 - 2 * 3 = 2 columns remain.
  const crop_case cases[] = {{2, 2, 4}, {0, 0, 8}, {-3, 0, 8}, {7, 3, 2}};
  for (const auto& c : cases) {
    // Exact-size frame: any read left of it or past it is caught by the address checker.
    auto frame = random_frame(W, H, 11);
    std::vector<uint32_t> surf(OW * OH, kFill), want(OW * OH, kFill);
    auto p = params(W, H, OW, OH);
    p.keep_aspect = 1;
    p.crop_x0 = c.crop;
    EXPECT_EQ(disp_output_fill(reinterpret_cast<uint8_t*>(surf.data()), OW * 4, frame.data(), p),
              4);
    // Only the start and the width change for a crop; the source stride stays W, or the second row
    // would be read from the wrong place.
    gfx_scale_bilinear_ref(want.data(), OW, OH, frame.data() + c.x0, c.sw, H, W, OW);
    EXPECT_EQ(surf, want) << "crop " << c.crop;
  }
}

TEST_F(DispOutputTest, BadSurfacesAndWindowsAreRefusedOrClamped) {
  const int W = 4, H = 4;
  auto frame = random_frame(W, H, 13);
  std::vector<uint32_t> surf(W * H, kFill);
  auto* bits = reinterpret_cast<uint8_t*>(surf.data());
  auto p = params(W, H, W, H);
  // A pitch shorter than a surface row, an empty surface, no frame: nothing is written.
  EXPECT_EQ(disp_output_fill(bits, W * 4 - 4, frame.data(), p), 0);
  auto q = params(W, H, 0, H);
  EXPECT_EQ(disp_output_fill(bits, W * 4, frame.data(), q), 0);
  EXPECT_EQ(disp_output_fill(bits, W * 4, nullptr, p), 0);
  EXPECT_EQ(surf, std::vector<uint32_t>(W * H, kFill));
  // A window past the last row is clamped to it; an inverted one shows the whole frame.
  auto r = params(W, H, W, H);
  r.scan_first = -5;
  r.scan_last = 99;
  // The window -5 to 99 becomes 0 to 3, which is the whole frame at the surface's own size, so the
  // result is the exact copy, code 1.
  EXPECT_EQ(disp_output_fill(bits, W * 4, frame.data(), r), 1);
  EXPECT_EQ(std::memcmp(surf.data(), frame.data(), W * H * 4), 0);
  r.scan_first = 3;
  r.scan_last = 1;
  std::vector<uint32_t> want = surf;  // the bilinear road keeps each fourth byte
  // An inverted window gives code 4 even though the sizes match: the picture goes through the
  // bilinear scaler, not the straight copy.
  EXPECT_EQ(disp_output_fill(bits, W * 4, frame.data(), r), 4);
  gfx_scale_bilinear_ref(want.data(), W, H, frame.data(), W, H, W, W);
  EXPECT_EQ(surf, want);
}

TEST_F(DispOutputTest, FastFillMatchesReferenceOnRandomFrames) {
  struct fill_case {
    int fw, fh, ow, oh, pad, nostretch, keep, crop, s, e;
  };
  // In the keep-aspect row, a crop of 160 leaves 1280 - 2 * 160 = 960 columns by 720 rows, the
  // same 4:3 shape as 1024x768.
  const fill_case cases[] = {
      {1280, 720, 1280, 720, 0, 0, 0, 0, 0, 719},   // straight copy
      {1366, 768, 1366, 768, 3, 0, 0, 0, 0, 767},   // odd pitch, 1366 columns
      {1280, 720, 1024, 768, 0, 1, 0, 0, 0, 719},   // letterbox
      {1280, 720, 1024, 768, 0, 0, 1, 160, 0, 719}, // keep-aspect crop
      {1280, 720, 1920, 1080, 5, 0, 1, -240, 0, 719},  // negative crop
      {1366, 768, 1366, 768, 0, 0, 0, 0, 100, 199},    // scan-line window
      {333, 177, 201, 99, 1, 1, 0, 0, 10, 150},        // odd sizes, letterbox + window
      {333, 177, 640, 480, 0, 0, 0, 0, 0, 176},
  };
  for (const auto& c : cases) {
    auto frame = random_frame(c.fw, c.fh, static_cast<uint32_t>(c.fw * 7 + c.ow));
    const int pitch_px = c.ow + c.pad;
    std::vector<uint32_t> a(static_cast<size_t>(pitch_px) * c.oh, kFill), b = a;
    disp_output_params p = params(c.fw, c.fh, c.ow, c.oh);
    p.nostretch = static_cast<uint8_t>(c.nostretch);
    p.keep_aspect = static_cast<uint8_t>(c.keep);
    p.crop_x0 = c.crop;
    p.scan_first = c.s;
    p.scan_last = c.e;
    int ka = disp_output_fill(reinterpret_cast<uint8_t*>(a.data()), pitch_px * 4, frame.data(), p);
    int kb =
        disp_output_fill_ref(reinterpret_cast<uint8_t*>(b.data()), pitch_px * 4, frame.data(), p);
    // Equal codes show that both versions chose the same way of filling; the buffer comparison
    // then covers the padding as well as the picture.
    EXPECT_EQ(ka, kb);
    EXPECT_TRUE(a == b) << c.fw << "x" << c.fh << " -> " << c.ow << "x" << c.oh;
  }
}

TEST_F(DispOutputTest, RowCopyKeepsInsideASmallerSurface) {
  // These globals are shared with the rest of the test program and are put back by hand at the
  // end. The checks are EXPECT, which carries on after a failure; an ASSERT would return before
  // the restore.
  const int32_t sw = screen_width, sh = screen_height;
  screen_width = 8;
  screen_height = 4;
  auto frame = random_frame(8, 4, 17);
  // Exact-size surfaces: a write past them is caught by the address checker.
  struct surf_case {
    int w, h, pitch_px;
  };
  for (const auto& c : {surf_case{5, 3, 5}, surf_case{8, 4, 9}, surf_case{12, 6, 12}}) {
    std::vector<uint32_t> surf(static_cast<size_t>(c.pitch_px) * c.h, kFill);
    disp_copy_rows(reinterpret_cast<uint8_t*>(surf.data()), frame.data(), c.pitch_px * 4, c.w, c.h);
    // The copied area is the smaller of frame and surface in each direction: 5x3 gets 5 columns of
    // 3 rows, while 12x6 gets 8x4 and keeps its fill elsewhere.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.pitch_px; ++x)
        EXPECT_EQ(surf[y * c.pitch_px + x], (x < 8 && x < c.w && y < 4) ? frame[y * 8 + x] : kFill)
            << c.w << "x" << c.h << " at " << x << "," << y;
  }
  screen_width = sw;
  screen_height = sh;
}
