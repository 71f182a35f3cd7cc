// Fader maps: the list's rules, the fallback map, the accessors that keep map numbers inside
// the table, and the demo pack's own list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cfg.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/xfade/fader_maps.h"
#include "tests/test_support.h"

namespace {
// Uncompressed TGA: type 3 (grey, 1 byte) or type 2 (B, G, R, A), rows stored top-down.
std::string tga(int w, int h, int channels, const std::vector<uint8_t>& px) {
  std::string t(18, '\0');
  t[2] = static_cast<char>(channels == 1 ? 3 : 2);
  t[12] = static_cast<char>(w & 255);
  t[13] = static_cast<char>(w >> 8);
  t[14] = static_cast<char>(h & 255);
  t[15] = static_cast<char>(h >> 8);
  t[16] = static_cast<char>(channels * 8);
  t[17] = static_cast<char>(0x20 | (channels == 4 ? 8 : 0));
  t.append(reinterpret_cast<const char*>(px.data()), px.size());
  return t;
}

std::vector<uint8_t> ramp(int w, int h, int channels) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c)
        px[(static_cast<size_t>(y) * w + x) * channels + c] = static_cast<uint8_t>(x * 4);
  return px;
}

class FaderMaps : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height;

  void SetUp() override {
    pack_close();
    cfg_reset();
    screen_width = 64;
    screen_height = 48;
    if (!coltab) gfx_init();
    put("grey.tga", tga(64, 48, 1, ramp(64, 48, 1)));
    put("colour.tga", tga(64, 48, 4, ramp(64, 48, 4)));
    put("small.tga", tga(16, 12, 1, std::vector<uint8_t>(16 * 12, 200)));
  }
  void TearDown() override {
    faders_release();
    cfg_reset();
    screen_width = old_w;
    screen_height = old_h;
  }
  static void put(const std::string& name, const std::string& bytes) {
    testsup::write_file("dat/sormandelix/fadermaps/" + name, bytes);
  }
};

TEST_F(FaderMaps, ListLinesFollowTheRules) {
  // A comment longer than the reader's 127 characters: its tail names a map but is skipped.
  const std::string long_comment = "#" + std::string(126, 'x') + " f grey.tga";
  put("list.txt",
      "a grey.tga\r\n"
      "\n   \n# hash comment\n; semicolon comment\n"
      "B\n"                       // one field: the empty name fails, the line is skipped
      "c missing.tga\n"           // the picture fails: the entry is reused
      "a colour.tga extra\n"      // same key again; further fields ignored
      "z  grey.tga\n"             // two blanks: field 1 is empty
      "d small.tga\n" +
          long_comment + "\n");
  const int mark = log_count();
  faders_init();
  ASSERT_EQ(fader_map_count, 3);
  EXPECT_TRUE(testsup::log_has_since(mark, "! line longer than 127 characters - the rest is skipped !"));
  const struct {
    uint8_t key;
    const char* name;
  } want[] = {{'A', "grey.tga"}, {'A', "colour.tga"}, {'D', "small.tga"}};
  for (int i = 0; i < 3; ++i) {
    const fader_map_entry* e = fader_map_get(i);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->key, want[i].key) << i;
    EXPECT_STREQ(e->name, want[i].name) << i;
    EXPECT_EQ(std::string(e->path), std::string("sormandelix/fadermaps/") + want[i].name);
    EXPECT_EQ(e->picture.kind, 1);
    EXPECT_EQ(e->picture.width, 64);
    EXPECT_GE(e->picture.height, 48);
    ASSERT_NE(e->thumb.pixels, nullptr);
    EXPECT_EQ(e->thumb.width, 32);
    EXPECT_EQ(e->thumb.height, 24);
  }
  // Levels: the grey ramp as written; the colour one as its luma; the small one scaled up.
  EXPECT_EQ(fader_map_plane(0)[10], 40);
  EXPECT_EQ(fader_map_plane(1)[10], mix_luma(0x28282828u));
  // (the loader's resampler takes a few levels off a flat 200)
  EXPECT_GE(fader_map_plane(2)[64 * 20 + 30], 190);
  EXPECT_LE(fader_map_plane(2)[64 * 47 + 63], 200);
  EXPECT_EQ(fader_maps[0].thumb.pixels[5], 40);  // thumb column 5 samples x = 10
  EXPECT_EQ(fader_map_find_key('A'), 0);
  EXPECT_EQ(fader_map_find_key('D'), 2);
  EXPECT_EQ(fader_map_find_key('C'), -1);
  EXPECT_EQ(fader_map_find_name("colour.tga"), 1);
  EXPECT_EQ(fader_map_find_name("missing.tga"), -1);
  // The input buffers and the rows' luma-key slots come with the start-up.
  for (uint32_t* b : mix_input_buffers) EXPECT_NE(b, nullptr);
  EXPECT_EQ(mix_lumakey_tables[3].level8[511 * 3], 254u | 254u << 16);
}

TEST_F(FaderMaps, IndexesOutsideTheTableAreSafe) {
  put("list.txt", "a grey.tga\nb small.tga\n");
  faders_init();
  ASSERT_EQ(fader_map_count, 2);
  const int32_t bad[] = {2, 63, 64, 255, 100000, -1};
  for (int32_t i : bad) {
    EXPECT_EQ(fader_map_get(i), nullptr) << i;
    EXPECT_EQ(fader_map_plane(i), nullptr) << i;
  }
  EXPECT_EQ(fader_map_get_clamped(255), &fader_maps[1]);
  EXPECT_EQ(fader_map_get_clamped(-5), &fader_maps[0]);
  EXPECT_EQ(fader_map_get_clamped(1), &fader_maps[1]);
}

TEST_F(FaderMaps, UnreadableListGivesTheOneBlackMap) {
  const int mark = log_count();
  faders_init();
  EXPECT_TRUE(testsup::log_has_since(mark, "faders: load error"));
  ASSERT_EQ(fader_map_count, 1);
  const fader_map_entry* e = fader_map_get(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->key, 'q');
  EXPECT_STREQ(e->name, "missing-fader");
  EXPECT_STREQ(e->path, "missing-fader");
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(e->picture.pixels[i], 0) << i;
  ASSERT_NE(e->thumb.pixels, nullptr);
  EXPECT_EQ(fader_map_find_name("missing-fader"), 0);
}

TEST_F(FaderMaps, ReadableListWithoutPicturesStaysEmpty) {
  put("list.txt", "a nothing.tga\nb none.tga\n");
  const int mark = log_count();
  faders_init();
  EXPECT_FALSE(testsup::log_has_since(mark, "faders: load error"));
  EXPECT_EQ(fader_map_count, 0);
  EXPECT_EQ(fader_map_get(0), nullptr);
  EXPECT_EQ(fader_map_get_clamped(0), nullptr);
}

TEST_F(FaderMaps, ZeroSizeMapIsRefusedWithALogLine) {
  put("zero.tga", tga(0, 0, 1, {}));
  put("flat.tga", tga(64, 0, 1, {}));
  put("thin.tga", tga(0, 48, 1, {}));
  put("list.txt", "a zero.tga\nb flat.tga\nc thin.tga\nd grey.tga\n");
  const int mark = log_count();
  faders_init();
  ASSERT_EQ(fader_map_count, 1);
  EXPECT_EQ(fader_maps[0].key, 'D');
  for (const char* name : {"zero.tga", "flat.tga", "thin.tga"}) {
    bool logged = false;
    for (const std::string& l : testsup::log_lines_since(mark))
      logged |= l.find(name) != std::string::npos;
    EXPECT_TRUE(logged) << name;
  }
}

TEST_F(FaderMaps, ListKeyNamesAnotherFileInTheFolder) {
  put("list.txt", "a grey.tga\n");
  put("other.txt", "k small.tga\nl grey.tga\n");
  cfg_add_line("fader_list=other.txt");
  faders_init();
  ASSERT_EQ(fader_map_count, 2);
  EXPECT_EQ(fader_maps[0].key, 'K');
  cfg_reset();
  cfg_add_line("fader_list=absent.txt");
  faders_init();
  ASSERT_EQ(fader_map_count, 1);
  EXPECT_STREQ(fader_maps[0].name, "missing-fader");
}

TEST_F(FaderMaps, OnlyTheFirst64MapsLoad) {
  std::string list;
  for (int i = 0; i < 70; ++i) list += std::string(1, static_cast<char>('a' + i % 26)) + " grey.tga\n";
  put("list.txt", list);
  faders_init();
  EXPECT_EQ(fader_map_count, 64);
  EXPECT_EQ(fader_maps[63].key, 'A' + 63 % 26);
}

// Rows and faders exchange the input buffers with other frames (frame_target); the release
// frees the blocks the start-up made, wherever they went, and nothing else.
TEST_F(FaderMaps, ReleaseFreesItsOwnBlocksAfterExchanges) {
  put("list.txt", "a grey.tga\n");
  const int64_t before = mem_total.load();
  faders_init();
  EXPECT_GE(mem_total.load() - before, 9 * frame_bytes());
  std::vector<uint32_t> elsewhere(64 * 49);
  uint32_t* other = elsewhere.data();
  mem_swap_ptr(other, mix_input_buffers[0]);
  mem_swap_ptr(mix_input_buffers[4], mix_input_buffers[0]);
  faders_release();
  for (uint32_t* b : mix_input_buffers) EXPECT_EQ(b, nullptr);
  EXPECT_EQ(fader_map_count, 0);
  EXPECT_EQ(mem_total.load(), before);
}

// The demo pack's list: every map and thumbnail loads at 1280 x 720.
TEST(FaderMapsContent, DataPackListLoadsEveryMap) {
  testsup::ScratchDir dir;
  cfg_reset();
  const int32_t w = screen_width, h = screen_height;
  screen_width = 1280;
  screen_height = 720;
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  const int mark = log_count();
  faders_init();
  EXPECT_FALSE(testsup::log_has_since(mark, "faders: load error"));
  // Map 1 is the demo scene's mask, flat black until the scene writes it.
  EXPECT_EQ(fader_map_count, 17);
  EXPECT_EQ(fader_map_find_name("scenemask.tga"), 1);
  for (int i = 0; i < fader_map_count; ++i) {
    const fader_map_entry& e = fader_maps[i];
    EXPECT_EQ(e.picture.kind, 1) << e.name;
    EXPECT_EQ(e.picture.width, 1280) << e.name;
    EXPECT_EQ(e.picture.height, 720) << e.name;
    ASSERT_NE(e.thumb.pixels, nullptr) << e.name;
    // Each map spreads over the whole range.
    uint8_t lo = 255, hi = 0;
    for (int p = 0; p < 1280 * 720; ++p) {
      lo = std::min(lo, e.picture.pixels[p]);
      hi = std::max(hi, e.picture.pixels[p]);
    }
    EXPECT_EQ(lo, 0) << e.name;
    EXPECT_EQ(hi, i == 1 ? 0 : 255) << e.name;
  }
  EXPECT_EQ(fader_map_find_name("wipe_right.tga"), 0);
  EXPECT_EQ(fader_maps[0].key, 'A');
  faders_release();
  pack_close();
  screen_width = w;
  screen_height = h;
}
}  // namespace
