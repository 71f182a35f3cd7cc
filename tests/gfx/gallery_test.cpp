// Every blit, blitter, raster primitive, ring and disc drawn across every edge and corner of a
// 1280x720 frame, with guard areas around it that must stay untouched.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/mem.h"
#include "gfx/blit.h"
#include "gfx/blitters.h"
#include "gfx/coltab.h"
#include "gfx/random.h"
#include "gfx/raster.h"
#include "gfx/rings.h"

namespace {
// The guard is 4096 pixels on each side, three whole rows at width 1280 (3840) and just under
// three at 1366 (4098), so a write farther out than that is not noticed here.
constexpr uint32_t kGuard = 0xA5C3E1F7u;
constexpr size_t kGuardPixels = 4096;

// draw_gallery points the global frame_target at a vector local to itself. TearDown puts the three
// saved globals back, so no later test draws into freed memory or with the wrong screen size.
struct GalleryTest : ::testing::Test {
  static void SetUpTestSuite() { gfx_init(); }
  void SetUp() override {
    saved_w = screen_width;
    saved_h = screen_height;
    saved_target = frame_target;
  }
  void TearDown() override {
    screen_width = saved_w;
    screen_height = saved_h;
    frame_target = saved_target;
  }
  int32_t saved_w = 0, saved_h = 0;
  uint32_t* saved_target = nullptr;
};
void draw_gallery(int W, int H) {
  screen_width = W;
  screen_height = H;
  // One allocation holds guard, frame, guard, all filled with kGuard. The frame f starts
  // kGuardPixels in, so row -1 lands in the front guard.
  std::vector<uint32_t> buf(kGuardPixels * 2 + static_cast<size_t>(W) * H, kGuard);
  uint32_t* f = buf.data() + kGuardPixels;
  std::vector<uint32_t> second(static_cast<size_t>(W) * H);
  std::mt19937 rng(11);
  for (auto& p : second) p = rng();
  // gfx_blit_add_fold and gfx_invert_frame480 are handed no frame pointer, so the globals must
  // describe the guarded buffer before they run.
  frame_target = f;
  gfx_clear(f);

  std::vector<uint8_t> b32(37 * 23 * 4), b8(37 * 23);
  for (auto& b : b32) b = static_cast<uint8_t>(rng());
  for (auto& b : b8) b = static_cast<uint8_t>(rng());
  image p32{}, p8{};
  p32.kind = 2;
  p32.width = 37;
  p32.height = 23;
  p32.pixels = b32.data();
  p8.kind = 1;
  p8.width = 37;
  p8.height = 23;
  p8.pixels = b8.data();
  const uint8_t col[3] = {250, 120, 30};

  // Chosen for an image 37 wide and 23 high. At x = -40 it lies wholly outside, at -36 one column
  // shows, at W - 37 it sits flush with the right edge, at W - 1 one column shows, and at W none
  // does. The ys do the same for rows.
  const int xs[] = {-40, -36, -20, -1, 0, W / 2, W - 37, W - 20, W - 1, W, W + 5};
  const int ys[] = {-30, -22, -10, -1, 0, H / 2, H - 23, H - 10, H - 1, H, H + 5};
  // Source offsets: {36, 22} leaves only the last image pixel, {37, 23} is just past it, {100, 0}
  // is far past, and {-5, -4} starts before the image.
  const int offs[][2] = {{0, 0}, {3, 2}, {-5, -4}, {36, 22}, {37, 23}, {100, 0}};
  for (int x : xs)
    for (int y : ys)
      for (auto& o : offs) {
        const int sx = o[0], sy = o[1];
        // The flag w & 1 is 1 for w = -1 and 0 for 0, 20 and 500; 500 is wider than the image.
        for (int w : {-1, 0, 20, 500})
          gfx_blit(f, x, y, w, -1, &p32, sx, sy, static_cast<uint8_t>(w & 1), 0, 180);
        gfx_blit(f, x, y, -1, -1, &p32, sx, sy, 0, 0x80C0FF, 255);
        gfx_blit(f, x, y, -1, -1, &p32, sx, sy, 1, 0x80C0FF, 255);
        gfx_blit(f, x, y, -1, -1, &p32, sx, sy, 1, 0, 255);
        gfx_blit_layer(f, x, y, -1, -1, &p32, sx, sy, 0, 0, 255);
        gfx_blit_layer(f, x, y, -1, -1, &p32, sx, sy, 1, 0, 90);
        gfx_blit_copy(f, x, y, -1, -1, &p32, sx, sy);
        gfx_blit_add(f, x, y, -1, -1, &p32, sx, sy);
        gfx_blit_add_scaled(f, x, y, -1, -1, &p32, sx, sy, 99);
        gfx_blit_multiply(f, x, y, -1, -1, &p32, sx, sy);
        gfx_blit_add_fold(x, y, -1, -1, &p32, sx, sy);
        gfx_blit_keyed(f, x, y, -1, -1, &p32, sx, sy, 0);
        gfx_blit_grey8(f, x, y, -1, -1, &p8, sx, sy);
        gfx_blit_grey8_alpha(f, x, y, -1, -1, &p8, sx, sy, 77);
        gfx_blit_grey8_keyed(f, x, y, -1, -1, &p8, sx, sy, 3);
        gfx_blit_mask8_colour(f, x, y, -1, -1, &p8, sx, sy, col);
        gfx_blit_add_mask8(f, x, y, -1, -1, &p8, sx, sy, 200, col);
        gfx_blit_add_mask8(f, x, y, -1, -1, &p8, sx, sy, 200, nullptr);
      }
  gfx_srand(7);
  for (int x : xs)
    for (int y : ys) {
      gfx_fill_rect(f, x - 15, y - 9, x + 15, y + 9, col);
      gfx_fill_rect_xor(f, x - 4, y - 30, x + 40, y + 3, col);
      gfx_rect(f, x - 8, y - 8, x + 8, y + 8, col);
      gfx_rect_aa(f, x - 9, y - 5, x + 9, y + 5, col, 150);
      gfx_put_pixel(f, x, y, 0xFFFFFFFFu);
      gfx_put_pixel_alpha(f, x, y, 0x123456, 100);
      // Radius 400 spans 800 rows, more than either frame height, so a ring centred at H / 2
      // crosses the top and bottom edges at once.
      for (int r : {0, 1, 2, 7, 60, 400}) {
        gfx_ring(f, x, y, r, col);
        gfx_ring_alpha(f, x, y, r + 1, col, 128);
        gfx_ring_random_octants(f, x, y, r + 2, 128, col);
        gfx_ring_aa(f, x, y, r + 3, col, 200);
        gfx_ring_aa(f, x, y, -r, col, 255);
        gfx_ring_aa_random_octants(f, x, y, r + 4, 200, col, 90);
        gfx_disc_aa(f, x, y, r, col, 120);
        gfx_fill_disc_frame(f, x, y, r + 5, second.data(), 170);
      }
    }
  std::vector<uint8_t> u(static_cast<size_t>(W) * H), v(u.size());
  for (auto& b : u) b = static_cast<uint8_t>(rng());
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  // 65536 entries give one for each pair of a u byte and a v byte.
  std::vector<uint32_t> table(65536);
  for (auto& t : table) t = rng() & 0xFFFFFF00u;
  gfx_uv_map_keyed(u.data(), v.data(), table.data(), 200, 100);
  gfx_invert_frame480();
  std::vector<uint8_t> plane(u.size());
  gfx_extract_channel(plane.data(), f, 2);

  // A failed ASSERT leaves draw_gallery only, so the test still goes on to its next frame size.
  for (size_t i = 0; i < kGuardPixels; ++i) {
    ASSERT_EQ(buf[i], kGuard) << "before the frame, pixel " << i;
    ASSERT_EQ(buf[kGuardPixels + static_cast<size_t>(W) * H + i], kGuard) << "after, pixel " << i;
  }
  // Each corner region was drawn.
  for (int cy : {0, H - 1})
    for (int cx : {0, W - 1}) EXPECT_NE(f[cy * W + cx], 0u) << cx << "," << cy;
}

}  // namespace

TEST_F(GalleryTest, EveryPrimitiveAcrossEveryEdgeAndCorner) {
  draw_gallery(1280, 720);
  // 1366 is not a multiple of 4, unlike 1280, so rows end on a partial group of pixels.
  draw_gallery(1366, 768);
}
