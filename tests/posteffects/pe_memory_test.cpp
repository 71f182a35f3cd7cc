// Frame-memory effects (screenshot, feedback, merge, fader snap, overlay) with exact pixels on
// small frames, and every colour and memory effect run for a few frames at odd sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/imgcache.h"
#include "gfx/pe_kernels.h"
#include "gfx/picture.h"
#include "gfx/tga_writer.h"
#include "core/globals.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/lumakey_tables.h"
#include "posteffects/chain/pe_run.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx.h"
#include "tests/posteffects/pe_stage_fixture.h"
#include "tests/test_support.h"

namespace {
uint32_t px(int r, int g, int b, int a = 0) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}
uint32_t blend(uint32_t d, uint32_t s, int L) {
  uint32_t o = 0;
  for (int k = 0; k < 32; k += 8) {
    const int dv = (d >> k) & 255, sv = (s >> k) & 255;
    o |= static_cast<uint32_t>(dv + (((sv - dv) * L) >> 8)) << k;
  }
  return o;
}

class PeMemory : public PeStage {
 protected:
  void TearDown() override {
    imgcache_clear();
    for (auto& p : pics_) img_free(&p);
    PeStage::TearDown();
  }
  // Pictures added to the cache, then the overlay list made from it.
  image* add_picture(const char* name, int32_t w, int32_t h, bool grey) {
    image& p = pics_[n_pics_++];
    if (grey) img_alloc8(&p, w, h);
    else img_alloc32(&p, w, h);
    imgcache_add(&p, name, "test");
    pe_refresh_picture_list();
    return &p;
  }
  image pics_[4]{};
  int n_pics_ = 0;
};

TEST_F(PeMemory, FeedbackOrderDecidesWhichCaptureIsMixed) {
  start(4, 2);
  line("feedback");
  // Level 0, no generator: IN records, OUT is inactive.
  EXPECT_TRUE(pe_feedback_in_active(&b_));
  EXPECT_FALSE(pe_feedback_out_active(&b_));
  const uint32_t x = px(200, 0, 100), y = px(0, 100, 40);
  EXPECT_EQ(render_solid(x)[0], x);
  EXPECT_EQ(pe_feedback_buf[1][3], x);
  line("feedback_level,128");
  // OUT (effect 4) runs before IN (effect 44): the previous frame's capture.
  EXPECT_EQ(render_solid(y)[0], blend(y, x, 128));
  EXPECT_EQ(pe_feedback_buf[1][0], blend(y, x, 128));
  // OUT after IN: the same frame's capture, so a cross-fade with itself.
  line("pipeline,feedback_out,0,30");
  EXPECT_EQ(render_solid(x)[0], x);
  // Direction down, cross: the memory blended towards the frame at 255 - L becomes the frame
  // (and FEEDBACK IN, later in the pipeline, keeps that result).
  line("pipeline,feedback_in,0,40");
  line("feedback_level_dir,down");
  line("feedback_level,100");
  EXPECT_EQ(render_solid(y)[1], blend(x, y, 155));
  EXPECT_EQ(pe_feedback_buf[1][1], blend(x, y, 155));
}

TEST_F(PeMemory, MergeOutUsesTheMergeMemory) {
  start(4, 2);
  line("merge");
  line("merge_level,255");
  line("merge_fader,lumacut");
  const uint32_t x = px(10, 20, 30), y = px(1, 1, 1);
  // MERGE IN (effect 2) before MERGE OUT (54): the frame's own copy above the cut.
  EXPECT_EQ(render_solid(x)[2], x);
  line("merge_level,0");
  EXPECT_FALSE(pe_merge_out_active(&b_));
  EXPECT_EQ(render_solid(y)[2], y);
  EXPECT_EQ(pe_merge_buf[1][2], y);
}

TEST_F(PeMemory, ScreenshotRequestThenHold) {
  start(4, 2);
  b_.screenshot_take = 1;
  const uint32_t x = px(5, 6, 7), y = px(70, 60, 50);
  EXPECT_EQ(render_solid(x), solid(8, x));
  EXPECT_EQ(b_.screenshot_held, 1);
  EXPECT_EQ(b_.screenshot_take, 0);
  EXPECT_EQ(render_solid(y), solid(8, x));
  line("gray");  // later effects work on the still picture
  EXPECT_EQ(render_solid(y)[0], px(5, 5, 5, 5));
  b_.screenshot_held = 0;
  line("gray,off");
  EXPECT_EQ(render_solid(y)[0], y);
}

TEST_F(PeMemory, MergeSwapsAlternate) {
  start(4, 2);
  line("merge_swap");
  uint32_t* const live = frame();
  const uint32_t x = px(1, 2, 3), y = px(4, 5, 6), z = px(7, 8, 9);
  // The memory starts cleared; every frame shows the one kept by the swap before.
  EXPECT_EQ(render_solid(x)[0], 0u);
  EXPECT_NE(frame(), live);
  EXPECT_EQ(render_solid(y)[0], x);
  EXPECT_EQ(frame(), live);
  EXPECT_EQ(render_solid(z)[0], y);
  EXPECT_EQ(pe_merge_buf[1][0], z);
}

TEST_F(PeMemory, FaderSnapWritesTheCurrentMapNotItsThumbWithoutGui) {
  start(4, 2);
  const int32_t count0 = fader_map_count, map0 = mix_state.fader_map;
  const uint8_t gui0 = gui_present;
  const fader_map_entry saved[2] = {fader_maps[0], fader_maps[1]};
  std::vector<uint8_t> plane(4 * 3, 9), thumb(32 * 24, 0x77);
  fader_maps[1] = fader_map_entry{};
  fader_maps[1].picture = image{1, 4, 2, plane.data(), nullptr, nullptr, 0};
  fader_maps[1].thumb = image{1, 32, 24, thumb.data(), nullptr, nullptr, 0};
  fader_map_count = 2;
  mix_state.fader_map = 1;
  gui_present = 0;
  b_.fader_snap_take = 1;
  const std::vector<uint32_t> in = {px(30, 60, 90), px(255, 255, 255), 0, px(1, 1, 1), px(0, 0, 2), 5, 6, 7};
  put(in);
  EXPECT_EQ(render(), in);  // the frame is not changed
  EXPECT_EQ(b_.fader_snap_take, 0);
  EXPECT_EQ(plane, (std::vector<uint8_t>{60, 255, 0, 1, 0, 1, 2, 2, 9, 9, 9, 9}));
  EXPECT_EQ(thumb, std::vector<uint8_t>(32 * 24, 0x77));
  gui_present = 1;
  b_.fader_snap_take = 1;
  fill(px(30, 60, 90));
  render();
  EXPECT_EQ(thumb[0], 60);
  gui_present = gui0;
  mix_state.fader_map = map0;
  fader_maps[0] = saved[0];
  fader_maps[1] = saved[1];
  fader_map_count = count0;
}

TEST_F(PeMemory, OverlayLargerThanTheFrameIsCentredAndClipped) {
  start(4, 2);
  imgcache_clear();
  image* p = add_picture("big", 8, 4, false);
  uint32_t* pp = reinterpret_cast<uint32_t*>(p->pixels);
  for (int32_t i = 0; i < 32; ++i) pp[i] = px(i + 1, 0, 0, 0xFF);
  line("overlay");
  line("overlay_pic,big");
  line("overlay_fader,lumacut");
  line("overlay_level,255");
  // Centred: (4 - 8) >> 1 = -2, (2 - 4) >> 1 = -1; lumacut at 255 copies every lit pixel.
  auto out = render_solid(0);
  EXPECT_EQ(out[0], pp[1 * 8 + 2]);
  EXPECT_EQ(out[3], pp[1 * 8 + 5]);
  EXPECT_EQ(out[4], pp[2 * 8 + 2]);
  line("overlay_pos_x,1");
  EXPECT_EQ(render_solid(0)[0], pp[1 * 8 + 1]);
  // Far off the frame: nothing drawn, the frame stays.
  line("overlay_pos_x,9000");
  EXPECT_EQ(render_solid(px(1, 2, 3)), solid(8, px(1, 2, 3)));
}

TEST_F(PeMemory, OverlayAlfaWithAGreyPicture) {
  start(4, 2);
  imgcache_clear();
  image* p = add_picture("grey", 2, 2, true);
  for (int i = 0; i < 4; ++i) p->pixels[i] = 127;
  line("overlay");
  line("overlay_pic,grey");
  line("overlay_fader,alfa");
  line("overlay_level,255");
  // Opacity 255: plain grey; the picture sits at (1, 0).
  auto out = render_solid(px(0, 0, 0, 0x40));
  EXPECT_EQ(out[1], px(127, 127, 127));
  EXPECT_EQ(out[0], px(0, 0, 0, 0x40));
  // Opacity 200: the colour table's row 100 over a black frame; the fourth byte kept.
  line("overlay_level,200");
  out = render_solid(px(0, 0, 0, 0x40));
  EXPECT_EQ(out[5], px(100, 100, 100, 0x40));
  EXPECT_EQ(out[3], px(0, 0, 0, 0x40));
}

TEST_F(PeMemory, OverlayAlfaWithAColourPictureUsesItsAlpha) {
  start(4, 2);
  imgcache_clear();
  image* p = add_picture("rgba", 2, 1, false);
  uint32_t* pp = reinterpret_cast<uint32_t*>(p->pixels);
  pp[0] = px(100, 50, 200, 254);
  pp[1] = px(9, 9, 9, 0);  // transparent
  line("overlay");
  line("overlay_pic,rgba");
  line("overlay_fader,alfa");
  line("overlay_level,255");
  // At (1, 0): level alpha >> 1 through the colour table; the frame's fourth byte stays.
  auto out = render_solid(px(0, 0, 0, 0x40));
  EXPECT_EQ(out[1], px(100, 50, 200, 0x40));
  EXPECT_EQ(out[2], px(0, 0, 0, 0x40));
  // Opacity 200: level 254 x 200 >> 9 = 99, row 99 of the colour table over black.
  line("overlay_level,200");
  out = render_solid(px(0, 0, 0, 0x40));
  EXPECT_EQ(out[1], px(77, 38, 155, 0x40));
}

TEST_F(PeMemory, OverlayStepWrapsRoundTheList) {
  start(4, 2);
  imgcache_clear();
  image* a = add_picture("a", 1, 1, true);
  image* b = add_picture("b", 1, 1, true);
  image* c = add_picture("c", 1, 1, true);
  ASSERT_EQ(pe_overlay_count, 3);
  line("overlay");
  line("overlay_pic,c");
  EXPECT_EQ(pe_overlay_picture(&b_, 1), c);
  line("overlay_pic_len,5");
  line("overlay_pic_len_gen,1");
  b_.pe_gen_set[0].out1 = 2;  // step 2 past entry 2: entry 1
  EXPECT_EQ(pe_overlay_picture(&b_, 1), b);
  b_.pe_gen_set[0].out1 = 4;
  EXPECT_EQ(pe_overlay_picture(&b_, 1), a);
  // A pair code on the step adds nothing.
  line("overlay_pic_len_gen,34");
  EXPECT_EQ(pe_overlay_picture(&b_, 1), c);
  imgcache_clear();
  pe_refresh_picture_list();
  EXPECT_EQ(pe_overlay_picture(&b_, 1), nullptr);
  line("overlay_level,200");
  EXPECT_EQ(render_solid(px(3, 4, 5))[0], px(3, 4, 5));
}

// FEEDBACK OUT, MERGE OUT and OVERLAY at level 100 in both directions, on four pixels worked out
// apart from the code (tests/worked_values.py): up blends the memory into the frame at 100; down
// blends the frame into the memory at 255 - 100, except lumashade, which keeps 100, and the
// memory becomes the frame. Lumakey and colorize (modes 1 and 3) stand beside lumashade (2).
TEST_F(PeMemory, DirectionDownKeepsTheLevelOnlyForLumashade) {
  start(2, 2);
  mix_lumakey_table_build(1, 0);  // the row's key slot as start-up leaves it
  const std::vector<uint32_t> frame_px = {0x11785A0Au, 0x226428C8u, 0x33AAFA1Eu, 0x44B4A0FFu};
  const std::vector<uint32_t> memory_px = {0x5532463Cu, 0x668C148Cu, 0x7782C85Au, 0x883CFAFAu};
  imgcache_clear();
  image* pic = add_picture("memory", 2, 2, false);
  std::memcpy(pic->pixels, memory_px.data(), 16);
  for (const char* l : {"feedback,100", "merge,100", "overlay,100", "overlay_pic,memory"}) line(l);
  struct Case {
    const char* mode;
    const char* dir;
    uint32_t want[4];
  };
  const Case cases[] = {
      {"cross", "up", {0x2B5C521Du, 0x3C7320B0u, 0x4D9AE635u, 0x5E85C3FDu}},
      {"cross", "down", {0x2B5C521Du, 0x3C7320B0u, 0x4D9AE635u, 0x5E84C3FDu}},
      {"lumakey", "up", {0x1177590Au, 0x2D6A24BDu, 0x499DE931u, 0x6677CDFCu}},
      {"lumakey", "down", {0x33544F23u, 0x397220B2u, 0x41A1EF2Au, 0x45B1A1FEu}},
      {"lumashade", "up", {0x11775909u, 0x225321A6u, 0x3373A914u, 0x44594F7Eu}},
      {"lumashade", "down", {0x552E4138u, 0x666D0F6Du, 0x77527F39u, 0x881A7070u}},
      {"colorize", "up", {0x072C2603u, 0x11400B80u, 0x1D68CF0Eu, 0x2B489CFAu}},
      {"colorize", "down", {0x072B2503u, 0x113F0A80u, 0x1C67CE0Eu, 0x2A479CFAu}},
  };
  struct Effect {
    const char* key;
    void (*process)(source_ctx*);
    uint32_t** memory;  // null: the overlay's picture, drawn into the work frame
  };
  const Effect effects[] = {{"feedback", pe_feedback_out_process, &pe_feedback_buf[1]},
                            {"merge", pe_merge_out_process, &pe_merge_buf[1]},
                            {"overlay", pe_overlay_process, nullptr}};
  for (const Effect& e : effects)
    for (const Case& c : cases) {
      line((std::string(e.key) + "_fader," + c.mode).c_str());
      line((std::string(e.key) + "_level_dir," + c.dir).c_str());
      put(frame_px);
      if (e.memory) std::memcpy(pe_stage_frame(*e.memory), memory_px.data(), 16);
      source_ctx r{};
      r.row = 1;
      r.params = &b_;
      r.frame = &frame_pool.frame_main;
      e.process(&r);
      EXPECT_EQ(got(), std::vector<uint32_t>(c.want, c.want + 4)) << e.key << " " << c.mode << " " << c.dir;
      // Down: the incoming frame is what the memory (or the overlay's work frame) keeps.
      const uint32_t* kept = e.memory ? *e.memory : pe_work_frame(1);
      if (std::string(c.dir) == "down") {
        EXPECT_EQ(std::vector<uint32_t>(kept, kept + 4), frame_px) << e.key << " " << c.mode;
      }
    }
}

// Every colour and frame-memory effect at once and one at a time, ten frames at sizes whose
// widths are no multiple of the vector widths (the sanitizer builds watch the memory).
struct sweep_size {
  int32_t w, h;
};
class PeSweep : public PeMemory, public ::testing::WithParamInterface<sweep_size> {};

TEST_P(PeSweep, TenFramesOfEveryEffect) {
  const sweep_size s = GetParam();
  start(s.w, s.h);
  imgcache_clear();
  image* big = add_picture("big", s.w + 31, s.h / 2 + 1, false);
  for (int64_t i = 0; i < static_cast<int64_t>(big->width) * big->height * 4; ++i) big->pixels[i] = static_cast<uint8_t>(i * 7);
  image* grey = add_picture("grey", 33, 17, true);
  for (int i = 0; i < 33 * 17; ++i) grey->pixels[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> plane(static_cast<size_t>(s.w) * (s.h + 1));
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(i * 13);
  const int32_t count0 = fader_map_count, map0 = mix_state.fader_map;
  const fader_map_entry saved = fader_maps[0];
  fader_maps[0] = fader_map_entry{};
  fader_maps[0].picture = image{1, s.w, s.h, plane.data(), nullptr, nullptr, 0};
  fader_map_count = 1;
  mix_state.fader_map = 0;
  const char* const sets[][8] = {
      {"gray"}, {"nega"}, {"strobo", "strobo_xfd,on", "strobo_delay,2"}, {"trashhold,100,rgb"},
      {"posterize,37"}, {"hue,201"}, {"saturation,127"}, {"red_level,10", "blue_level,200"}, {"gamma,40"},
      {"grad_map,90", "grad_map_fader,offset", "grad_interval_type,sin", "grad_interval,37"},
      {"grad_map,200", "grad_map_fader,offset", "grad_map_level_dir,down", "grad_interval_type,rnd"},
      {"feedback,200,offset"}, {"feedback,60,lumakey", "feedback_level_dir,down"},
      {"merge,130,offset", "merge_level_dir,down", "merge_swap"}, {"merge,90,colorize"},
      {"overlay,150,offset", "overlay_pic,big", "overlay_pos_x,-17"},
      {"overlay,150,alfa", "overlay_pic,big"}, {"overlay,99,alfa", "overlay_pic,grey", "overlay_pos_y,5"},
      {"overlay,210,lumashade", "overlay_pic,grey", "overlay_level_dir,down"},
  };
  uint32_t seed = 1;
  auto frames = [&](int32_t k) {
    for (int32_t f = 0; f < k; ++f) {
      for (int64_t i = 0; i < pixels(); ++i) frame()[i] = (seed = seed * 214013u + 2531011u);
      if (f == 3) b_.screenshot_take = 1;
      if (f == 5) b_.fader_snap_take = 1;
      render();
    }
  };
  for (const auto& set : sets) {
    for (const char* l : set)
      if (l) line(l);
    frames(10);
    line("init");
    b_.screenshot_held = 0;
  }
  for (const auto& set : sets)
    for (const char* l : set)
      if (l) line(l);
  frames(10);
  fader_maps[0] = saved;
  fader_map_count = count0;
  mix_state.fader_map = map0;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PeSweep, ::testing::Values(sweep_size{686, 384}, sweep_size{480, 640}));
}  // namespace

namespace {
// The one-stage runner over effects that hand the frame to a stage buffer: the picture saved is
// the frame the pipeline ended with, and the exchanged blocks are all released.
TEST(PeRunExchange, SavesTheExchangedFrame) {
  testsup::ScratchDir dir;
  std::vector<uint32_t> pic(6 * 4);
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = 0xFF000000u | static_cast<uint32_t>(i * 10) << 8 | 7;
  ASSERT_EQ(tga_save("in.tga", reinterpret_cast<const uint8_t*>(pic.data()), 6, 4, 2, false), 0);
  const std::string in = dir.path() + "/in.tga", out_name = dir.path() + "/out.tga";
  const char* swap[] = {"merge_swap"};
  ASSERT_EQ(pe_run(in.c_str(), swap, 1, 3, out_name.c_str()), 0);
  image out{};
  ASSERT_EQ(img_load(out_name.c_str(), &out, -1, -1), 0);
  ASSERT_EQ(out.width, 6);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(out.pixels)[9] & 0x00FFFFFFu, pic[9] & 0x00FFFFFFu);
  img_free(&out);
  const char* down[] = {"feedback,100,offset", "feedback_level_dir,down", "merge_swap", "grad_map,50"};
  EXPECT_EQ(pe_run(in.c_str(), down, 4, 4, out_name.c_str()), 0);
}
}  // namespace
