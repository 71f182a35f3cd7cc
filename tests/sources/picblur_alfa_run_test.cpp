// A headless run whose output goes through the bilinear scalers (picblur fitting pictures
// smaller than the screen: colour, grey and with alpha) and the "alfa" fader mode, with the
// fader swept over its range. The output of every frame is hashed; the sequence is pinned so
// that a change of any of these kernels shows. SORM_FRAME_HASHES=<file> writes the hashes
// one a line, to compare two builds frame by frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/mem.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/xfade.h"
#include "sources/host/source_host.h"
#include "sources/media/picblur.h"
#include "tests/test_support.h"

namespace {
// A top-down TGA (type 2 with 3 or 4 bytes a pixel, type 3 grey) of a pattern that varies
// across both axes, so every filter tap matters.
std::string pattern_tga(int w, int h, int type, int bpp) {
  std::string s(18, '\0');
  s[2] = static_cast<char>(type);
  s[12] = static_cast<char>(w & 255);
  s[13] = static_cast<char>(w >> 8);
  s[14] = static_cast<char>(h & 255);
  s[15] = static_cast<char>(h >> 8);
  s[16] = static_cast<char>(bpp);
  s[17] = 0x20;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = (x * 37 + y * 11 + ((x * y) >> 3)) & 255;
      if (bpp == 8) {
        s.push_back(static_cast<char>(v));
        continue;
      }
      s.push_back(static_cast<char>(v));
      s.push_back(static_cast<char>((x * 5 ^ y * 9) & 255));
      s.push_back(static_cast<char>((255 - v + y) & 255));
      if (bpp == 32) s.push_back(static_cast<char>((x * 3 + y * 7) & 255));
    }
  return s;
}

uint64_t fnv(const void* data, size_t n) {
  uint64_t h = 1469598103934665603ull;
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

}  // namespace

TEST(PicblurAlfaRun, OutputHashesArePinned) {
  testsup::ScratchDir dir;
  testsup::write_file("dat/pictures/t/list.txt", "c c.tga\ng g.tga\na a.tga\n");
  testsup::write_file("dat/pictures/t/c.tga", pattern_tga(200, 100, 2, 24));
  testsup::write_file("dat/pictures/t/g.tga", pattern_tga(130, 75, 3, 8));
  testsup::write_file("dat/pictures/t/a.tga", pattern_tga(160, 120, 2, 32));
  testsup::write_file("sormandelix.ini",
                      "fps25\nfps_video=25\nnosound\ntimeline_play\nres_x=320\nres_y=180\n"
                      "render_mth=0\nsource_picblur\npicblur_dir=t\n");
  struct end_run {
    ~end_run() { eng_shutdown(); }
  } ender;
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  const int32_t idx = src_registry_find("picblur");
  ASSERT_GE(idx, 0);
  ASSERT_EQ(picblur_count, 3);
  // In list order: colour, grey, alpha. Fader 1: colour under alpha; fader 2 adds grey.
  const int32_t pics[3] = {0, 2, 1};
  ASSERT_EQ(picblur_pics[1].image.kind, 1);
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(src_row_load(r, idx), 1);
    auto* p = reinterpret_cast<picblur_params*>(source_rows[r].params);
    picblur_pic_select(p, r, pics[r]);
    p->blur = 10 + 20 * r;
  }
  fader_set_mode_n(1, "alfa");
  ASSERT_STREQ(mix_state.fader_state[0].name, "alfa");
  mix_state.cross_fade2 = 70;
  const size_t bytes = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4;
  ASSERT_EQ(bytes, size_t{320} * 180 * 4);
  std::vector<uint64_t> hashes;
  for (int f = 0; f < 60; ++f) {
    mix_state.cross_fade = (f * 29) % 256;
    ASSERT_EQ(eng_run_frames(1), 1);
    hashes.push_back(fnv(frame_pool.frame_output, bytes));
  }
  if (const char* out = std::getenv("SORM_FRAME_HASHES")) {
    if (FILE* fp = std::fopen(out, "w")) {
      for (uint64_t h : hashes) std::fprintf(fp, "%016llx\n", static_cast<unsigned long long>(h));
      std::fclose(fp);
    }
  }
  EXPECT_NE(hashes[0], hashes[1]);
  EXPECT_EQ(fnv(hashes.data(), hashes.size() * sizeof(uint64_t)), 12510366497690936399ull);
}
