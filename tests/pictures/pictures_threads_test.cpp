// The picture sources rendered by the render workers, rows side by side (ThreadSanitizer).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/eng_run.h"
#include "core/pack.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

TEST(PicturesThreads, FourSourcesOnTheRenderWorkers) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  // The whole folder can be one link here, as the test writes nothing into dat.
  std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  ASSERT_EQ(pack_open(""), 0);
  testsup::write_file("sormandelix.ini", "fps25\nfps_video=25\nnosound\nres_x=320\nres_y=240\nrender_mth=4\n"
                      "source_noise\nsource_picblock\nsource_picplasma\nsource_zq-schm\n");
  // Runs on every way out, including a failed ASSERT, and stops the engine before closing the
  // pack.
  struct end_run {
    ~end_run() {
      eng_shutdown();
      pack_close();
    }
  } ender;
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  const char* names[4] = {"noise", "picblock", "picplasma", "zq-schm"};
  for (int r = 0; r < 4; ++r) ASSERT_EQ(src_row_load(r, src_registry_find(names[r])), 1) << names[r];
  // Only the number of completed frames is checked, not the pictures; the four loaded rows are
  // there to give the workers something to draw at once.
  EXPECT_EQ(eng_run_frames(20), 20);
}
