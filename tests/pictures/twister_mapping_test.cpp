// The twister and mapping sources through their test entries: the twister's list, phase, keys,
// lines, tables and renders at several frame sizes; mapping's projection, "add" and bad triangles.
// Values the tests call worked out come from tests/worked_values.py.
#include "core/clock.h"
#include "sources/pictures/mapping.h"
#include "sources/pictures/twister.h"
#include "sources/pictures/twister_kernels.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

uint64_t tm_hash(const uint32_t* px, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ px[i]) * 1099511628211ull;
  return h;
}

class Twister : public Pictures {
 protected:
  void SetUp() override {
    Pictures::SetUp();
    twister_pool_release();
    std::vector<uint32_t> px(1024 * 1024);
    for (size_t i = 0; i < px.size(); ++i) px[i] = pictest::pixel_of(int64_t(i)) | 0xFF000000u;
    testsup::write_file("dat/twister/big.tga", pictest::tga32(1024, 1024, px));
    testsup::write_file("dat/twister/small.tga", pictest::tga32(64, 48, pictest::numbered(64, 48)));
    testsup::write_file("dat/twister/list.txt", "small.tga\nmissing.tga\nbig.tga\n");
  }
  void TearDown() override {
    source_ctx c{};
    twister_proc(SRC_MSG_SHUTDOWN, &c);
    std::fill(sound_spectrum, sound_spectrum + sound_spectrum_size, 0.0f);
    Pictures::TearDown();
  }
};

TEST_F(Twister, ListPhaseKeysLinesAndRenders) {
  Row t(twister_proc, "twister", &frame);
  const int mark = log_count();
  t.send(SRC_MSG_INIT);
  // Only the 32-bit 1024 x 1024 picture is taken; the others are logged and skipped.
  EXPECT_TRUE(testsup::log_has_since(mark, "error loading twister picture twister/small.tga"));
  EXPECT_TRUE(testsup::log_has_since(mark, "error loading twister picture twister/missing.tga"));
  ASSERT_EQ(twister_picture_count(), 1);
  t.reset();
  EXPECT_EQ(t.save(), (std::vector<std::string>{"pic,twister/big.tga"}));
  twister_set_phase(0);
  t.send(SRC_MSG_TICK, nullptr, nullptr, 255);
  EXPECT_FLOAT_EQ(twister_phase(), 51.0f);
  twister_set_phase(1000);
  t.send(SRC_MSG_TICK, nullptr, nullptr, 255);
  EXPECT_FLOAT_EQ(twister_phase(), 28.0f);  // past 1023, less 1023
  // Frames change with the ticks.
  t.render();
  const uint64_t first = tm_hash(frame.data(), 64 * 48);
  t.send(SRC_MSG_TICK, nullptr, nullptr, 40);
  t.render();
  EXPECT_NE(tm_hash(frame.data(), 64 * 48), first);
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(frame[size_t(i)] >> 24, 0xFFu);  // texels copied whole
  // fft at gain 0 equals fft off; with gain the spectrum shifts the columns.
  std::fill(sound_spectrum, sound_spectrum + sound_spectrum_size, 0.01f);
  t.render();
  const uint64_t off = tm_hash(frame.data(), 64 * 48);
  t.load("fft,0");
  EXPECT_EQ(t.as<twister_params>().fft, 1);
  t.as<twister_params>().gain = 0;
  t.render();
  EXPECT_EQ(tm_hash(frame.data(), 64 * 48), off);
  t.as<twister_params>().gain = 255;
  t.render();
  EXPECT_NE(tm_hash(frame.data(), 64 * 48), off);
  t.key('F');
  EXPECT_EQ(t.as<twister_params>().fft, 0);
  t.key('Q');
  EXPECT_EQ(t.as<twister_params>().pic, 0);
  t.key('W');
  EXPECT_EQ(t.as<twister_params>().pic, 0);
  t.load("pic,5");
  t.load("pic,-1");
  t.load("pic,twister/small.tga");
  EXPECT_EQ(t.as<twister_params>().pic, 0);
  // Larger frames than the maps hold reach past them: lookups hold at the edges.
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
    screen(w, h);
    for (int i = 0; i < 3; ++i) {
      t.send(SRC_MSG_TICK, nullptr, nullptr, 200);
      t.render();
    }
    EXPECT_EQ(frame[0] >> 24, 0xFFu);
    EXPECT_EQ(frame[size_t(w) * h - 1] >> 24, 0xFFu);
  }
  // Without pictures the frame is cleared.
  twister_pool_release();
  screen(64, 48);
  std::fill(frame.begin(), frame.end(), 9u);
  t.render();
  EXPECT_EQ(frame[100], 0u);
}

// The tables and two whole 1280 x 720 walks, worked out apart from the code from the table and
// walk rules: circle X[i] = 640 + trunc(128 x float(sin(i x 2 pi / 1024))), Y with a quarter turn
// more, depth R[i] = 1023 - trunc(sqrt((i div 4) x 1023)), step T[i] = i div 2 + trunc(128 x
// sin(i x 2 pi / 2048)), angle map A from (768, 768) on the 1024-step direction scale, radius
// map B = trunc(sqrt(float(x^2 + y^2))) div 2 + D with D the map picture below. Each table and
// frame is held by an FNV-1a hash of its 32-bit values, with a few entries spelled out. The fast
// walk then matches its plain reference at other sizes, phases and shifts.
uint32_t tm_map_byte(uint32_t x, uint32_t y) { return (x * 3 + y * 5 + (x * y >> 7)) & 255; }

TEST_F(Twister, TablesAndWalkFollowTheirRulesAndTheFastWalkItsReference) {
  std::vector<uint8_t> d(size_t(1536) * 1536);
  for (uint32_t y = 0; y < 1536; ++y)
    for (uint32_t x = 0; x < 1536; ++x) d[size_t(y) * 1536 + x] = static_cast<uint8_t>(tm_map_byte(x, y));
  testsup::write_file("dat/twister/d.tga", pictest::tga8(1536, 1536, d));
  Row t(twister_proc, "twister", &frame);
  t.send(SRC_MSG_INIT);
  ASSERT_EQ(twister_picture_count(), 1);
  const twister_tables& tb = twister_current_tables();
  ASSERT_NE(tb.angle, nullptr);
  std::vector<uint32_t> X(2048), Y(2048), R(2048), T(2048), A(size_t(1536) * 1536), B(A.size());
  for (int i = 0; i < 2048; ++i) {
    X[size_t(i)] = uint32_t(640 + tb.cx[i]);
    Y[size_t(i)] = uint32_t(360 + tb.cy[i]);
    R[size_t(i)] = uint32_t(tb.depth[i]);
    T[size_t(i)] = uint32_t(tb.step[i]);
  }
  for (size_t i = 0; i < A.size(); ++i) A[i] = tb.angle[i], B[i] = tb.radius[i];
  const struct {
    int i, x, y, r, t;
  } entries[] = {{0, 640, 488, 1023, 0},    {1, 640, 487, 1023, 0},    {255, 767, 360, 770, 217},
                 {256, 768, 360, 768, 218}, {511, 640, 233, 663, 382}, {777, 513, 367, 578, 475},
                 {1024, 640, 488, 512, 512}, {1536, 640, 232, 397, 640}, {2047, 640, 487, 300, 1023}};
  for (const auto& e : entries) {
    EXPECT_EQ(X[size_t(e.i)], uint32_t(e.x)) << e.i;
    EXPECT_EQ(Y[size_t(e.i)], uint32_t(e.y)) << e.i;
    EXPECT_EQ(R[size_t(e.i)], uint32_t(e.r)) << e.i;
    EXPECT_EQ(T[size_t(e.i)], uint32_t(e.t)) << e.i;
  }
  const struct {
    int x, y, a, b;
  } maps[] = {{768, 768, 0, 543},    {769, 768, 1023, 552}, {768, 769, 257, 554},   {0, 0, 639, 0},
              {1535, 0, 896, 1020},  {0, 1535, 386, 1018},  {1000, 700, 977, 802},  {300, 1200, 392, 858},
              {1535, 1535, 127, 1309}, {800, 790, 97, 585}};
  for (const auto& m : maps) {
    EXPECT_EQ(A[size_t(m.y) * 1536 + m.x], uint32_t(m.a)) << m.x << "," << m.y;
    EXPECT_EQ(B[size_t(m.y) * 1536 + m.x], uint32_t(m.b)) << m.x << "," << m.y;
  }
  EXPECT_EQ(tm_hash(X.data(), X.size()), 0x1aef46eac777c8e3ull);
  EXPECT_EQ(tm_hash(Y.data(), Y.size()), 0x8391ca3c5c107aa3ull);
  EXPECT_EQ(tm_hash(R.data(), R.size()), 0xebd39a0759dc8cafull);
  EXPECT_EQ(tm_hash(T.data(), T.size()), 0x92cc3aba453349f3ull);
  EXPECT_EQ(tm_hash(A.data(), A.size()), 0xb9bc854232d7a3f8ull);
  EXPECT_EQ(tm_hash(B.data(), B.size()), 0xbf8ee353803614fbull);

  // The walk at the demo's size: per pixel the texel (row A, column (shift + R[b]) mod 1024), the
  // next pixel's centre T[b] + phase along the circle. The texture's pixel i is pixel_of(i).
  screen(1280, 720);
  t.reset();
  struct Walk {
    int32_t phase, shift;
    uint64_t hash;
    int32_t texel[8];  // at the pixels below
  };
  const int32_t at[8] = {0, 1, 2, 1279, 1280, 640 + 360 * 1280, 123456, 921599};
  const Walk walks[] = {
      {0, 0, 0xfe439d13d4181a58ull, {632459, 582313, 585340, 973522, 592551, 698217, 695998, 112272}},
      {517, 201, 0xc0efb9a9ebd8bbbcull, {582508, 637820, 636787, 957279, 637762, 99263, 823270, 58221}},
  };
  for (const Walk& w : walks) {
    twister_set_phase(static_cast<float>(w.phase));
    // The spectrum level: gain x the sum of the first 1024 values, modulo 256.
    std::fill(sound_spectrum, sound_spectrum + sound_spectrum_size, 0.0f);
    sound_spectrum[0] = static_cast<float>(w.shift);
    t.as<twister_params>().gain = 1;
    t.as<twister_params>().fft = w.shift != 0;
    t.render();
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(frame[size_t(at[k])], uint32_t(pictest::pixel_of(w.texel[k]) | 0xFF000000u)) << w.phase << " " << at[k];
    EXPECT_EQ(tm_hash(frame.data(), size_t(1280) * 720), w.hash) << w.phase;
  }

  std::vector<uint32_t> texture(1024 * 1024);
  for (size_t i = 0; i < texture.size(); ++i) texture[i] = uint32_t(i * 2246822519u);
  const auto same = [&](int32_t w, int32_t h, int32_t phase, int32_t shift) {
    std::vector<uint32_t> a(size_t(w) * h), b(size_t(w) * h);
    twister_walk(a.data(), w, h, texture.data(), tb, phase, shift);
    twister_walk_ref(b.data(), w, h, texture.data(), tb, phase, shift);
    ASSERT_EQ(a, b) << w << "x" << h << " phase " << phase << " shift " << shift;
  };
  for (auto [w, h] : {std::pair{64, 48}, std::pair{333, 211}, std::pair{1920, 1080}})
    for (int32_t phase : {0, 517, 1023})
      for (int32_t shift : {0, 201}) same(w, h, phase, shift);
  // The widest and tallest frames the maps hold whole, and one step past them.
  for (auto [w, h] :
       {std::pair{1280, 720}, std::pair{1280, 3}, std::pair{3, 1280}, std::pair{1281, 3}, std::pair{3, 1281}})
    same(w, h, 1023, 201);
  for (int32_t w = 1; w <= 67; w += 3)
    for (int32_t h : {1, 2, 5, 17}) same(w, h, (w * 37) % 1024, w % 256);
}

class Mapping : public Pictures {
 protected:
  image pic{};
  void SetUp() override {
    Pictures::SetUp();
    mapping_pool_release();
    img_alloc32(&pic, 16, 16);
    auto* px = reinterpret_cast<uint32_t*>(pic.pixels);
    for (int i = 0; i < 256; ++i) px[i] = 0xFF000000u | uint32_t(0x102030 + i);
    imgcache_add(&pic, "map/pic", "other");
    screen(320, 240);
  }
  void TearDown() override {
    mapping_pool_release();
    Pictures::TearDown();
    img_free(&pic);
  }
};

TEST_F(Mapping, ProjectsAddsAndSkipsBadTriangles) {
  Row m(mapping_proc, "mapping", &frame);
  m.send(SRC_MSG_POOL_READY);
  ASSERT_EQ(mapping_picture_count(), 1);
  m.reset();
  auto& p = m.as<mapping_params>();
  EXPECT_EQ(p.count, 1);
  EXPECT_EQ(p.active, 1);
  // After reset the triangle is 256 times its size, far outside: nothing inside the frame.
  std::fill(frame.begin(), frame.end(), 5u);
  m.render();
  EXPECT_EQ(p.tri[1].corner[0].sx, 160 - 50 * 256);
  EXPECT_EQ(p.tri[1].corner[2].sy, 120 + 50 * 256);
  // At z 256 it is drawn at its own size: 100 pixels wide, its top edge on the centre row.
  for (vertex& v : p.tri[1].corner) v.z = 256;
  m.render();
  int top = 240, bottom = -1, left = 320, right = -1;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      if (frame[size_t(y) * 320 + x]) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_EQ(p.tri[1].corner[0].sx, 110);
  EXPECT_EQ(p.tri[1].corner[1].sx, 210);
  EXPECT_EQ(top, 120);
  // The filler covers the pixel centres inside: columns 111..209 of the top row.
  EXPECT_EQ(left, 111);
  EXPECT_EQ(right, 209);
  EXPECT_LE(bottom, 170);
  EXPECT_GE(bottom, 168);
  // The tick writes the edit slot into the active triangle of the row.
  p.tri[0] = p.tri[1];
  p.tri[0].corner[0].x = -60;
  m.send(SRC_MSG_TICK);
  EXPECT_FLOAT_EQ(p.tri[1].corner[0].x, -60);
  // z 0 and a picture index past the table or negative draw nothing and do not fault.
  for (vertex& v : p.tri[1].corner) v.z = 0;
  m.render();
  p.tri[1].pic = -2;
  for (vertex& v : p.tri[1].corner) v.z = 256;
  m.render();
  EXPECT_EQ(frame[size_t(125) * 320 + 160], 0u);
  p.tri[1].pic = 9;
  p.count = 500;
  m.render();
  m.load("a,b");
  // "add" on the live block stops at 32 triangles.
  Row live(mapping_proc, "mapping", &frame);
  live.send(SRC_MSG_RESET);
  for (int i = 0; i < 2; ++i) mapping_button(0);
  mapping_button(1);
  mapping_button(2);
  auto* lb = static_cast<mapping_params*>(live.send(SRC_MSG_TICK).live_block);
  EXPECT_EQ(lb->count, 3);
  EXPECT_EQ(lb->active, 3);
  for (int i = 0; i < 40; ++i) mapping_button(0);
  EXPECT_EQ(lb->count, 32);
  EXPECT_EQ(lb->active, 32);
  mapping_select(2);
  EXPECT_EQ(lb->active, 2);
  mapping_select(40);
  EXPECT_EQ(lb->active, 2);
}
}  // namespace
