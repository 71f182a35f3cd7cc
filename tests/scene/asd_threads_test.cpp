// asd in rows 0..3 on the render workers while GRAP MAP in row 1's stage reads map 1, which
// asd writes: the publishing at the tick keeps the two apart (ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/mem.h"
#include "core/pack.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/posteffects.h"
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
