// genetron in rows 1 and 2 on one texture, rendered side by side by the render workers: the
// shared texture is only read (ThreadSanitizer).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/eng_run.h"
#include "core/pack.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

TEST(GenetronThreads, TwoRowsOnOneTexture) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  ASSERT_EQ(pack_open(""), 0);
  testsup::write_file("sormandelix.ini", "fps25\nfps_video=25\nnosound\nres_x=320\nres_y=240\nrender_mth=4\n");
  struct end_run {
    ~end_run() {
      eng_shutdown();
      pack_close();
    }
  } ender;
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  const int32_t g = src_registry_find("genetron");
  ASSERT_GE(g, 0);
  for (int r = 1; r <= 2; ++r) {
    ASSERT_EQ(src_row_load(r, g), 1);
    source_ctx c{};
    c.line = "alfa,255";
    src_row_send(r, SRC_MSG_LOAD_LINE, &c);
  }
  EXPECT_EQ(eng_run_frames(20), 20);
  // The demo's 320 x 240 picture is both rows' map and texture: blocks are drawn.
  for (int r = 1; r <= 2; ++r) {
    const uint32_t* px = mix_row_buffer(r);
    ASSERT_NE(px, nullptr);
    bool lit = false;
    for (int i = 0; i < 320 * 240 && !lit; ++i) lit = (px[i] & 0xFFFFFFu) != 0;
    EXPECT_TRUE(lit) << r;
  }
}
