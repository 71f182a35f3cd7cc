// Start-up: tables, the font and offset lists from their files, the overlay list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/imgcache.h"
#include "gfx/pe_kernels.h"
#include "gfx/resample.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx_warp.h"
#include "posteffects/kernels/warp_maps.h"
#include "posteffects/posteffects.h"
#include "tests/test_support.h"

namespace {
std::string tga8(int w, int h, uint8_t v) {
  std::string f(18, '\0');
  f[2] = 3;
  f[12] = static_cast<char>(w & 255);
  f[13] = static_cast<char>(w >> 8);
  f[14] = static_cast<char>(h & 255);
  f[15] = static_cast<char>(h >> 8);
  f[16] = 8;
  f += std::string(static_cast<size_t>(w) * h, static_cast<char>(v));
  return f;
}
std::string tga24(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  std::string f(18, '\0');
  f[2] = 2;
  f[12] = static_cast<char>(w & 255);
  f[13] = static_cast<char>(w >> 8);
  f[14] = static_cast<char>(h & 255);
  f[15] = static_cast<char>(h >> 8);
  f[16] = 24;
  for (int i = 0; i < w * h; ++i) f += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
  return f;
}

class PeStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = screen_width;
    h_ = screen_height;
    screen_width = 64;
    screen_height = 48;
    pack_close();
  }
  void TearDown() override {
    pe_release();
    imgcache_clear();
    pack_close();
    screen_width = w_;
    screen_height = h_;
  }
  // The content the build generates, read at 320x200.
  static bool open_built_pack() {
    screen_width = 320;
    screen_height = 200;
    return pack_open((testsup::build_dir() + "/sormandelix.dat").c_str()) == 0;
  }
  int32_t w_ = 0, h_ = 0;
};

TEST_F(PeStartup, SharedTables) {
  testsup::ScratchDir dir;
  pe_startup();
  EXPECT_EQ(pe_sat_diff[256 * 10 + 30], 0);
  EXPECT_EQ(pe_sat_diff[256 * 30 + 10], 20);
  EXPECT_EQ(pe_grey_of_sum[765], 255);
  EXPECT_EQ(pe_grey_of_sum[7], 2);
  EXPECT_EQ(pe_row_bytes[3], 3 * 64 * 4);
  EXPECT_EQ(pe_bilinear_weights[0][0], 255);
  EXPECT_EQ(pe_bilinear_weights[3][(8 << 4) | 8], 63);
  EXPECT_EQ(pe_buffers_ok, 1);
  // The graphics library's average tables: entry s of table k is s / (4 k k), the mean of a
  // 2k x 2k block whose samples sum to s.
  for (const int k : {1, 2, 3, 16}) {
    const uint8_t* t = gfx_average_tables[k];
    ASSERT_NE(t, nullptr) << k;
    const int area = 4 * k * k;
    EXPECT_EQ(t[area * 100 - 1], 99) << k;
    EXPECT_EQ(t[area * 100], 100) << k;
    EXPECT_EQ(t[1024 * k * k - 1], 255) << k;
  }
}

TEST_F(PeStartup, FontRecords) {
  struct font_case {
    const char* name;
    const char* size;
    int32_t bytes;
    bool kept;
    const char* short_name;
    int32_t w, h;
  };
  const font_case cases[] = {
      {"thin.fnt", "8x8", 2048, true, "thin", 8, 8},
      {"verylongname.fnt", "8x16", 32, true, "verylong", 8, 16},
      {"big.fnt", "16x16", 64, true, "big", 16, 16},
      {"odd.fnt", "16x8", 2048, false, "", 0, 0},
      {"five.fnt", "8x8", 5, false, "", 0, 0},  // not one whole glyph
  };
  for (const auto& c : cases) {
    auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(c.bytes)));
    std::memset(data, 0, static_cast<size_t>(c.bytes));
    pe_font f{};
    const bool kept = pe_font_from_bytes(&f, c.name, c.size, data, c.bytes);
    EXPECT_EQ(kept, c.kept) << c.name;
    if (!kept) {
      std::free(data);
      continue;
    }
    EXPECT_STREQ(f.name, c.short_name);
    EXPECT_EQ(f.width, c.w);
    EXPECT_EQ(f.height, c.h);
    std::free(data);
  }
  // 256 glyphs of 8x8: glyph g has g / 32 full rows, so averages rise with g.
  std::vector<uint8_t> g(2048, 0);
  for (int k = 0; k < 256; ++k)
    for (int r = 0; r < k / 32; ++r) g[k * 8 + r] = 0xFF;
  std::memset(&g[255 * 8], 0xFF, 8);  // average 255
  pe_font f{};
  ASSERT_TRUE(pe_font_from_bytes(&f, "ramp.fnt", "8x8", g.data(), 2048));
  EXPECT_EQ(f.map[255], 255);  // the only glyph of average 255
  EXPECT_EQ(f.map[0], 32);     // first glyph of the lowest non-zero average (31)
}

TEST_F(PeStartup, ListsFromFiles) {
  testsup::ScratchDir dir;
  const std::string font = "dat/sormandelix/posteffects/font/";
  const std::string off = "dat/sormandelix/posteffects/offset/";
  testsup::write_file(font + "list.txt", "a.fnt 8x8\r\nfive.fnt 8x8\r\nc.fnt 16x8\r\nmissing.fnt 8x8\r\nd.fnt 8x16\r\n");
  testsup::write_file(font + "a.fnt", std::string(2048, '\x0f'));
  testsup::write_file(font + "five.fnt", std::string(5, '\xff'));
  testsup::write_file(font + "c.fnt", std::string(2048, '\x0f'));
  testsup::write_file(font + "d.fnt", std::string(4096, '\x0f'));
  // Pair 1 misses its second picture; pair 2 is a colour and a smaller grey picture.
  testsup::write_file(off + "list.txt", "p1.tga nope.tga\r\ncol.tga small.tga\r\n");
  testsup::write_file(off + "p1.tga", tga8(64, 48, 10));
  testsup::write_file(off + "col.tga", tga24(64, 48, 0, 255, 0));
  testsup::write_file(off + "small.tga", tga8(32, 48, 200));
  pe_startup();
  EXPECT_EQ(pe_font_face_count, 2);
  EXPECT_STREQ(pe_fonts[0].name, "a");
  EXPECT_EQ(pe_fonts[1].height, 16);
  ASSERT_EQ(pe_offset_entry_count, 1);
  const pe_offset_entry& e = pe_offsets[0];
  EXPECT_EQ(e.pic1.kind, 1);
  EXPECT_EQ(e.pic1.width, 64);
  EXPECT_EQ(e.pic1.height, 48);
  EXPECT_EQ(e.pic1.pixels[5], 151 * 255 >> 8);  // green's luma
  EXPECT_EQ(e.pic2.width, 64);
  EXPECT_EQ(e.pic2.pixels[63], 200);
  EXPECT_EQ(e.thumb.width, 32);
}

// The content the build generates: three faces, four offset pairs, the emboss light.
TEST_F(PeStartup, BuiltContentLoads) {
  ASSERT_TRUE(open_built_pack());
  pe_startup();
  EXPECT_EQ(pe_font_face_count, 3);
  EXPECT_EQ(pe_fonts[1].width, 16);
  EXPECT_EQ(pe_offset_entry_count, 4);
  EXPECT_EQ(pe_offsets[3].pic2.width, 320);
  EXPECT_EQ(pe_emboss_light.width, 256);
  EXPECT_EQ(pe_emboss_light.kind, 1);
}

// Start-up builds every entry's full-level map, equal to one made directly, so an OFFSET frame
// at level 255, the first included, only looks up: it makes nothing and allocates nothing.
TEST_F(PeStartup, FullLevelOffsetMapsAreBuiltAtStartUp) {
  ASSERT_TRUE(open_built_pack());
  pe_startup();
  ASSERT_EQ(pe_offset_entry_count, 4);
  const size_t n = 320 * 200;
  for (int32_t e = 0; e < pe_offset_entry_count; ++e) {
    const pe_offset_entry& o = pe_offsets[e];
    ASSERT_NE(o.map, nullptr) << e;
    std::vector<int32_t> want(n);
    pe_offset_map_fill(o.pic1.pixels, o.pic2.pixels, 320, 200, 255, true, want.data(), 1);
    EXPECT_EQ(std::vector<int32_t>(o.map, o.map + n), want) << e;
  }
  std::vector<uint32_t> frame(n + 320, 0x00404040u), work(n + 320, 0);
  uint32_t* const keep = pe_work_frame(0);
  pe_work_frame(0) = work.data();
  pe_settings b;
  pe_settings_defaults(&b);
  pe_parse_line("offset,255", &b, 0);
  pe_parse_line("offset_map,2", &b, 0);
  uint32_t* f = frame.data();
  source_ctx c{};
  c.params = &b;
  c.frame = &f;
  const int64_t before = mem_total.load();
  pe_offset_process(&c);
  EXPECT_EQ(mem_total.load(), before);
  EXPECT_EQ(f, work.data());  // the looked-up frame was handed on
  // A block naming a pair that is not there draws nothing, not another pair's map.
  uint32_t* const shown = f;
  b.offset_map = 7;
  pe_offset_process(&c);
  EXPECT_EQ(f, shown);
  pe_work_frame(0) = keep;
}

// The list keeps the entries whose pictures and maps fit the budget and says it left the rest.
TEST_F(PeStartup, OffsetListStopsAtItsMemoryBudget) {
  ASSERT_TRUE(open_built_pack());
  const int64_t keep = pe_offset_budget_bytes;
  pe_offset_budget_bytes = int64_t{320} * 200 * 6 * 2 + 5;
  const int mark = log_count();
  pe_startup();
  pe_offset_budget_bytes = keep;
  EXPECT_EQ(pe_offset_entry_count, 2);
  EXPECT_NE(pe_offsets[1].map, nullptr);
  EXPECT_TRUE(testsup::log_has_since(mark, ". posteffects: offset pairs past the first 2 left out at 320x200: no room for their maps"));
  // A line naming a pair left out is refused in one line; the pair chosen before stays.
  pe_settings b;
  pe_settings_defaults(&b);
  pe_parse_line("offset_map,1", &b, 0);
  const int before = log_count();
  pe_parse_line("offset_map,3", &b, 0);
  EXPECT_EQ(b.offset_map, 1);
  EXPECT_EQ(log_count(), before + 1);
  EXPECT_TRUE(testsup::log_has_since(before, ". posteffects: offset_map 3 refused: offset pairs past the first 2 are not there at 320x200"));
}

TEST_F(PeStartup, EmptyOffsetListWarns) {
  testsup::ScratchDir dir;
  const int mark = log_count();
  pe_startup();
  EXPECT_EQ(pe_offset_entry_count, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "Warning! Zero offsets defined for posteffects!"));
}

TEST_F(PeStartup, OverlayListKeepsTheFirst512) {
  testsup::ScratchDir dir;
  imgcache_clear();
  // The cache keeps the records' addresses: they live through the test.
  std::vector<image> pics(600);
  for (int i = 0; i < 600; ++i) {
    ASSERT_TRUE(img_alloc8(&pics[i], 1, 1));
    const std::string name = "pic" + std::to_string(i);
    if (!imgcache_add(&pics[i], name.c_str(), "test")) break;
  }
  const int32_t n = imgcache_count();
  pe_refresh_picture_list();
  EXPECT_EQ(pe_overlay_count, n < 512 ? n : 512);
  pe_settings b;
  pe_settings_defaults(&b);
  b.overlay = 1;
  pe_parse_line("overlay_pic,pic7", &b, 0);
  EXPECT_EQ(b.overlay_pic, 7);
  imgcache_clear();
  for (auto& p : pics) img_free(&p);
}
}  // namespace

namespace {
// "grad_map_pic" selects the mixer's loaded fader maps by name and writes the name back.
TEST(PeFaderMapKey, NamesSelectLoadedMaps) {
  const int32_t count = fader_map_count;
  char names[2][sizeof fader_maps[0].name];
  std::memcpy(names[0], fader_maps[0].name, sizeof names[0]);
  std::memcpy(names[1], fader_maps[1].name, sizeof names[1]);
  fader_map_count = 2;
  std::snprintf(fader_maps[0].name, sizeof fader_maps[0].name, "wipe.tga");
  std::snprintf(fader_maps[1].name, sizeof fader_maps[1].name, "star.tga");
  pe_settings b;
  pe_settings_defaults(&b);
  pe_parse_line("grad_map_pic,star.tga", &b, 0);
  EXPECT_EQ(b.grad_map_pic, 1);
  pe_parse_line("grad_map_pic,9", &b, 0);
  EXPECT_EQ(b.grad_map_pic, 1);
  std::vector<std::string> out;
  static std::vector<std::string>* sink;
  sink = &out;
  pe_write_block(&b, [](const char* l) { sink->push_back(l); });
  EXPECT_NE(std::find(out.begin(), out.end(), "grad_map_pic,star.tga"), out.end());
  fader_map_count = count;
  std::memcpy(fader_maps[0].name, names[0], sizeof names[0]);
  std::memcpy(fader_maps[1].name, names[1], sizeof names[1]);
}
}  // namespace
