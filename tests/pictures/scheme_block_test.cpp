// The tile scheme's lines, keys and buttons, its tiles past the frame, and picture blocks:
// the soft edge ramp, a block shown once over a cleared kept frame, and the size, cut, place
// and opacity of single blocks.
// Values the tests call worked out come from tests/worked_values.py.
#include "gfx/blit.h"
#include "gfx/random.h"
#include "gfx/scale.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

struct scheme_head {
  int32_t scheme, start_ms, off_x, off_y, type;
  int32_t v[9];
};

// One opaque numbered picture of w x h in the cache as "pic0".
class OnePicture : public Pictures {
 protected:
  OnePicture(int w, int h) : pw(w), ph(h) {}
  image pic{};
  int pw, ph;
  void SetUp() override {
    Pictures::SetUp();
    img_alloc32(&pic, pw, ph);
    auto* px = reinterpret_cast<uint32_t*>(pic.pixels);
    for (int i = 0; i < pw * ph; ++i) px[i] = pictest::pixel_of(i) | 0xFF000000u;
    imgcache_add(&pic, "pic0", "picblur");
  }
  void TearDown() override {
    Pictures::TearDown();
    img_free(&pic);
  }
};

class Scheme : public OnePicture {
 protected:
  Scheme() : OnePicture(64, 48) {}
};

TEST_F(Scheme, ResetSavesTwelveLinesAndKeysStepTypes) {
  Row z(zqscheme_proc, "zq-schm", &frame);
  z.send(SRC_MSG_POOL_READY);
  z.reset();
  EXPECT_EQ(z.save(), (std::vector<std::string>{"v1,10", "v2,10", "v3,0", "v4,640", "v5,640", "v6,1000",
                                                "v7,2000", "v8,1000", "v9,2000", "scheme,pic0", "type,0",
                                                "keep_bg,1"}));
  for (int i = 0; i < 6; ++i) z.key('X');
  EXPECT_EQ(z.as<scheme_head>().type, 6);
  EXPECT_EQ(z.as<scheme_head>().v[2], 0);
  std::fill(frame.begin(), frame.end(), 7u);
  z.render();
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(frame[size_t(i)], 7u);
  z.load("type,9");
  z.key('X');
  EXPECT_EQ(z.as<scheme_head>().type, 3);
  z.key('W');
  EXPECT_EQ(z.as<scheme_head>().scheme, -4);
  z.key('Q');
  EXPECT_EQ(z.as<scheme_head>().scheme, 0);
  z.load("v1,200000");
  z.load("keep_bg,5");
  EXPECT_EQ(z.save()[0], "v1,100000");
  EXPECT_EQ(z.save()[11], "keep_bg,1");
  // The buttons act on the live block: "fx++" into type 6 sets a 4 x 3 grid.
  Row live(zqscheme_proc, "zq-schm", &frame);
  for (int i = 0; i < 6; ++i) zqscheme_type_step(1);
  const auto lines = live.save();
  EXPECT_EQ(lines[0], "v1,256");
  EXPECT_EQ(lines[1], "v2,4");
  EXPECT_EQ(lines[2], "v3,3");
  EXPECT_EQ(lines[10], "type,6");
}

TEST_F(Scheme, EveryTypeStaysInsideFramesAndPictures) {
  Row z(zqscheme_proc, "zq-schm", &frame);
  z.send(SRC_MSG_POOL_READY);
  z.reset();
  for (const char* l : {"type,6", "v1,512", "v2,1", "v3,1"}) z.load(l);
  z.render();
  for (int type = 0; type <= 7; ++type) {
    z.load("type," + std::to_string(type));
    for (const char* l : {"v2,0", "v4,0", "v6,0", "v7,0", "v8,0", "v9,0", "v1,100000", "v5,100000"})
      z.load(l);
    for (int k = 0; k < 3; ++k) {
      eng_time_ms += 37;
      z.send(SRC_MSG_TICK, nullptr, nullptr, 20);
      z.render();
    }
  }
  // Type 0 with nothing moving stands; without pictures the frame is cleared.
  z.reset();
  z.load("v1,0");
  z.load("v4,0");
  z.load("v5,0");
  z.send(SRC_MSG_TICK, nullptr, nullptr, 20);
  const int32_t stand = z.as<scheme_head>().off_x;
  eng_time_ms += 500;
  z.send(SRC_MSG_TICK, nullptr, nullptr, 20);
  EXPECT_EQ(z.as<scheme_head>().off_x, stand);
  z.render();
  EXPECT_EQ(frame[0] & 0xFFFFFFu, pictest::pixel_of(int64_t{stand} * 64));
  z.load("scheme,-1");
  z.render();
  EXPECT_EQ(frame[0], 0u);
}

TEST_F(Scheme, PicblockSoftEdgeRamp) {
  Row b(picblock_proc, "picblock", &frame);
  b.send(SRC_MSG_INIT);
  b.send(SRC_MSG_POOL_READY);
  b.reset();
  for (const char* l : {"v1,20", "v3,1", "v2,10", "v4,1", "shad,1", "shad_dir,0"}) b.load(l);
  b.render();
  const image* blk = picblock_block_buffer(0);
  ASSERT_NE(blk, nullptr);
  const uint8_t want[20] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229,
                            229, 204, 178, 153, 127, 102, 76, 51, 25, 0};
  for (int x = 0; x < 20; ++x) EXPECT_EQ(blk->pixels[x * 4 + 3], want[x]) << x;
}

TEST_F(Scheme, PicblockWithClearedKeptFrameShowsABlockOnce) {
  Row b(picblock_proc, "picblock", &frame);
  b.send(SRC_MSG_INIT);
  b.send(SRC_MSG_POOL_READY);
  b.reset();
  for (const char* l : {"keep_bg,1", "clear_bg,1", "fade_pic,0", "v9,1000"}) b.load(l);
  eng_time_ms = 5000;
  b.render();
  bool any = false;
  for (int i = 0; i < 64 * 48; ++i) any |= (frame[size_t(i)] & 0xFFFFFFu) != 0;
  EXPECT_TRUE(any);
  eng_time_ms = 5020;
  b.render();
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(frame[size_t(i)] & 0xFFFFFFu, 0u) << i;
  // Divisors a line set to 0 act as 1.
  for (const char* l : {"v1,0", "v2,0", "v3,0", "v4,0", "v9,0", "v11,0", "round,1", "fade_pic,1"}) b.load(l);
  b.render();
  b.load("photo,-1");
  b.render();
}
struct picblock_head {
  int32_t photo, block_slot;
  int32_t v[12];
  int32_t cut_x, cut_y;
};

// A 100 x 60 picture on the 64 x 48 screen, so cut places map onto the frame at another scale.
class Picblock : public OnePicture {
 protected:
  Picblock() : OnePicture(100, 60) {}
};

// Blocks worked out apart from the code from the block rules: the sizes v1 + rand mod v3 and
// v2 + rand mod v4, the cut size v5 + bw (v6 + bh) plus the swing v7 (v8) on a 7-second sine, at
// most the picture less one, the cut place rand mod (W - cut), the paste place cut x 64 / (100 -
// cut_w) (y: 48 / (60 - cut_h)) less a quarter of the block, and the opacity v10 + v12/2 + v12/2 x
// sin of t in v11 (with fade_pic, faded in and out over the v9 slot), generator as state x 214013 +
// 2531011. The block's pixels are the picture's cut rectangle scaled to the block, opaque; each
// render clears the frame and pastes the block alone.
TEST_F(Picblock, SizeCutPlaceAndOpacityOfABlock) {
  struct Case {
    int32_t v[12];
    int32_t t, fade, seed;
    int32_t bw, bh, cut_w, cut_h, cut_x, cut_y, x, y, alpha;
  };
  const Case cases[] = {
      {{20, 10, 9, 7, 30, 20, 40, 24, 1000, 100, 300, 120}, 12345, 0, 77, 22, 14, 52, 34, 27, 24, 31, 41, 208},
      {{12, 16, 30, 5, 10, 4, 0, 0, 1000, 200, 500, 200}, 4321, 0, 5, 36, 19, 46, 23, 51, 29, 51, 33, 222},
      // The cut width (then the height) meets the picture's less one: the only cut place is 0, the
      // paste left of (above) it.
      {{30, 8, 11, 13, 500, 7, 16, 10, 1000, 60, 1000, 90}, 2999, 0, 123, 30, 16, 99, 30, 0, 24, -7, 34, 104},
      {{30, 8, 11, 13, 20, 500, 16, 10, 1000, 60, 1000, 90}, 2999, 0, 123, 30, 16, 61, 59, 26, 0, 35, -4, 104},
      // A 100 ms slot cut 30 ms in (fading in) and pasted again 80 ms in (fading out).
      {{24, 14, 6, 6, 20, 10, 8, 8, 100, 150, 700, 60}, 1230, 1, 99, 25, 17, 52, 34, 15, 7, 14, 8, 90},
      {{24, 14, 6, 6, 20, 10, 8, 8, 100, 150, 700, 60}, 1280, 1, 99, 25, 17, 52, 34, 15, 7, 14, 8, 62},
      // No swing: the opacity is the base, either side of its clamp at 255.
      {{20, 10, 9, 7, 30, 20, 40, 24, 1000, 254, 300, 0}, 12345, 0, 77, 22, 14, 52, 34, 27, 24, 31, 41, 254},
      {{20, 10, 9, 7, 30, 20, 40, 24, 1000, 255, 300, 0}, 12345, 0, 77, 22, 14, 52, 34, 27, 24, 31, 41, 255},
      {{20, 10, 9, 7, 30, 20, 40, 24, 1000, 256, 300, 0}, 12345, 0, 77, 22, 14, 52, 34, 27, 24, 31, 41, 255},
      {{20, 10, 9, 7, 30, 20, 40, 24, 1000, 400, 300, 0}, 12345, 0, 77, 22, 14, 52, 34, 27, 24, 31, 41, 255},
  };
  Row b(picblock_proc, "picblock", &frame);
  b.send(SRC_MSG_INIT);
  b.send(SRC_MSG_POOL_READY);
  const uint32_t* px = reinterpret_cast<const uint32_t*>(pic.pixels);
  for (const Case& c : cases) {
    if (c.t != 1280) {  // the last case pastes the block of the one before it again
      b.reset();
      for (int k = 0; k < 12; ++k) b.load("v" + std::to_string(k + 1) + "," + std::to_string(c.v[k]));
      for (const char* l : {"keep_bg,0", "clear_bg,1", "round,0", "shad,0"}) b.load(l);
      b.load("fade_pic," + std::to_string(c.fade));
    }
    gfx_srand(static_cast<uint32_t>(c.seed));
    eng_time_ms = c.t;
    std::fill(frame.begin(), frame.end(), 0x5A5A5A5Au);
    b.render();
    EXPECT_EQ(b.as<picblock_head>().cut_x, c.cut_x) << c.t;
    EXPECT_EQ(b.as<picblock_head>().cut_y, c.cut_y) << c.t;
    std::vector<uint32_t> blk(size_t(c.bw) * c.bh);
    img_scale_bilinear_opaque(blk.data(), c.bw, c.bh, px + c.cut_y * 100 + c.cut_x, c.cut_w, c.cut_h, 100);
    image block{};
    block.kind = 2;
    block.width = c.bw;
    block.height = c.bh;
    block.pixels = reinterpret_cast<uint8_t*>(blk.data());
    img_set_alpha(&block, 255);
    const image* got = picblock_block_buffer(0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::memcmp(got->pixels, blk.data(), blk.size() * 4), 0) << c.t;
    std::vector<uint32_t> want(frame.size(), 0);
    gfx_blit(want.data(), c.x, c.y, -1, -1, &block, 0, 0, 1, 0, static_cast<uint8_t>(c.alpha));
    for (int i = 0; i < 64 * 48; ++i)
      ASSERT_EQ(frame[size_t(i)], want[size_t(i)]) << c.t << ": " << i % 64 << "," << i / 64;
  }
}
}  // namespace
