// asd in rows 0..3 on the render workers while GRAP MAP in row 1's stage reads map 1, which
// asd writes: the publishing at the tick keeps the two apart (ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/eng_render.h"
#include "app/eng_run.h"
#include "app/engine.h"
#include "core/bands.h"
#include "core/mem.h"
#include "core/pack.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/posteffects.h"
#include "gfx/image.h"
#include "gfx/scale.h"
#include "scene/asd.h"
#include "scene/scene.h"
#include "scene/scene_part.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Draws without GL: a pattern of the scene number and time, alpha varying.
class flat_part : public Prototype_Part {
 public:
  void render(int32_t fx, float t, float, float, float, float) override {
    auto* p = reinterpret_cast<uint32_t*>(pixels[0]);
    const uint32_t k = static_cast<uint32_t>(fx * 40 + static_cast<int>(t * 100));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        p[size_t(y) * width + x] = ((uint32_t(x + k) & 255) << 24) | (uint32_t(y) & 255) << 8 | (k & 255);
  }
  void preview(double*, scene_app*) override {}
  int init(scene_app*) override { return 1; }
};

Prototype_Part* make_flat_part() {
  auto* p = new flat_part;
  p->width = 1280;
  p->height = 720;
  p->alloc_pixels();
  return p;
}
}  // namespace

TEST(AsdThreads, RowsZeroToThreeBesideGrapMapOnMapOne) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini",
                      "nosound\ntimeline_play\nfps25\nfps_video=25\nres_x=160\nres_y=90\nrender_mth=4\nsource_asd\n");
  ASSERT_EQ(pack_open((testsup::build_dir() + "/sormandelix.dat").c_str()), 0);
  scene_part_maker = make_flat_part;
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  EXPECT_EQ(eng_render_mode, 4);
  EXPECT_EQ(scene_part_ready(), 1);
  ASSERT_GE(fader_map_count, 2);
  const int32_t idx = src_registry_find("asd");
  for (int32_t row = 0; row < 4; ++row) ASSERT_EQ(src_row_load(row, idx), 1);
  auto* b = reinterpret_cast<pe_settings*>(stage_blocks[1]);
  b->grad_map = 1;
  b->grad_map_pic = 1;
  b->grad_map_level = 200;
  EXPECT_EQ(eng_run_frames(60), 60);
  ASSERT_NE(asd_published(), nullptr);
  // The mask follows the published picture.
  const uint32_t* shown = asd_published();
  for (int i = 0; i < 160 * 90; i += 13) ASSERT_EQ(fader_maps[1].picture.pixels[i], uint8_t(~(shown[i] >> 24)));
  eng_shutdown();
  scene_part_maker = nullptr;
  pack_close();
}

// Publishing a frame of 1080 rows and more at the tick: the waiting render workers take bands of
// rows, and the picture and map 1's mask are those of the plain resampler (and of the copy where
// the sizes agree), whichever thread drew which rows.
TEST(AsdThreads, PublishingInRowBandsOfTheCrew) {
  const int32_t w0 = screen_width, h0 = screen_height;
  const uint8_t mode0 = eng_render_mode;
  eng_render_mode = 4;
  eng_render_start();
  ASSERT_TRUE(bands_ready());
  struct size_case {
    int32_t sw, sh, pw, ph;
  };
  for (const size_case c : {size_case{1296, 1080, 1280, 720}, size_case{1282, 1081, 1282, 1081}}) {
    screen_width = c.sw;
    screen_height = c.sh;
    asd_publish_reset();
    fader_maps_release();
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(img_alloc8(&fader_maps[i].picture, c.sw, c.sh));
      ASSERT_TRUE(img_alloc8(&fader_maps[i].thumb, 32, 24));
    }
    fader_map_count = 2;
    std::vector<uint32_t> p(size_t(c.pw) * size_t(c.ph));
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint32_t(i * 2654435761u) ^ uint32_t(i >> 7);
    asd_publish(reinterpret_cast<const uint8_t*>(p.data()), c.pw, c.ph);
    std::vector<uint32_t> want = p;
    if (c.pw != c.sw || c.ph != c.sh) {
      want.assign(size_t(c.sw) * size_t(c.sh), 0);
      gfx_scale_bilinear_rgba_ref(want.data(), c.sw, c.sh, p.data(), c.pw, c.ph, 0, 0);
    }
    ASSERT_NE(asd_published(), nullptr);
    ASSERT_EQ(std::memcmp(asd_published(), want.data(), want.size() * 4), 0) << c.sw;
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(fader_maps[1].picture.pixels[i], uint8_t(~(want[i] >> 24))) << c.sw << " " << i;
  }
  fader_maps_release();
  asd_publish_reset();
  eng_render_stop();
  eng_render_mode = mode0;
  screen_width = w0;
  screen_height = h0;
}
