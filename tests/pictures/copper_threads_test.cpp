// copper in rows 1 and 2 with its time distortion, rendered side by side by the render workers:
// each row steps a ring of its own (ThreadSanitizer).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/eng_run.h"
#include "core/pack.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

TEST(CopperThreads, TwoRowsDistortTheirOwnFrames) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  ASSERT_EQ(pack_open(""), 0);
  testsup::write_file("sormandelix.ini",
                      "fps25\nfps_video=25\nnosound\nres_x=320\nres_y=240\nrender_mth=4\nsource_copper\n");
  // Declared after dir, so destroyed before it: the engine shuts down, then the pack closes, while
  // the scratch directory object still exists. This also happens when an ASSERT below returns
  // early.
  struct end_run {
    ~end_run() {
      eng_shutdown();
      pack_close();
    }
  } ender;
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  const int32_t c = src_registry_find("copper");
  ASSERT_GE(c, 0);
  for (int r = 1; r <= 2; ++r) {
    ASSERT_EQ(src_row_load(r, c), 1);
    // Both rows load time_ds,1; the second line differs, dir_v,1 for row 1 and bar_cnt,9 for row
    // 2, so the two rows don't run with the same settings.
    for (const char* l : {"time_ds,1", r == 1 ? "dir_v,1" : "bar_cnt,9"}) {
      source_ctx ctx{};
      ctx.line = l;
      src_row_send(r, SRC_MSG_LOAD_LINE, &ctx);
    }
  }
  mix_state.time_distort = 64;
  mix_state.time_distort_type = 1;
  EXPECT_EQ(eng_run_frames(20), 20);
  for (int r = 1; r <= 2; ++r) {
    const uint32_t* px = mix_row_buffer(r);
    ASSERT_NE(px, nullptr);
    bool lit = false;
    // The bound has to follow res_x and res_y in the ini written above; the mask drops the top
    // byte, so only colour counts as lit.
    for (int i = 0; i < 320 * 240 && !lit; ++i) lit = (px[i] & 0xFFFFFFu) != 0;
    EXPECT_TRUE(lit) << r;
  }
}
