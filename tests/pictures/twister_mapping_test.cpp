// The twister and mapping sources through their test entries: the twister's list, phase, keys,
// lines and renders at several frame sizes; mapping's projection, "add" and bad triangles.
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

TEST_F(Twister, WalkMatchesItsReference) {
  Row t(twister_proc, "twister", &frame);
  t.send(SRC_MSG_INIT);
  const twister_tables& tables = twister_current_tables();
  ASSERT_NE(tables.radius, nullptr);
  std::vector<uint32_t> texture(1024 * 1024);
  for (size_t i = 0; i < texture.size(); ++i) texture[i] = uint32_t(i * 2246822519u);
  for (auto [w, h] : {std::pair{64, 48}, std::pair{333, 211}, std::pair{1920, 1080}})
    for (int32_t phase : {0, 517, 1023})
      for (int32_t shift : {0, 201}) {
        std::vector<uint32_t> a(size_t(w) * h), b(size_t(w) * h);
        twister_walk(a.data(), w, h, texture.data(), tables, phase, shift);
        twister_walk_ref(b.data(), w, h, texture.data(), tables, phase, shift);
        ASSERT_EQ(a, b) << w << "x" << h << " phase " << phase << " shift " << shift;
      }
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
