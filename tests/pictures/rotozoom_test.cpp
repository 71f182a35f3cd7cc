// rotozoom: its two tiled layers against the kernel drawn here, the layer's angle and zoom with
// their spin and wobbles, the buffer exchange at full opacity, the blends (displacement shown,
// keying through its own tables), lines and keys.
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/kernels/rotozoom_tiled.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;

struct roto_head {
  int32_t blend, alfa, alfa_t, alfa_a, spare0, p1, p2;
};

class Rotozoom : public Pictures {
 protected:
  std::vector<image> pics;
  std::vector<uint8_t> params;
  uint32_t* F = nullptr;
  void SetUp() override {
    Pictures::SetUp();
    rotozoom_pool_release();
    F = frame.data();
  }
  void TearDown() override {
    rotozoom_pool_release();
    Pictures::TearDown();
    for (image& p : pics) img_free(&p);
  }
  void pictures(int n) {
    pics.assign(size_t(n), image{});
    for (int k = 0; k < n; ++k) {
      img_alloc32(&pics[size_t(k)], 24 + 8 * k, 20 + 4 * k);
      auto* px = reinterpret_cast<uint32_t*>(pics[size_t(k)].pixels);
      for (int i = 0; i < pics[size_t(k)].width * pics[size_t(k)].height; ++i)
        px[i] = pictest::pixel_of(i * 7 + k) | uint32_t(k) << 24;
      imgcache_add(&pics[size_t(k)], ("pic" + std::to_string(k)).c_str(), "browser");
    }
    send(SRC_MSG_POOL_READY);
  }
  source_ctx send(int32_t msg, const char* line = nullptr, input_record* in = nullptr) {
    source_ctx ctx{};
    ctx.name = "rotozoom";
    ctx.params = params.empty() ? nullptr : params.data();
    ctx.line = line;
    ctx.input = in;
    ctx.write_line = pictest::collect;
    ctx.frame = &F;
    rotozoom_proc(msg, &ctx);
    return ctx;
  }
  void reset() {
    params.clear();
    const source_ctx c = send(SRC_MSG_RESET);
    params.assign(static_cast<const uint8_t*>(c.live_block), static_cast<const uint8_t*>(c.live_block) + c.block_size);
  }
  void load(const std::string& l) { send(SRC_MSG_LOAD_LINE, l.c_str()); }
  std::vector<std::string> save() {
    pictest::lines().clear();
    send(SRC_MSG_SAVE);
    return pictest::lines();
  }
  void key(uint8_t k) {
    input_record in{};
    in.kind = 2;
    in.key = k;
    send(SRC_MSG_INPUT, nullptr, &in);
  }
  roto_head& head() { return *reinterpret_cast<roto_head*>(params.data()); }
  // A layer drawn by the kernel at a fixed angle (ans / 128 of a half turn) and zoom.
  std::vector<uint32_t> layer(int k, int x, int y, int ans, int zms) {
    std::vector<uint32_t> out(size_t(screen_width) * (screen_height + 1), 0);
    pe_rotozoom_tiled_ref(out.data(), &pics[size_t(k)], y, x, static_cast<float>(2.0 * ans * 0.01227184630078125),
                          static_cast<float>(zms * 0.0078125));
    return out;
  }
  // A layer drawn by the kernel at an angle and zoom worked out apart from the source.
  std::vector<uint32_t> layer_at(int k, int x, int y, float angle, float zoom) {
    std::vector<uint32_t> out(size_t(screen_width) * (screen_height + 1), 0);
    pe_rotozoom_tiled_ref(out.data(), &pics[size_t(k)], y, x, angle, zoom);
    return out;
  }
  bool frame_is(const uint32_t* a, const std::vector<uint32_t>& b) {
    return std::equal(a, a + size_t(screen_width) * screen_height, b.begin());
  }
};

TEST_F(Rotozoom, FullOpacityExchangesLayerOneIntoTheFrame) {
  pictures(2);
  reset();
  for (const char* l : {"alfa,255", "p2,pic1", "ans1,10", "x1,5", "y1,-7", "zms1,100"}) load(l);
  uint32_t* old_frame = F;
  uint32_t* old_work = pe_work_frame(0);
  eng_time_ms = 1000;
  send(SRC_MSG_RENDER);
  EXPECT_EQ(F, old_work);
  EXPECT_EQ(pe_work_frame(0), old_frame);
  EXPECT_TRUE(frame_is(F, layer(0, 5, -7, 10, 100)));
  // Opacity 0: layer 2 straight into the frame, no exchange.
  for (const char* l : {"alfa,0", "ans2,33", "x2,-3", "y2,9", "zms2,200"}) load(l);
  uint32_t* before = F;
  send(SRC_MSG_RENDER);
  EXPECT_EQ(F, before);
  EXPECT_TRUE(frame_is(F, layer(1, -3, 9, 33, 200)));
}

// Layer 1 at full opacity, its angle and zoom worked out from the rules: angle = ans x pi / 128,
// plus 2 (t mod anp) pi / anp, negated with adir, plus ana x 0.0078125 x sin(2 pi (t mod ant) /
// ant); zoom = zms / 128 + zma / 256 x sin(2 pi (t mod zmt) / zmt), each step kept as a float.
TEST_F(Rotozoom, AnglesSpinAndWobbleZoomsWobble) {
  struct wobble_case {
    std::vector<std::string> lines;
    int32_t t;
    float angle, zoom;
  };
  const wobble_case cases[] = {
      // pi / 4 + 0.5 sin(pi / 2); 0.75 + 0.25 sin(pi / 4).
      {{"ans1,32", "anp1,0", "adir1,0", "ant1,1000", "ana1,64", "zms1,96", "zmt1,2000", "zma1,64"}, 250,
       1.28539824f, 0.926776707f},
      // -(10 pi / 128 + 2468 pi / 3000) + 1.5625 sin(2 pi 534 / 700) = -2.82993 - 1.55740; zoom 1.
      {{"ans1,10", "anp1,3000", "adir1,1", "ant1,700", "ana1,200", "zms1,128", "zmt1,0", "zma1,0"}, 1234,
       -4.38732481f, 1.0f},
      // 200 pi / 128 - 0.78125 sin(2 pi 721 / 900); 1.5625 - 0.3125 sin(2 pi 321 / 500).
      {{"ans1,200", "anp1,0", "adir1,0", "ant1,900", "ana1,-100", "zms1,200", "zmt1,500", "zma1,-80"}, 4321,
       5.65004778f, 1.80576944f},
  };
  pictures(2);
  reset();
  for (const char* l : {"alfa,255", "x1,6", "y1,-4"}) load(l);
  for (const wobble_case& c : cases) {
    for (const std::string& l : c.lines) load(l);
    eng_time_ms = c.t;
    send(SRC_MSG_RENDER);
    EXPECT_TRUE(frame_is(F, layer_at(0, 6, -4, c.angle, c.zoom))) << "t " << c.t;
  }
}

TEST_F(Rotozoom, BlendsMixTheLayers) {
  pictures(2);
  reset();
  for (const char* l : {"p2,pic1", "ans1,40", "zms2,90"}) load(l);
  eng_time_ms = 500;
  const auto l1 = layer(0, 0, 0, 40, 128), l2 = layer(1, 0, 0, 0, 90);
  // 126 and 127 either side of the displacement's switch to its second form.
  for (const int level : {100, 126, 127, 200}) {
    load("alfa," + std::to_string(level));
    // 0: an even cross-fade at 128; here at the level.
    load("blend,0");
    send(SRC_MSG_RENDER);
    auto want = l2;
    mix_blend_frames(want.data(), l1.data(), level, -1);
    EXPECT_TRUE(frame_is(F, want)) << level;
    // 1: keyed by layer 1's brightness through tables of the same level-0 shape as a row's slot.
    load("blend,1");
    send(SRC_MSG_RENDER);
    want = l2;
    mix_blend_lumakey(0, want.data(), l1.data(), level, -1);
    EXPECT_TRUE(frame_is(F, want)) << level;
    // 7: layer 2 displaced by layer 1, computed in the work frame and shown.
    load("blend,7");
    uint32_t* old_work = pe_work_frame(0);
    send(SRC_MSG_RENDER);
    EXPECT_EQ(F, old_work);
    want = l1;
    if (level < 127) {
      mix_displace_frame(want.data(), l2.data(), want.data(), level);
    } else {
      mix_displace_frame(want.data(), l2.data(), want.data(), 255 - level);
      mix_blend_frames(want.data(), l2.data(), 2 * level - 256, -1);
    }
    EXPECT_TRUE(frame_is(F, want)) << level;
    EXPECT_FALSE(frame_is(F, l2));
  }
  // Every blend, also without pictures, stays inside the frames.
  for (int b = -1; b <= 10; ++b) {
    load("blend," + std::to_string(b));
    send(SRC_MSG_RENDER);
  }
  rotozoom_pool_release();
  for (int b = 0; b <= 9; ++b) {
    load("blend," + std::to_string(b));
    send(SRC_MSG_RENDER);
  }
}

TEST_F(Rotozoom, LinesSaveTwentySixAndLoadUnclamped) {
  pictures(8);
  reset();
  auto lines = save();
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines.front(), "blend,0");
  EXPECT_EQ(lines[4], "p1,pic0");
  EXPECT_EQ(lines[16], "zms1,128");
  EXPECT_EQ(lines.back(), "y2,0");
  load("zms1,300");
  load("adir1,256");
  load("alfa_t,-700");
  lines = save();
  EXPECT_EQ(lines[16], "zms1,300");
  EXPECT_EQ(lines[7], "adir1,0");
  EXPECT_EQ(lines[2], "alfa_t,-700");
  // Zooms past the panel's range step inside the picture.
  for (const char* l : {"alfa,255", "zmt1,1000", "zma1,256", "zms2,100000", "zmt2,-3", "zma2,-100000", "anp1,-7"})
    load(l);
  for (int t : {0, 250, 777}) {
    eng_time_ms = t;
    send(SRC_MSG_RENDER);
  }
  load("alfa,128");
  send(SRC_MSG_RENDER);
  int mark = log_count();
  load("p1,7");
  EXPECT_TRUE(testsup::log_has_since(mark, "Rotozoom: image1 7 not found"));
  EXPECT_EQ(head().p1, 7);
  mark = log_count();
  load("p2,9");
  EXPECT_TRUE(testsup::log_has_since(mark, "Rotozoom: image2 9 not found"));
  EXPECT_EQ(head().p2, 0);
  load("p2,pic3");
  EXPECT_EQ(head().p2, 3);
  load("p1,-5");
  EXPECT_EQ(head().p1, 7);
  send(SRC_MSG_RENDER);
}

TEST_F(Rotozoom, KeysStepPicturesAndBlends) {
  reset();
  key('X');
  EXPECT_EQ(head().blend, 0);  // no pictures: keys do nothing
  pictures(5);
  load("blend,9");
  key('X');
  EXPECT_EQ(head().blend, 0);
  key('Z');
  EXPECT_EQ(head().blend, 9);
  key('Q');
  EXPECT_EQ(head().p1, 4);
  key('W');
  EXPECT_EQ(head().p1, 0);
  key('A');
  EXPECT_EQ(head().p2, 4);
  key('S');
  key('S');
  EXPECT_EQ(head().p2, 1);
  // A picture index past the list draws nothing of it, and saves as "unknown".
  load("p1,pic4");
  head().p1 = 99;
  EXPECT_EQ(save()[4], "p1,unknown");
  send(SRC_MSG_RENDER);
}
}  // namespace
