// A second engine run in one process, at another size: the picture sources collect their
// pools afresh instead of keeping pictures the first run's cache freed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/eng_run.h"
#include "core/pack.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
bool run_lights_genetron(int w, int h) {
  testsup::write_file("sormandelix.ini", "fps25\nfps_video=25\nnosound\nres_x=" + std::to_string(w) +
                                             "\nres_y=" + std::to_string(h) + "\nrender_mth=4\n");
  if (pack_open("") != 0) return false;
  bool lit = false;
  if (eng_run_start(eng_run_options{}) == 1) {
    const int32_t g = src_registry_find("genetron");
    if (g >= 0 && src_row_load(1, g) == 1) {
      source_ctx c{};
      c.line = "alfa,255";
      src_row_send(1, SRC_MSG_LOAD_LINE, &c);
      eng_run_frames(12);
      const uint32_t* px = mix_row_buffer(1);
      for (int i = 0; px && i < w * h && !lit; ++i) lit = (px[i] & 0xFFFFFFu) != 0;
    }
  }
  eng_shutdown();
  pack_close();
  return lit;
}

TEST(PicturePools, SecondRunAtAnotherSizeCollectsAfresh) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  run_lights_genetron(160, 120);
  EXPECT_TRUE(run_lights_genetron(320, 240));
}
}  // namespace
