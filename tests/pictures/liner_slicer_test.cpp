// picliner's sweeping column and bands with their mirrors, its picture-offset and opacity waves,
// its lines and name-first pictures;
// picslicer's slices, their thickness and pan waves, skip pattern, "dir" line and empty list.
// Values the tests call worked out come from tests/worked_values.py and
// tests/worked_values_sources.py.
#include <algorithm>
#include <string>
#include <vector>

#include "gfx/blit.h"
#include "tests/line_cases.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

class LinerSlicer : public Pictures {
 protected:
  std::vector<image> pics;
  void SetUp() override {
    Pictures::SetUp();
    picliner_pool_release();
    picslicer_pool_release();
  }
  void TearDown() override {
    picliner_pool_release();
    picslicer_pool_release();
    Pictures::TearDown();
    for (image& p : pics) img_free(&p);
  }
  // n pictures of w x h, opaque, numbered pixels (picture k offset by k), cached as "pic<k>".
  void pictures(int n, int w, int h) {
    pics.assign(size_t(n), image{});
    for (int k = 0; k < n; ++k) {
      img_alloc32(&pics[size_t(k)], w, h);
      auto* px = reinterpret_cast<uint32_t*>(pics[size_t(k)].pixels);
      for (int i = 0; i < w * h; ++i) px[i] = pictest::pixel_of(i + k) | 0xFF000000u;
      imgcache_add(&pics[size_t(k)], ("pic" + std::to_string(k)).c_str(), "browser");
    }
  }
  uint32_t pic_px(int k, int x, int y) const {
    return reinterpret_cast<const uint32_t*>(pics[size_t(k)].pixels)[size_t(y) * pics[size_t(k)].width + x];
  }
};

TEST_F(LinerSlicer, PiclinerDefaultsSweepOneOpaqueColumnIntoTheKeptBackground) {
  pictures(1, 64, 96);
  Row l(picliner_proc, "picliner", &frame);
  l.send(SRC_MSG_POOL_READY);
  std::fill(work[0].begin(), work[0].end(), 5u);
  l.reset();
  EXPECT_EQ(work[0][0], 0u);  // reset clears the row's work frame
  for (const int t : {250, 0, 999, 1250}) {
    eng_time_ms = t;
    std::fill(keep[0].begin(), keep[0].end(), 0u);
    std::fill(frame.begin(), frame.end(), 9u);
    l.render();
    const int X = ((t % 1000) * 64 / 1000 + 100) % 64;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint32_t want = x == X ? pic_px(0, x, y) & 0xFFFFFFu : 0u;
        ASSERT_EQ(frame[size_t(y) * 64 + x] & 0xFFFFFFu, want) << t << ": " << x << "," << y;
        ASSERT_EQ(keep[0][size_t(y) * 64 + x], frame[size_t(y) * 64 + x]);
      }
  }
  // dirh mirrors the column.
  l.load("dirh,1");
  eng_time_ms = 250;
  std::fill(keep[0].begin(), keep[0].end(), 0u);
  l.render();
  EXPECT_EQ(frame[size_t(7) * 64 + 11] & 0xFFFFFFu, pic_px(0, 11, 7) & 0xFFFFFFu);
  EXPECT_EQ(frame[size_t(7) * 64 + 52], 0u);
}

TEST_F(LinerSlicer, PiclinerBandsMirrorWithDirv) {
  pictures(1, 64, 96);
  Row l(picliner_proc, "picliner", &frame);
  l.send(SRC_MSG_POOL_READY);
  l.reset();
  l.load("hor,0");
  l.load("ver,1");
  eng_time_ms = 250;
  // q = ((250 x 48) div 1000 + 100) mod 48 = 16; eleven rows from there, or up from row 31.
  for (const int dirv : {0, 1}) {
    l.load("dirv," + std::to_string(dirv));
    std::fill(keep[0].begin(), keep[0].end(), 0u);
    l.render();
    const int top = dirv ? 31 : 16;
    for (int y = 0; y < 48; ++y) {
      const bool in = y >= top && y < top + 11;
      EXPECT_EQ(frame[size_t(y) * 64 + 5] & 0xFFFFFFu, in ? pic_px(0, 5, y) & 0xFFFFFFu : 0u) << dirv << " " << y;
    }
  }
}

// Four lines with every wave running, worked out apart from the code from the line rules: the
// extra delay a = int(v9_a/2 + v9_a/2 x sin(t in v9_s)), the picture offset int(A + A x sin((t -
// i (v9_m + a)) in v8)) with A = v9 x (picture excess over the frame) div 1024 (rows for a picture
// exactly as wide as the frame, else columns, wrapping), the position and the opacity
// int(v10 + v12/2 + v12/2 x sin((t - i v13) in v11)) clamped to 0..255. Per line: destination
// x, y, width, height, source x, y and opacity.
TEST_F(LinerSlicer, PiclinerPictureOffsetAndOpacityWaves) {
  struct Line {
    int x, y, w, h, sx, sy, o;
  };
  struct Case {
    int pw, ph, ver, t;
    Line lines[4];
  };
  const Case cases[] = {
      {100, 48, 0, 3777,
       {{11, 0, 1, 48, 44, 0, 121}, {27, 0, 1, 48, 46, 0, 190},
        {38, 0, 1, 48, 41, 0, 255}, {44, 0, 1, 48, 45, 0, 232}}},
      {100, 48, 0, 150,
       {{26, 0, 1, 48, 57, 0, 255}, {35, 0, 1, 48, 37, 0, 183},
        {40, 0, 1, 48, 56, 0, 120}, {47, 0, 1, 48, 78, 0, 171}}},
      // Narrower than the frame: the offset is negative and wraps from the far side.
      {40, 48, 0, 3777,
       {{11, 0, 1, 48, 30, 0, 121}, {27, 0, 1, 48, 15, 0, 190},
        {38, 0, 1, 48, 36, 0, 255}, {44, 0, 1, 48, 4, 0, 232}}},
      {40, 48, 0, 150,
       {{26, 0, 1, 48, 6, 0, 255}, {35, 0, 1, 48, 34, 0, 183},
        {40, 0, 1, 48, 30, 0, 120}, {47, 0, 1, 48, 27, 0, 171}}},
      // As wide as the frame: the offset moves the picture's rows.
      {64, 80, 0, 3777,
       {{11, 0, 1, 48, 11, 29, 121}, {27, 0, 1, 48, 27, 17, 190},
        {38, 0, 1, 48, 38, 3, 255}, {44, 0, 1, 48, 44, 1, 232}}},
      // Bands of eleven rows from the offset column on.
      {100, 48, 1, 3777,
       {{0, 13, 64, 11, 33, 13, 121}, {0, 29, 64, 11, 19, 29, 190},
        {0, 40, 64, 11, 3, 40, 255}, {0, 46, 64, 11, 1, 46, 232}}},
  };
  for (const Case& c : cases) {
    picliner_pool_release();
    imgcache_clear();
    for (image& p : pics) img_free(&p);
    pictures(1, c.pw, c.ph);
    Row l(picliner_proc, "picliner", &frame);
    l.send(SRC_MSG_POOL_READY);
    l.reset();
    for (const char* line : {"v1,4", "v2,2000", "v3,700", "v4,20", "v5,90", "v6,3", "v7,13", "v8,900", "v9,500",
                             "v9_m,100", "v9_s,1300", "v9_a,240", "v10,120", "v11,800", "v12,150", "v13,170",
                             "keep_bg,0"})
      l.load(line);
    l.load(c.ver ? "hor,0" : "hor,1");
    l.load(c.ver ? "ver,1" : "ver,0");
    eng_time_ms = c.t;
    std::fill(frame.begin(), frame.end(), 0u);
    l.render();
    std::vector<uint32_t> want(frame.size(), 0u);
    for (const Line& k : c.lines)
      gfx_blit_layer(want.data(), k.x, k.y, k.w, k.h, &pics[0], k.sx, k.sy, 1, 0, static_cast<uint8_t>(k.o));
    for (int i = 0; i < 64 * 48; ++i)
      ASSERT_EQ(frame[size_t(i)], want[size_t(i)])
          << c.pw << "x" << c.ph << " t " << c.t << ": " << i % 64 << "," << i / 64;
  }
}

TEST_F(LinerSlicer, PiclinerLinesPicturesAndEmptyList) {
  pictures(5, 64, 48);
  Row l(picliner_proc, "picliner", &frame);
  l.send(SRC_MSG_POOL_READY);
  l.reset();
  auto lines = l.save();
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "v1,16");
  EXPECT_EQ(lines[16], "photo,pic0");
  EXPECT_EQ(lines[21], "keep_bg,1");
  const testsup::line_saved cases[] = {{"hor,256", 17, "hor,0"},      {"hor,257", 17, "hor,1"},   {"v2,200000", 1, "v2,100000"},
               {"v13,-5", 15, "v13,0"},       {"keep_bg,9", 21, "keep_bg,1"}, {"photo,pic2", 16, "photo,pic2"},
               {"photo,pic9", 16, "photo,pic0"}, {"dirv,3", 20, "dirv,3"}};
  testsup::expect_lines_saved(cases, [&](const char* s) { l.load(s); }, [&] { return l.save(); });
  int mark = log_count();
  l.load("photo,3");
  EXPECT_TRUE(testsup::log_has_since(mark, "Picliner: image 3 not found"));
  EXPECT_EQ(l.save()[16], "photo,pic3");
  mark = log_count();
  l.load("photo,7");
  EXPECT_TRUE(testsup::log_has_since(mark, "Picliner: image 7 not found"));
  EXPECT_EQ(l.save()[16], "photo,pic3");
  // Q from 0 wraps to the last; W from the last to 0.
  l.load("photo,0");
  l.key('Q');
  EXPECT_EQ(l.save()[16], "photo,pic4");
  l.key('W');
  EXPECT_EQ(l.save()[16], "photo,pic0");
  // Periods a line sets to 0 stand still.
  for (const char* z : {"v2,0", "v3,0", "v8,0", "v9_s,0", "v11,0", "v9,100000", "ver,1", "v1,64", "v4,100000"})
    l.load(z);
  for (int t : {-3000, 0, 123457}) {
    eng_time_ms = t;
    l.render();
  }
  // Without pictures the frame is cleared.
  picliner_pool_release();
  std::fill(frame.begin(), frame.end(), 7u);
  l.render();
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(frame[size_t(i)], 0u);
  l.key('W');
  picliner_photo_step(1);
  picliner_photo_step(0);
}

TEST_F(LinerSlicer, PicslicerDefaultsShowAScreenSizePicture) {
  screen(1280, 720);
  pictures(1, 1280, 720);
  Row s(picslicer_proc, "picslicer", &frame);
  s.send(SRC_MSG_POOL_READY);
  s.reset();
  eng_time_ms = 4321;
  s.render();
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x)
      ASSERT_EQ(frame[size_t(y) * 1280 + x] & 0xFFFFFFu, pic_px(0, x, y) & 0xFFFFFFu) << x << "," << y;
}

TEST_F(LinerSlicer, PicslicerSkipKeepsOldSlicesAndDirSetsOneFlag) {
  pictures(1, 64, 48);
  Row s(picslicer_proc, "picslicer", &frame);
  s.send(SRC_MSG_POOL_READY);
  s.reset();
  for (const int add : {0, 1}) {
    s.load("skip,2");
    s.load("skip_add," + std::to_string(add));
    std::fill(frame.begin(), frame.end(), 7u);
    s.render();
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool drawn = ((x / 16) + add) % 2 == 0;
        ASSERT_EQ(frame[size_t(y) * 64 + x] & 0xFFFFFFu, drawn ? pic_px(0, x, y) & 0xFFFFFFu : 7u) << x << "," << y;
      }
  }
  s.load("dir_v,0");
  s.load("dir,0");
  EXPECT_EQ(s.save()[12], "dir_v,1");
  EXPECT_EQ(s.save()[11], "dir_h,0");
  s.load("dir,3");
  EXPECT_EQ(s.save()[11], "dir_h,1");
  EXPECT_EQ(s.save()[12], "dir_v,1");
  const auto lines = s.save();
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[9], "photo,pic0");
  EXPECT_EQ(lines.back(), "col_b,255");
  // Zero periods, shades past the frame and the grid do not fault.
  for (const char* z : {"v2,0", "v5,0", "v7,0", "v9,0", "shade,1", "v3,100000", "overlay,1", "photo_alfa,200",
                        "keep_bg,1", "levels,100"})
    s.load(z);
  s.render();
  s.load("v9,100000");
  s.load("v1,0");
  s.render();
  s.send(SRC_MSG_12);
}

// Slices worked out in tests/worked_values_sources.py (slicer_slices): a slice at position p is
// v1 + v3 / 2 (1 + sin(2 pi ((t - p v4) mod v2) / v2)) thick (at least 1), and pans through the
// picture by int(int(A + A s2) + A + A s3), s2 and s3 the waves of periods v5 and v7 running p v6
// and p v8 ms late, A a quarter of the picture's excess over the screen (16 rows, A 4; or 26
// columns, A 6). Each slice is (start, thickness, offset); every pixel of the frame is checked.
TEST_F(LinerSlicer, PicslicerSlicesPanByTheirOwnWaves) {
  struct slice {
    int at, size, off;
  };
  struct slicer_case {
    int w, h, pw, ph;
    bool vertical;
    std::vector<std::string> lines;
    int32_t t;
    std::vector<slice> slices;
  };
  const slicer_case cases[] = {
      {40, 20, 40, 36, true, {"v1,6", "v2,1000", "v3,4", "v4,200", "v5,10000", "v6,1", "v7,6000", "v8,2"}, 2500,
       {{0, 8, 14}, {8, 6, 13}, {14, 6, 13}, {20, 7, 13}, {27, 9, 13}, {36, 9, 13}}},
      {40, 20, 40, 36, true, {"v1,5", "v2,700", "v3,6", "v4,90", "v5,3000", "v6,40", "v7,2000", "v8,70"}, 12345,
       {{0, 5, 13}, {5, 7, 8}, {12, 9, 2}, {21, 6, 5}, {27, 10, 7}, {37, 5, 2}}},
      // Horizontal slices over a wider picture.
      {24, 30, 50, 30, false,
       {"v1,4", "v2,900", "v3,5", "v4,150", "v5,2500", "v6,60", "v7,1700", "v8,30", "dir_v,0", "dir_h,1"}, 777,
       {{0, 4, 18}, {4, 7, 20}, {11, 6, 18}, {17, 6, 13}, {23, 6, 7}, {29, 6, 5}}},
  };
  for (const slicer_case& c : cases) {
    screen(c.w, c.h);
    picslicer_pool_release();
    imgcache_clear();
    for (image& p : pics) img_free(&p);
    pictures(1, c.pw, c.ph);
    Row s(picslicer_proc, "picslicer", &frame);
    s.send(SRC_MSG_POOL_READY);
    s.reset();
    for (const std::string& l : c.lines) s.load(l);
    eng_time_ms = c.t;
    std::fill(frame.begin(), frame.end(), 7u);
    s.render();
    const bool vertical = c.vertical;
    for (const slice& sl : c.slices)
      for (int k = 0; k < sl.size; ++k) {
        const int across = sl.at + k;
        if (across >= (vertical ? c.w : c.h)) break;
        for (int along = 0; along < (vertical ? c.h : c.w); ++along) {
          const int x = vertical ? across : along, y = vertical ? along : across;
          const uint32_t want = vertical ? pic_px(0, x, sl.off + y) : pic_px(0, sl.off + x, y);
          ASSERT_EQ(frame[size_t(y) * c.w + x] & 0xFFFFFFu, want & 0xFFFFFFu) << x << "," << y << " t " << c.t;
        }
      }
  }
}

TEST_F(LinerSlicer, PicslicerWithoutPicturesSavesUnknown) {
  Row s(picslicer_proc, "picslicer", &frame);
  s.send(SRC_MSG_POOL_READY);
  s.reset();
  EXPECT_EQ(s.save()[9], "photo,unknown");
  s.load("photo,5");
  EXPECT_EQ(s.save()[9], "photo,unknown");
  s.key('W');
  s.key('Q');
  picslicer_photo_step(1);
  std::fill(frame.begin(), frame.end(), 7u);
  s.render();
  EXPECT_EQ(frame[0], 7u);
}
}  // namespace
