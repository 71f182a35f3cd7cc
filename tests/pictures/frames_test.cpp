// Exact frames of noise and picplasma over a numbered 1280 x 720 picture, noise's burn and
// its refusal of short pictures, and both sources' lines round-tripping; noise's scroll and
// picplasma's jumping walks on a small screen against values worked out apart from the code
// (tests/worked_values_sources.py).
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "sources/pictures/noise_kernels.h"
#include "sources/pictures/picplasma_kernels.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

class Frames : public Pictures {
 protected:
  void SetUp() override {
    Pictures::SetUp();
    screen(1280, 720);
    testsup::write_file("dat/noise/p.tga", pictest::tga32(1280, 720, pictest::numbered(1280, 720)));
    testsup::write_file("dat/noise/list.txt", "p.tga\n");
  }
};

TEST_F(Frames, NoiseSlantsTheStaticPictureOnePixelPerRow) {
  Row noise(noise_proc, "noise", &frame);
  noise.send(SRC_MSG_INIT);
  noise.reset();
  for (const char* l : {"pic,0", "attr_blur,0", "attr_static,1", "attr_hadd,256", "attr_solid,1",
                        "attr_add,0", "attr_addw,0"})
    noise.load(l);
  noise.send(SRC_MSG_TICK, nullptr, nullptr, 20);
  noise.render();
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      const int64_t want = y < 719 ? 1281 * int64_t{y} + x : 719 + x;
      ASSERT_EQ(frame[size_t(y) * 1280 + x], pictest::pixel_of(want)) << x << "," << y;
    }
}

// The wobble: d = trunc(attr_hadd_amp x sin(2 pi (t mod attr_hadd_freq) / attr_hadd_freq)) is
// added up in 1/256 pixels from row to row, so row y starts (d y) >> 8 pixels on. Amplitude 300,
// period 1000: at t mod 1000 = 100, 300 sin(0.2 pi) = 176.3; at 700, 300 sin(1.4 pi) = -285.3.
TEST_F(Frames, NoiseWobbleSlantsTheWholeFrame) {
  Row noise(noise_proc, "noise", &frame);
  noise.send(SRC_MSG_INIT);
  noise.reset();
  for (const char* l : {"pic,0", "attr_blur,0", "attr_static,1", "attr_hadd,0", "attr_solid,1", "attr_add,0",
                        "attr_addw,0", "attr_hadd_amp,300", "attr_hadd_freq,1000"})
    noise.load(l);
  struct wobble_case {
    int32_t t;
    int64_t d;
  };
  for (const wobble_case& c : {wobble_case{3100, 176}, wobble_case{3700, -285}}) {
    eng_time_ms = c.t;
    noise.render();
    for (int64_t y : {0, 1, 2, 3, 100, 555, 718}) {
      const int64_t start = 1280 * y + ((c.d * y) >> 8);
      for (int64_t x = 0; x < 1280; ++x)
        ASSERT_EQ(frame[size_t(y * 1280 + x)], pictest::pixel_of(start + x)) << x << "," << y << " t " << c.t;
    }
  }
}

// A tick moves the scroll by step x (attr_add x attr_addw / 19.0) and wraps it into the range
// (720 - 8) x 1280 = 911360 of the 1280 x 720 picture (tests/worked_values_sources.py,
// noise_tick): 19 x 640 / 19 = 640; 900000 + 255 x 896000 / 19 = 12925263.157895, less 14
// ranges; 50 - 100 x 3840 / 19, plus one range.
TEST_F(Frames, NoiseTickScrollsByTheProductOverNineteen) {
  struct tick_case {
    const char* pos;
    const char* add;
    const char* addw;
    int32_t step;
    const char* want;
  };
  const tick_case cases[] = {
      {"attr_pos,0", "attr_add,10", "attr_addw,64", 19, "attr_pos,640.000000"},
      {"attr_pos,900000", "attr_add,700", "attr_addw,1280", 255, "attr_pos,166223.157895"},
      {"attr_pos,50", "attr_add,-3", "attr_addw,1280", 100, "attr_pos,891199.473684"},
      {"attr_pos,1234.5", "attr_add,7", "attr_addw,3", 1, "attr_pos,1235.605263"},
  };
  Row noise(noise_proc, "noise", &frame);
  noise.send(SRC_MSG_INIT);
  noise.reset();
  noise.load("pic,0");
  for (const tick_case& c : cases) {
    for (const char* l : {c.pos, c.add, c.addw}) noise.load(l);
    noise.send(SRC_MSG_TICK, nullptr, nullptr, c.step);
    const auto lines = noise.save();
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("attr_pos,", 0) == 0; });
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(*it, c.want) << c.pos << " " << c.add << " " << c.addw << " step " << c.step;
  }
}

// A loaded scroll position is taken into [0, (720 - 8) x 1280 = 911360) where it is read, as a
// tick takes one: 911360 x 10^6 + 6403 is 6403, -1280 is 910080, the range itself is 0, and
// 1e300 lands somewhere inside. The render starts row 0 at that pixel of the picture.
TEST_F(Frames, NoiseLoadedPositionIsKeptInItsRange) {
  Row noise(noise_proc, "noise", &frame);
  noise.send(SRC_MSG_INIT);
  noise.reset();
  for (const char* l : {"pic,0", "attr_blur,0", "attr_static,0", "attr_hadd,0", "attr_add,0", "attr_addw,0"})
    noise.load(l);
  auto saved_pos = [&noise] {
    const auto lines = noise.save();
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("attr_pos,", 0) == 0; });
    return it == lines.end() ? -1.0 : std::atof(it->c_str() + 9);
  };
  const struct {
    const char* line;
    double want;  // negative: anywhere in the range
  } cases[] = {{"attr_pos,911360006403", 6403},  {"attr_pos,-1280", 910080}, {"attr_pos,911360", 0},
               {"attr_pos,911359.5", 911359.5}, {"attr_pos,1e300", -1},     {"attr_pos,-1e300", -1}};
  for (const auto& c : cases) {
    noise.load(c.line);
    const double v = saved_pos();
    if (c.want >= 0) {
      EXPECT_EQ(v, c.want) << c.line;
    } else {
      EXPECT_GE(v, 0.0) << c.line;
      EXPECT_LT(v, 911360.0) << c.line;
    }
    if (v < 0 || v >= 911360) continue;
    noise.render();
    const int64_t first = static_cast<int64_t>(v);
    for (int64_t x = 0; x < 1280; ++x)
      ASSERT_EQ(frame[size_t(x)], pictest::pixel_of(first + x)) << c.line << " x " << x;
  }
}

// The blend level's keys: J sets 63, K lowers by one down to 0, L raises by one up to 127;
// each case starts on one side of its limit.
TEST_F(Frames, NoiseBlurKeysStopAtTheirLimits) {
  Row noise(noise_proc, "noise", &frame);
  noise.send(SRC_MSG_INIT);
  noise.reset();
  const struct {
    int32_t from;
    uint8_t key;
    int32_t to;
  } cases[] = {{126, 'L', 127}, {127, 'L', 127}, {1, 'K', 0}, {0, 'K', 0}, {5, 'J', 63}};
  for (const auto& c : cases) {
    noise.load("attr_blur," + std::to_string(c.from));
    noise.key(c.key);
    const std::vector<std::string> lines = noise.save();
    const std::string want = "attr_blur," + std::to_string(c.to);
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << c.from << " " << c.key;
  }
}

TEST_F(Frames, NoiseBurnWrapsAndShortPicturesNeverJoin) {
  Row noise(noise_proc, "noise", &frame);
  noise.send(SRC_MSG_INIT);
  noise.reset();
  for (const char* l : {"attr_blur_type,1", "attr_blur,127", "attr_static,1", "attr_hadd,0"})
    noise.load(l);
  std::fill(work[0].begin(), work[0].end(), 0x00C0C0C0u);
  noise.render();
  auto ch = [](uint32_t v, int c) { return (v >> (8 * c)) & 255; };
  int wrapped = 0;
  for (int x = 0; x < 200; ++x)
    for (int c = 0; c < 3; ++c) {
      const uint32_t sum = coltab[127 * 256 + 0xC0] + coltab[127 * 256 + ch(pictest::pixel_of(x), c)];
      ASSERT_EQ(ch(frame[size_t(x)], c), sum & 255u) << x;
      wrapped += sum > 255;
    }
  EXPECT_GT(wrapped, 0);
  // Levels loaded past the table clamp at render: blur 999 freezes the trail.
  noise.load("attr_blur_type,0");
  noise.load("attr_blur,999");
  std::vector<uint32_t> before(work[0].begin(), work[0].begin() + 1280 * 720);
  noise.render();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), frame.begin()));
  // An 8-row picture from the browser is refused, and a position past the end is reduced.
  image shortp{};
  img_alloc32(&shortp, 1280, 8);
  source_ctx add{};
  add.pool_item = &shortp;
  noise.proc(SRC_MSG_POOL_ADD, &add);
  noise.load("pic,1");
  EXPECT_EQ(noise.save()[0], "pic,noise/p.tga");
  noise.load("attr_pos,1e300");
  noise.load("attr_add,100000");
  noise.load("attr_addw,100000");
  noise.send(SRC_MSG_TICK, nullptr, nullptr, 255);
  const std::string pos = noise.save()[11];
  const double v = std::atof(pos.c_str() + 9);
  EXPECT_GE(v, 0.0);
  EXPECT_LT(v, 712.0 * 1280);
  noise.load("attr_pos,nan");
  EXPECT_EQ(noise.save()[11], "attr_pos,0.000000");
  noise.load("attr_hadd_freq,0");
  noise.load("attr_hadd_amp,500");
  noise.render();
  img_free(&shortp);
}

TEST_F(Frames, NoiseRowBlendMatchesItsReference) {
  std::vector<uint32_t> pic(1366), a(1366), b;
  std::vector<uint8_t> grey(1366);
  for (size_t i = 0; i < pic.size(); ++i) {
    pic[i] = pictest::pixel_of(int64_t(i) * 7 + 1) | uint32_t(i % 251) << 24;
    a[i] = pictest::pixel_of(int64_t(i) * 3 + 5) | 0x5A000000u;
    grey[i] = uint8_t(i * 13);
  }
  for (int level : {0, 63, 127, 200}) {
    for (int n : {1, 7, 1366}) {
      for (uint8_t kind : {uint8_t(1), uint8_t(2)}) {
        std::vector<uint32_t> x = a, y = a;
        const uint8_t* src = kind == 1 ? grey.data() : reinterpret_cast<const uint8_t*>(pic.data());
        noise_blend_row(x.data(), src, kind, n, coltab + level * 256, coltab + (255 - level) * 256);
        noise_blend_row_ref(y.data(), src, kind, n, coltab + level * 256, coltab + (255 - level) * 256);
        ASSERT_EQ(x, y) << level << " " << n << " " << int(kind);
      }
    }
  }
}

TEST_F(Frames, NoiseRowBlendByLevelsMatchesTheReferenceOverTheRule) {
  std::vector<uint8_t> rule(256 * 256);
  for (int k = 0; k < 256; ++k)
    for (int v = 0; v < 256; ++v) rule[size_t(k) * 256 + size_t(v)] = coltab_formula(k, v);
  std::vector<uint32_t> pic(1366), a(1366);
  for (size_t i = 0; i < pic.size(); ++i) {
    pic[i] = pictest::pixel_of(int64_t(i) * 11 + 2) | uint32_t(i % 241) << 24;
    a[i] = pictest::pixel_of(int64_t(i) * 5 + 9) | uint32_t(i % 199) << 24;
  }
  // Every pair the blend and burn give, and a few mixed ones.
  std::vector<std::pair<int, int>> levels;
  for (int k = 0; k < 128; ++k) levels.emplace_back(k, 127 - k);
  for (int k = 0; k < 256; ++k) levels.emplace_back(k, k);
  levels.emplace_back(0, 255);
  levels.emplace_back(255, 3);
  for (auto [ko, kn] : levels) {
    for (int n : {1, 6, 1366}) {
      std::vector<uint32_t> x = a, y = a;
      const auto* src = reinterpret_cast<const uint8_t*>(pic.data());
      noise_blend_row_levels(x.data(), src, n, ko, kn);
      noise_blend_row_ref(y.data(), src, 2, n, &rule[size_t(ko) * 256], &rule[size_t(kn) * 256]);
      ASSERT_EQ(x, y) << ko << " " << kn << " " << n;
    }
  }
}

TEST_F(Frames, PicplasmaRowWalksMatchTheirReference) {
  const int64_t total = 50000;
  std::vector<uint32_t> pic(total);
  for (int64_t i = 0; i < total; ++i) pic[size_t(i)] = pictest::pixel_of(i * 5 + 3);
  std::vector<std::vector<int32_t>> tables(3, std::vector<int32_t>(256));
  for (int k = 0; k < 256; ++k) {
    tables[0][size_t(k)] = 0;
    tables[1][size_t(k)] = k % 29;
    tables[2][size_t(k)] = k * 3;
  }
  // Starts inside, at the last pixel, past the end and below 0; then walks that stay inside.
  const std::vector<int64_t> edges = {0, 17, total - 1, total, total + 40, -3, 25000, 999, 43210};
  const std::vector<int64_t> inside = {0, 5, 90, 1000, 2000, 3000, 4000, 5000, 6000};
  for (const auto& starts : {edges, inside}) {
    for (int32_t spread : {2, 3}) {  // tables 0 and 1 (at most 28), or all three (765)
      for (int32_t rows : {1, 3, 8, 9, 17}) {
        for (int32_t n : {1, 33, 640}) {
          const int64_t stride = n + 3;
          std::vector<uint32_t> got(size_t(stride) * rows, 0xDEADBEEFu), want = got;
          std::vector<int64_t> pos(static_cast<size_t>(rows));
          std::vector<const int32_t*> jump(static_cast<size_t>(rows));
          for (int32_t r = 0; r < rows; ++r) {
            pos[size_t(r)] = starts[size_t(r % 9)];
            jump[size_t(r)] = tables[size_t(r % spread)].data();
            picplasma_row(want.data() + r * stride, pic.data(), total, pos[size_t(r)],
                          jump[size_t(r)], n);
          }
          picplasma_rows(got.data(), stride, pic.data(), total, pos.data(), jump.data(),
                         spread == 2 ? 28 : 765, rows, n);
          ASSERT_EQ(got, want) << rows << " rows of " << n << ", spread " << spread;
        }
      }
    }
  }
}

TEST_F(Frames, PicplasmaWithoutJumpsCopiesFromTheSwingColumn) {
  testsup::write_file("dat/plasma.tga", "");
  Row noise(noise_proc, "noise", &frame), plasma(picplasma_proc, "picplasma", &frame);
  noise.send(SRC_MSG_INIT);  // caches the picture in group "noise"
  plasma.send(SRC_MSG_POOL_READY);
  plasma.reset();
  plasma.load("v3,0");
  plasma.load("v8,0");
  eng_time_ms = 3 * 5000;  // t mod v1 = 0: the swing's middle, v2 / 2 = 512
  plasma.render();
  for (int64_t y = 0; y < 720; ++y)
    for (int64_t x = 0; x < 1280; ++x)
      ASSERT_EQ(frame[size_t(y * 1280 + x)], pictest::pixel_of((1280 * y + 512 + x) % 921600)) << x << "," << y;
  // Huge loaded values never step the walk backwards or out of the picture.
  for (const char* l : {"v3,100000", "v7,100000", "v8,100000", "v1,0", "v4,0", "v5,0", "v2,100000"})
    plasma.load(l);
  plasma.render();
  plasma.row = 0;
  plasma.load("pic,-1");
  std::fill(frame.begin(), frame.end(), 7u);
  plasma.render();
  EXPECT_EQ(frame[0], 7u);
  EXPECT_EQ(frame[1280 * 720 - 1], 7u);
}

// A 16 x 8 picture whose pixel i holds i above its blue byte, the blues repeating 0, 127, 64,
// 200, 127, 30, 255, 128, 1, 127; on a 10 x 4 screen every output pixel names the picture pixel
// the walk took (tests/worked_values_sources.py, picplasma). Per row: x0 the swing column, u the
// row phase, w the jump wave, d = v3 + (v8 w >> 10) the depth of the jump table, whose entry b
// is b d / 127 rising and (255 - b) d / 127 falling. Row 0 of the first case: from 6 (blue 255,
// jump 0) to 7; blue 128 jumps 24 + 1 to 32; blue 64 jumps 64 x 24 / 127 = 12 + 1 to 45; ...
TEST_F(Frames, PicplasmaWalksJumpByTheBlueOfEachPixel) {
  struct plasma_case {
    const char* lines[8];
    int32_t t;
    int32_t offsets[4][10];
  };
  const plasma_case cases[] = {
      // x0 6; (u, w, d) by row (0, 22, 24), (61, 9, 11), (123, 0, 2), (184, 8, 10).
      {{"v1,1000", "v2,6", "v3,2", "v4,300", "v5,4000", "v6,64", "v7,24", "v8,1024"},
       1250,
       {{6, 7, 32, 45, 51, 76, 77, 102, 115, 121},
        {22, 28, 29, 41, 53, 58, 59, 71, 83, 88},
        {38, 39, 42, 44, 47, 50, 51, 54, 57, 60},
        {54, 65, 68, 69, 80, 81, 92, 98, 99, 110}}},
      // x0 0, d 7 on every row (u 0, 5, 10, 15; w 5).
      {{"v1,1000", "v2,6", "v3,2", "v4,3000", "v5,4000", "v6,16", "v7,24", "v8,1024"},
       7777,
       {{0, 1, 9, 17, 25, 27, 35, 37, 45, 47},
        {16, 17, 25, 27, 35, 37, 45, 47, 55, 57},
        {32, 36, 37, 45, 47, 55, 57, 65, 67, 75},
        {48, 49, 57, 65, 67, 75, 77, 85, 87, 95}}},
      // x0 126: rows 1 to 3 start past the picture's end and so at its first pixel, and row 0
      // runs off its end after two pixels; d 19, 17, 8, 1.
      {{"v1,5000", "v2,1024", "v3,0", "v4,250", "v5,700", "v6,40", "v7,40", "v8,512"},
       4321,
       {{126, 127, 0, 1, 21, 41, 61, 81, 101, 121},
        {0, 1, 19, 37, 55, 60, 61, 79, 97, 115},
        {0, 1, 10, 11, 20, 21, 30, 31, 40, 41},
        {0, 1, 3, 4, 6, 7, 9, 11, 13, 14}}},
  };
  const uint8_t blues[10] = {0, 127, 64, 200, 127, 30, 255, 128, 1, 127};
  image pic{};
  img_alloc32(&pic, 16, 8);
  auto* px = reinterpret_cast<uint32_t*>(pic.pixels);
  for (uint32_t i = 0; i < 128; ++i) px[i] = i << 8 | blues[i % 10];
  imgcache_add(&pic, "walked", "test");
  screen(10, 4);
  Row plasma(picplasma_proc, "picplasma", &frame);
  plasma.send(SRC_MSG_POOL_READY);
  plasma.reset();
  plasma.load("pic,walked");
  for (const plasma_case& c : cases) {
    for (const char* l : c.lines) plasma.load(l);
    eng_time_ms = c.t;
    plasma.render();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 10; ++x)
        EXPECT_EQ(frame[size_t(y) * 10 + x], px[c.offsets[y][x]]) << x << "," << y << " t " << c.t;
  }
  img_free(&pic);
}

TEST_F(Frames, LinesRoundTripThroughAFreshRow) {
  Row noise(noise_proc, "noise", &frame), plasma(picplasma_proc, "picplasma", &frame),
      black(black_proc, "black", &frame);
  noise.send(SRC_MSG_INIT);
  plasma.send(SRC_MSG_POOL_READY);
  for (Row* r : {&noise, &plasma, &black}) {
    r->reset();
    for (const char* l : {"pic,noise/p.tga", "v2,77", "seq,3,-2", "attr_pos,12.5", "attr_hadd,-9",
                          "pic_rand,1", "green_level,9", "attr_blur_type,1"})
      r->load(l);
    const auto first = r->save();
    Row fresh(r->proc, r->name, &frame);
    fresh.reset();
    for (const std::string& l : first) fresh.load(l);
    EXPECT_EQ(fresh.save(), first) << r->name;
  }
}
}  // namespace
