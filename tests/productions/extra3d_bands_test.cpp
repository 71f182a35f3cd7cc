// extra3d's tumbling head (type 5) in bands of rows: the faces' fills and lines recorded once
// and drawn band by band, by the helpers of a rows' pass, give the frame the plain render draws
// alone, bit for bit, over a frame of noise, at every placement of the head (the small frames
// also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/lines.h"
#include "gfx/model.h"
#include "gfx/render_slot.h"
#include "gfx/trifill.h"
#include "sources/productions/extra3d.h"
#include "sources/productions/extra3d_list.h"
#include "tests/gfx/kernel_rng.h"

namespace {
// Random fills and lines, many past the frame, drawn through the list in uneven bands of rows
// (fewer and more than its buckets) and by the plain calls over the same noise.
TEST(Extra3dList, AnyBandsDrawThePlainCalls) {
  const int32_t keep_w = screen_width, keep_h = screen_height;
  const int32_t sizes[][2] = {{1280, 720}, {67, 41}, {33, 5}, {1, 9}, {2, 2}, {45, 1}};
  for (const auto& sz : sizes) {
    const int32_t w = sz[0], h = sz[1];
    screen_width = w;
    screen_height = h;
    kernel_rng r{uint32_t(w * 7 + h)};
    auto in = [&r](int32_t lo, int32_t hi) { return lo + int32_t(r.next() % uint32_t(hi - lo + 1)); };
    const std::vector<uint32_t> noise = kernel_noise(w, h + 1, r);
    std::vector<uint32_t> plain = noise;
    extra3d_list list;
    extra3d_list_clear(&list);
    const int items = w * h > 100000 ? 600 : 3000;
    for (int i = 0; i < items; ++i) {
      const uint8_t rgb[3] = {uint8_t(r.next()), uint8_t(r.next()), uint8_t(r.next())};
      if (i % 3 == 0) {
        int32_t sx[3], sy[3];
        for (int k = 0; k < 3; ++k) sx[k] = in(-w, 2 * w), sy[k] = in(-h, 2 * h);
        // Mostly small leaves near each other, as the subdivision makes.
        if (i % 9)
          for (int k = 1; k < 3; ++k) sx[k] = sx[0] + in(-9, 9), sy[k] = sy[0] + in(-9, 9);
        vertex v[3]{};
        face f{};
        for (int k = 0; k < 3; ++k) v[k].sx = sx[k], v[k].sy = sy[k];
        f.a = &v[0], f.b = &v[1], f.c = &v[2];
        gfx_fill_face(plain.data(), 0, &f, rgb);
        extra3d_list_fill(&list, sx, sy, rgb);
      } else {
        const int32_t x0 = in(-w / 2, w + w / 2), y0 = in(-h / 2, h + h / 2);
        const bool short_one = i % 2;
        const int32_t x1 = short_one ? x0 + in(-2, 2) : in(-w / 2, w + w / 2);
        const int32_t y1 = short_one ? y0 + in(-2, 2) : in(-h / 2, h + h / 2);
        const int32_t opacity = in(0, 300), skip = in(0, 1);
        gfx_line_aa(plain.data(), x0, y0, x1, y1, rgb, opacity, skip);
        extra3d_list_line(&list, x0, y0, x1, y1, rgb, opacity, skip);
      }
    }
    for (int32_t bands : {1, 3, 8, 13}) {
      std::vector<uint32_t> got = noise;
      for (int32_t b = 0; b < bands; ++b)
        extra3d_list_draw_rows(got.data(), list, h * b / bands, h * (b + 1) / bands);
      ASSERT_EQ(got, plain) << w << "x" << h << " in " << bands << " bands";
    }
  }
  screen_width = keep_w;
  screen_height = keep_h;
}

class Extra3dBands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(pack_open(SORM_BUILD_DIR "/sormandelix.dat"), 0);
    ASSERT_TRUE(extra3d_scene_init());
  }
  static void TearDownTestSuite() {
    extra3d_scene_release();
    r3d_slots_release();
    pack_close();
  }

  // One frame of type 5 over `start` at engine time t, alone (threads 1) or in a rows' pass.
  static std::vector<uint32_t> draw(const extra3d_params& p, int32_t t, const std::vector<uint32_t>& start,
                                    int threads) {
    std::vector<uint32_t> frame = start;
    extra3d_params block = p;
    uint32_t* var = frame.data();
    source_ctx c{};
    c.row = 1;
    c.params = &block;
    c.frame = &var;
    eng_time_ms = t;
    if (threads > 1) {
      row_bands_open(threads);
      std::vector<std::thread> helpers;
      for (int k = 1; k < threads; ++k) helpers.emplace_back(row_bands_help);
      extra3d_render(&c);
      row_bands_help();
      for (auto& h : helpers) h.join();
    } else {
      extra3d_render(&c);
    }
    return frame;
  }

  // Each placement of the head, its flare opening and open, the sweep at both ends.
  static void same_in_bands(int32_t w, int32_t h, int threads, size_t cases) {
    const int32_t keep_w = screen_width, keep_h = screen_height, keep_t = eng_time_ms;
    screen_width = w;
    screen_height = h;
    kernel_rng r{uint32_t(w * 131 + h)};
    const std::vector<uint32_t> noise = kernel_noise(w, h + 1, r);
    const struct {
      int32_t phase, since_ms;
      float swing;
    } set[] = {{0, 5000, 25.0f}, {1, 150, -50.0f}, {2, 900, 51.0f}, {3, 12000, 0.0f}};
    int64_t lit = 0;
    for (size_t k = 0; k < cases && k < std::size(set); ++k) {
      extra3d_params p{};
      p.type = 5;
      p.phase = set[k].phase;
      p.swing = set[k].swing;
      p.start_ms = 1000;
      const int32_t t = 1000 + set[k].since_ms;
      const std::vector<uint32_t> one = draw(p, t, noise, 1), many = draw(p, t, noise, threads);
      for (size_t i = 0; i < one.size(); ++i)
        ASSERT_EQ(one[i], many[i]) << w << "x" << h << " phase " << set[k].phase << " pixel " << i;
      for (int64_t i = 0; i < int64_t{w} * h; ++i) lit += (one[size_t(i)] & 0xFFFFFF) != 0;
    }
    EXPECT_GT(lit, 0) << w << "x" << h;
    screen_width = keep_w;
    screen_height = keep_h;
    eng_time_ms = keep_t;
  }
};

TEST_F(Extra3dBands, FourThreadsDrawTheOneThreadFrame) {
  // Frames much smaller than the head keep none of its faces (each corner within 8 frames).
  const int32_t sizes[][2] = {{161, 91}, {97, 67}, {131, 149}};
  for (const auto& s : sizes) same_in_bands(s[0], s[1], 4, 4);
}

TEST_F(Extra3dBands, TwoThreadsDrawTheOneThreadFrameAt1280x720) { same_in_bands(1280, 720, 2, 1); }
}  // namespace
