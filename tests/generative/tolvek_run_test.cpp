// The maker-logo screen through the engine's run entry: switched on at the first frame of an
// exporting 640 x 360 run, read back with ffmpeg, switched off again; a second run in the same
// process initialises it afresh and shows it at 1280 x 720; a run without its pictures goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/evt_apply.h"
#include "core/eng_settings.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "mixer/mix_frame.h"
#include "sources/generative/tolvek.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// The picture depends only on x, y and the row, never on time, so a mix of these rows can be
// compared frame for frame. Row 1 at (10, 20) gives 80 in the low byte and 110 in the next,
// 0x6E50.
void tolvek_still_rows(int32_t row, uint32_t* frame) {
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[static_cast<size_t>(y) * screen_width + x] =
          static_cast<uint32_t>((x * 3 + row * 50) & 255) | static_cast<uint32_t>((y + row * 90) & 255) << 8;
}

// A copy, because the next frame overwrites the pool's buffer. The top byte is cleared so that
// comparisons and the lit count see colour alone.
std::vector<uint32_t> tolvek_output() {
  const size_t n = static_cast<size_t>(screen_width) * screen_height;
  std::vector<uint32_t> v(frame_pool.frame_output, frame_pool.frame_output + n);
  for (auto& p : v) p &= 0xFFFFFF;
  return v;
}

int64_t tolvek_lit(const std::vector<uint32_t>& f) {
  int64_t n = 0;
  for (uint32_t p : f) n += p != 0;
  return n;
}

// Runs at the end of the scope even when a failed ASSERT leaves the test early, so neither the row
// hook nor the logo switch leaks into the next run.
struct TolvekRunEnd {
  ~TolvekRunEnd() {
    eng_shutdown();
    src_set_test_render(nullptr);
    mix_logo_screen = 0;
  }
};

TEST(TolvekRun, ExportedLogoScreenThenTheMixAndASecondRunAt1280) {
  testsup::ScratchDir dir;
  ASSERT_EQ(pack_open(SORM_BUILD_DIR "/sormandelix.dat"), 0);
  {
    TolvekRunEnd end;
    testsup::write_file("sormandelix.ini", "saveavi\nsaveavi_nosplit\nfps_video=25\nnosound\nres_x=640\n"
                                           "res_y=360\nrender_mth=0\n");
    src_set_test_render(tolvek_still_rows);
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    ASSERT_EQ(screen_width, 640);
    ASSERT_NE(mix_logo_proc, nullptr);
    // The event toggles: this call switches the screen on, the same call after the loop switches
    // it off.
    evt_tolvek(nullptr);
    ASSERT_EQ(mix_logo_screen, 1);
    std::vector<uint32_t> last;
    int changed = 0;
    for (int k = 0; k < 120; ++k) {
      ASSERT_EQ(eng_run_frames(1), 1);
      const std::vector<uint32_t> now = tolvek_output();
      // The first five frames are exempt; from then on more than 23040 pixels, a tenth of the
      // frame, must be lit.
      if (k >= 5) { EXPECT_GT(tolvek_lit(now), int64_t{640} * 360 / 10) << k; }
      // The first frame has nothing before it, so 120 frames give at most 119 changes.
      changed += !last.empty() && now != last;
      last = now;
    }
    EXPECT_GE(changed, 115);
    EXPECT_EQ(eng_video_frames, 120);
    evt_tolvek(nullptr);
    EXPECT_EQ(mix_logo_screen, 0);
    ASSERT_EQ(eng_run_frames(2), 2);
    const std::vector<uint32_t> mix = tolvek_output();
    ASSERT_EQ(eng_run_frames(1), 1);
    EXPECT_EQ(tolvek_output(), mix);  // the still rows' mix again
    EXPECT_NE(mix, last);
    EXPECT_GT(tolvek_lit(mix), int64_t{640} * 360 / 2);
  }
  EXPECT_EQ(tolvek_layer(), nullptr);  // shutdown let the source's blocks go
  int status = -1;
  // framemd5 prints a line for each frame below header lines starting with #, which grep drops.
  const std::string probe = testsup::run_command(
      "for f in avi/*.avi; do ffmpeg -v error -i $f -f framemd5 - ; done | grep -v '^#'", &status);
  std::istringstream lines(probe);
  std::string line;
  // The hash is the last comma-separated field of a line.
  std::vector<std::string> sums;
  while (std::getline(lines, line)) sums.push_back(line.substr(line.rfind(',') + 1));
  // 120 logo frames, then 2 and 1 of the plain mix.
  ASSERT_EQ(sums.size(), 123u) << probe.substr(0, 400);
  EXPECT_GE(std::set<std::string>(sums.begin(), sums.begin() + 120).size(), 110u);
  {
    TolvekRunEnd end;
    testsup::write_file("sormandelix.ini", "nosound\nfps25\nres_x=1280\nres_y=720\nrender_mth=0\n");
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    ASSERT_EQ(screen_width, 1280);
    // The switch is back at 0 after the first run, so one toggle turns the screen on.
    evt_tolvek(nullptr);
    ASSERT_EQ(eng_run_frames(4), 4);
    const std::vector<uint32_t> a = tolvek_output();
    ASSERT_EQ(eng_run_frames(1), 1);
    const std::vector<uint32_t> b = tolvek_output();
    EXPECT_GT(tolvek_lit(b), int64_t{1280} * 720 / 10);
    EXPECT_NE(a, b);
    // The second run initialised the source afresh, at this run's size.
    EXPECT_EQ(tolvek_layer_pixels(), int64_t{1280} * 720);
  }
  EXPECT_EQ(tolvek_layer(), nullptr);
  // The pack stays open across both runs because the second one loads the pictures again.
  pack_close();
}

TEST(TolvekRun, WithoutItsTextureTheRunGoesOn) {
  testsup::ScratchDir dir;  // no pack: dat/ holds nothing either
  // Declared after the scratch directory, so it is destroyed first and the engine stops while the
  // directory still exists.
  TolvekRunEnd end;
  testsup::write_file("sormandelix.ini", "nosound\nfps25\nres_x=160\nres_y=90\nrender_mth=0\n");
  // Taken before the start, so that only messages logged from here on count.
  const int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "Datapack picture not found: sormandelix/tolvek/txt3.tga"));
  evt_tolvek(nullptr);
  EXPECT_EQ(eng_run_frames(5), 5);
}
}  // namespace
