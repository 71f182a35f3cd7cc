// A headless 1280x720 run that exports while fader 1 steps through all 26 cross-fade modes,
// 30 frames each, sweeping its position; ffprobe reads the frames back. At position 128 every
// mode's picture differs from both of its inputs, except the modes that show one input whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/mem.h"
#include "core/pack.h"
#include "mixer/mixer.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/xfade.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {

// Still pictures per row with every byte varied (the fourth byte too, for the alpha mode), so
// luma, colour and alpha modes all find something to do.
uint32_t row_pixel(int32_t row, int32_t x, int32_t y) {
  const uint32_t b = static_cast<uint32_t>(x * 3 + row * 50) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(y * 2 + row * 90) & 0xFF;
  const uint32_t r = static_cast<uint32_t>((x ^ y) + row * 30) & 0xFF;
  const uint32_t a = static_cast<uint32_t>(x + y + row * 77) & 0xFF;
  return b | g << 8 | r << 16 | a << 24;
}

// Each row's picture at the run's size, made once before the frames run (the test bodies are
// not optimised: making it every frame took most of the test's time).
constexpr int32_t run_w = 1280, run_h = 720, row_count = 4;
std::vector<uint32_t> row_pictures[row_count];

void make_row_pictures() {
  for (int32_t row = 0; row < row_count; ++row) {
    std::vector<uint32_t>& pic = row_pictures[row];
    pic.resize(static_cast<size_t>(run_w) * run_h);
    for (int32_t y = 0; y < run_h; ++y)
      for (int32_t x = 0; x < run_w; ++x) pic[static_cast<size_t>(y) * run_w + x] = row_pixel(row, x, y);
  }
}

void still_rows(int32_t row, uint32_t* frame) {
  const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  if (row >= 0 && row < row_count && row_pictures[row].size() == n) {
    std::memcpy(frame, row_pictures[row].data(), n * sizeof(uint32_t));
    return;
  }
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[static_cast<size_t>(y) * static_cast<size_t>(screen_width) + x] = row_pixel(row, x, y);
}

// Pixels whose B, G, R differ from the row's picture (the output stage may change the fourth
// byte).
int64_t differing(const uint32_t* out, int32_t row) {
  const std::vector<uint32_t>& pic = row_pictures[row];
  int64_t n = 0;
  for (size_t i = 0; i < pic.size(); ++i) n += ((out[i] ^ pic[i]) & 0xFFFFFF) != 0;
  return n;
}

class ModeExport : public ::testing::Test {
 protected:
  void TearDown() override {
    eng_shutdown();
    src_set_test_render(nullptr);
    for (std::vector<uint32_t>& pic : row_pictures) std::vector<uint32_t>().swap(pic);
    pack_close();
  }
};

TEST_F(ModeExport, EveryModeThirtyFramesIntoTheExport) {
  testsup::ScratchDir dir;
  // The built data pack holds the generated fader maps.
  ASSERT_EQ(pack_open(SORM_BUILD_DIR "/sormandelix.dat"), 0);
  testsup::write_file("sormandelix.ini", "saveavi\nsaveavi_nosplit\nfps_video=25\nnosound\ntimeline_play\n"
                                         "render_mth=0\n");
  make_row_pictures();
  src_set_test_render(still_rows);
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(screen_width, 1280);
  ASSERT_EQ(screen_height, 720);
  mix_state.cross_fade2 = 0;
  // The map modes wipe through the first of the generated fader maps, not the black fallback.
  ASSERT_GT(fader_map_count, 1);
  mix_state.cross_fade3 = 0;

  // Modes whose picture at 128 is one input whole: a whole-frame switch (strobo, flash), the
  // push at its turning point (shift1 shows A again), the box once it covers the frame, and
  // the colour key, which ignores the position and shows B while no key colour is picked.
  const std::set<std::string> whole = {"strobo", "flash", "shift1", "movebox", "colorkey"};
  for (int m = 0; m < xfade_mode_count; ++m) {
    const std::string name = xfade_modes[m].name;
    fader_set_mode(name.c_str());
    ASSERT_STREQ(mix_state.fader_state[0].name, name.c_str());
    for (int k = 0; k < 30; ++k) {
      mix_state.cross_fade = k * 256 / 30;  // 0, 8, .. 128 at frame 15, .. 247
      ASSERT_EQ(eng_run_frames(1), 1) << name << " frame " << k;
      if (k != 15) continue;
      const int64_t from_a = differing(frame_pool.frame_output, 0);
      const int64_t from_b = differing(frame_pool.frame_output, 1);
      if (name == "shift1") {
        EXPECT_EQ(from_a, 0) << name;
      } else if (name == "strobo" || name == "flash") {
        EXPECT_TRUE(from_a == 0 || from_b == 0) << name << ": " << from_a << " / " << from_b;
      } else if (whole.count(name)) {
        EXPECT_TRUE(from_b == 0 || (from_a > 0 && from_b > 0)) << name;
      } else {
        EXPECT_GT(from_a, 0) << name << " shows A whole at 128";
        EXPECT_GT(from_b, 0) << name << " shows B whole at 128";
      }
    }
  }
  EXPECT_EQ(eng_video_frames, 26 * 30);
  eng_shutdown();

  // One file (2.16 GB, past the 2 GiB split that "saveavi_nosplit" lifts) holds every frame.
  int status = -1;
  const std::string probe = testsup::run_command(
      "for f in avi/*.avi; do ffprobe -v error -count_frames -select_streams v:0 "
      "-show_entries stream=width,height,nb_read_frames -of csv=p=0 $f; done",
      &status);
  std::istringstream lines(probe);
  std::string line;
  int64_t frames = 0;
  int files = 0;
  while (std::getline(lines, line)) {
    int w = 0, h = 0;
    long n = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%ld", &w, &h, &n), 3) << line;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    frames += n;
    ++files;
  }
  EXPECT_EQ(files, 1);
  EXPECT_EQ(frames, 26 * 30) << probe;
}

}  // namespace
