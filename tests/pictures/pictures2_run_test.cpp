// picmaze, picwave, genetron and mtadist in a headless run of the built-in configuration at
// 1280 x 720, put into rows 0..3 by the run's replay: every row shows a picture that moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "core/pack.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Hashes the low 24 bits of each pixel, so a change in the top byte alone doesn't count as
// movement.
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
}  // namespace

TEST(Pictures2Run, ReplayPutsFourSourcesInTheRows) {
  testsup::ScratchDir dir;
  // The build's pack and loose files, with the replay beside them.
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  // A real directory holding one link per entry, not a link to the build's dat: rows.ctl is
  // written into it below, and through a directory link it would land in the build's own folder.
  std::filesystem::create_directories("dat");
  for (const auto& e : std::filesystem::directory_iterator(testsup::build_dir() + "/dat"))
    std::filesystem::create_symlink(e.path(), "dat" / e.path().filename());
  // The targets down, up, right and master are rows 0, 1, 2 and 3, the order of the names checked
  // below.
  testsup::write_file("dat/rows.ctl",
                      "00:00:00.000,start\n"
                      "00:00:00.000,source,down,picmaze\n"
                      "00:00:00.000,source,up,picwave\n"
                      "00:00:00.000,source,right,genetron\n"
                      "00:00:00.000,source,master,mtadist\n"
                      "00:00:00.000,state,right,rot_ang1,200\n"
                      "00:00:00.000,state,right,cross_x,300\n"
                      "00:00:00.000,state,master,pic,-1\n");
  ASSERT_EQ(pack_open(""), 0);
  testsup::write_file("sormandelix.ini",
                      "fps25\nfps_video=25\nnosound\nres_x=1280\nres_y=720\nrender_mth=2\nreplay=rows.ctl\n");
  // Declared after dir, so it is destroyed first: the engine stops, then the pack closes, while
  // the scratch files still exist. This also holds when a failed ASSERT returns early.
  struct end_run {
    ~end_run() {
      eng_shutdown();
      pack_close();
    }
  } ender;
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  const char* names[4] = {"picmaze", "picwave", "genetron", "mtadist"};
  const size_t n = size_t(1280) * 720;
  std::vector<uint64_t> last(4, 0);
  int changes[4] = {};
  for (int f = 0; f < 22; ++f) {
    ASSERT_EQ(eng_run_frames(1), 1);
    // The replay's lines are all stamped zero, so the sources must be in their rows once the first
    // frame is done.
    if (f == 0)
      for (int r = 0; r < 4; ++r) {
        const int32_t s = source_rows[r].source;
        ASSERT_GE(s, 0) << names[r];
        EXPECT_STREQ(source_registry[s].name, names[r]);
      }
    for (int r = 0; r < 4; ++r) {
      const uint32_t* px = mix_row_buffer(r);
      ASSERT_NE(px, nullptr);
      if (f >= 2) { EXPECT_FALSE(black(px, n)) << names[r] << " frame " << f; }
      const uint64_t hsh = fnv(px, n);
      // Frames 0 and 1 only set the hash to compare with. Frames 2 to 21 give 20 comparisons, of
      // which 15 must differ, so a picture may repeat up to five times.
      changes[r] += f >= 2 && hsh != last[r];
      last[r] = hsh;
    }
  }
  for (int r = 0; r < 4; ++r) EXPECT_GE(changes[r], 15) << names[r];
}
