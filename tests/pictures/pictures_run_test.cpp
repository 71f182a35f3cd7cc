// The picture sources in a headless engine run: the built-in lines load them with the demo
// pictures, each row of the four shows a picture that moves, and a kept frame stays in its row.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "core/clock.h"
#include "core/pack.h"
#include "core/mem.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
uint64_t fnv(const uint32_t* px, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ (px[i] & 0xFFFFFFu)) * 1099511628211ull;
  return h;
}
bool black(const uint32_t* px, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (px[i] & 0xFFFFFFu) return false;
  return true;
}

// Four picture sources in rows 0..3 for `frames` frames; every row's picture is checked.
void run_rows(int w, int h, int mode, int frames) {
  testsup::ScratchDir dir;
  // The build's data pack: its pictures fill the sources' lists.
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  ASSERT_EQ(pack_open(""), 0);
  testsup::write_file("sormandelix.ini", "fps25\nfps_video=25\nnosound\nres_x=" + std::to_string(w) +
                                             "\nres_y=" + std::to_string(h) +
                                             "\nrender_mth=" + std::to_string(mode) + "\n");
  struct end_run {
    ~end_run() {
      eng_shutdown();
      pack_close();
    }
  } ender;
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  const char* names[4] = {"picplasma", "noise", "picblock", "zq-schm"};
  for (int r = 0; r < 4; ++r) {
    const int32_t idx = src_registry_find(names[r]);
    ASSERT_GE(idx, 0) << names[r];
    ASSERT_EQ(src_row_load(r, idx), 1) << names[r];
  }
  const size_t n = size_t(w) * h;
  std::vector<uint64_t> last(4, 0);
  int changes[4] = {};
  for (int f = 0; f < frames; ++f) {
    ASSERT_EQ(eng_run_frames(1), 1);
    for (int r = 0; r < 4; ++r) {
      const uint32_t* px = mix_row_buffer(r);
      ASSERT_NE(px, nullptr);
      if (f >= 2) { EXPECT_FALSE(black(px, n)) << names[r] << " frame " << f; }
      const uint64_t hsh = fnv(px, n);
      changes[r] += f > 0 && hsh != last[r];
      last[r] = hsh;
    }
  }
  for (int r = 0; r < 4; ++r) EXPECT_GE(changes[r], frames / 2) << names[r];
}
}  // namespace

TEST(PicturesRun, FourSourcesShowMovingPicturesInTheirRows) { run_rows(320, 180, 2, 40); }

namespace {
// picblock keeping its frame and clearing it shows each cut's block for one frame; rows 0 and
// 1 draw in their own buffers, so between cuts each shows what it showed two frames before.
void block_rows(int mode) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  ASSERT_EQ(pack_open(""), 0);
  testsup::write_file("sormandelix.ini", "fps25\nfps_video=25\nnosound\nres_x=64\nres_y=48\n"
                                         "render_mth=" + std::to_string(mode) + "\n");
  struct end_run {
    ~end_run() {
      eng_shutdown();
      pack_close();
    }
  } ender;
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  const int32_t idx = src_registry_find("picblock");
  ASSERT_GE(idx, 0);
  for (int r = 0; r < 2; ++r) {
    ASSERT_EQ(src_row_load(r, idx), 1);
    for (const char* l : {"keep_bg,1", "clear_bg,1", "fade_pic,0", "v9,1000"}) {
      source_ctx ctx{};
      ctx.line = l;
      src_row_send(r, SRC_MSG_LOAD_LINE, &ctx);
    }
  }
  mix_state.cross_fade = 128;  // fader 1 shows rows 0 and 1
  mix_state.cross_fade2 = 0;
  mix_state.cross_fade3 = 0;
  const size_t n = 64 * 48;
  std::vector<std::vector<uint32_t>> seen[2];
  std::vector<int64_t> slot;
  int blocks = 0;
  for (int f = 0; f < 40; ++f) {
    ASSERT_EQ(eng_run_frames(1), 1);
    slot.push_back(eng_time_ms / 1000);
    for (int r = 0; r < 2; ++r) {
      const uint32_t* px = mix_row_buffer(r);
      ASSERT_NE(px, nullptr);
      seen[r].emplace_back(px, px + n);
      blocks += !black(px, n);
    }
  }
  EXPECT_GT(blocks, 0);
  for (int f = 3; f < 40; ++f) {
    if (slot[size_t(f)] != slot[size_t(f) - 3]) continue;  // a cut in frames f - 2 .. f
    for (int r = 0; r < 2; ++r)
      ASSERT_EQ(seen[r][size_t(f)], seen[r][size_t(f) - 2]) << "mode " << mode << " row " << r
                                                            << " frame " << f;
  }
}
}  // namespace

TEST(PicturesRun, KeptClearedBlocksRepeatBetweenCutsInEveryRow) {
  block_rows(0);
  block_rows(4);
}
