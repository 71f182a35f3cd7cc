// The capture source in whole headless engine runs at 1280x720: with the synthetic device
// row 0 shows moving live video; without any device the source is skipped with its log lines
// and the engine runs on.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "app/eng_run.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/eng_settings.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "platform/plat_capture.h"
#include "sources/host/source_host.h"
#include "sources/media/capture_ring.h"
#include "sources/pictures/lumatron.h"
#include "tests/test_support.h"

namespace {
// Row 0 reaches the output through fader 1 at 0 (in render mode 0 it is drawn straight into the
// mix, not into its row buffer).
uint64_t hash_row0() {
  const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  uint64_t h = 1469598103934665603ull;
  const uint32_t* p = frame_pool.frame_output;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class CaptureRun : public ::testing::Test {
 protected:
  void TearDown() override {
    eng_shutdown();
    plat_capture_set_test_device(nullptr);
  }
};

TEST_F(CaptureRun, SyntheticDeviceFramesVaryOver60EngineFrames) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "source_capture\nnosound\nrender_mth=0\n");
  plat_capture_test_device dev;
  dev.width = 320;
  dev.height = 240;
  dev.kind = plat_cap_yuy2;
  plat_capture_set_test_device(&dev);
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(screen_width, 1280);
  ASSERT_EQ(screen_height, 720);
  ASSERT_EQ(src_row_load(0, src_registry_find("capture")), 1);
  EXPECT_EQ(capture_ring.users.load(), 1);
  std::set<uint64_t> seen;
  for (int f = 0; f < 60; ++f) {
    ASSERT_EQ(plat_capture_test_emit(1), 1);
    ASSERT_EQ(eng_run_frames(1), 1);
    seen.insert(hash_row0());
  }
  // Every pass shows a new device frame.
  EXPECT_EQ(seen.size(), 60u);
  EXPECT_EQ(capture_ring.size, 16);
}

// The live picture is read by a picture source in row 2 (lumatron, both layers taking every
// level and standing still, so it shows the picture as it is) while the capture row renders:
// just before it in render mode 0, beside it on the engine thread (row 0) or on another render
// thread (row 1) in mode 4. In every case, every step, row 2 shows the whole frame the capture
// row made the step before, never one it is making.
TEST_F(CaptureRun, PictureRowSeesWholeLiveFramesWhileTheCaptureRowRenders) {
  const struct {
    int mode, capture_row;
  } runs[] = {{0, 1}, {4, 0}, {4, 1}};  // in mode 0, row 0 draws straight into the mix
  for (const auto& run : runs) {
    const int mode = run.mode, cap = run.capture_row;
    SCOPED_TRACE("render mode " + std::to_string(mode) + ", capture in row " + std::to_string(cap));
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", "source_capture\nsource_lumatron\nnosound\nfps25\nres_x=160\n"
                                           "res_y=96\nrender_mth=" + std::to_string(mode) + "\n");
    plat_capture_test_device dev;
    plat_capture_set_test_device(&dev);
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    ASSERT_EQ(eng_render_mode, mode);
    ASSERT_EQ(src_row_load(cap, src_registry_find("capture")), 1);
    ASSERT_EQ(src_row_load(2, src_registry_find("lumatron")), 1);
    for (const char* line : {"pic1,<live-capture>", "pic2,<live-capture>", "keep_bg,0"}) {
      source_ctx c{};
      c.line = line;
      src_row_send(2, SRC_MSG_LOAD_LINE, &c);
    }
    auto* lp = reinterpret_cast<lumatron_params*>(source_rows[2].params);
    ASSERT_GE(lp->pic1, 0);
    lp->lo1 = lp->lo2 = 0;
    lp->hi1 = lp->hi2 = 255;
    // Both rows take part in the mix, so mode 0 renders them too.
    mix_state.cross_fade = 100;
    mix_state.cross_fade2 = 60;
    const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
    const auto rgb_equal = [n](const uint32_t* a, const uint32_t* b) {
      for (size_t i = 0; i < n; ++i)
        if ((a[i] ^ b[i]) & 0xFFFFFFu) return false;
      return true;
    };
    int whole = 0;
    for (int f = 0; f < 40; ++f) {
      ASSERT_EQ(plat_capture_test_emit(1), 1);
      ASSERT_EQ(eng_run_frames(1), 1);
      if (f == 0) continue;  // nothing was handed over yet
      EXPECT_FALSE(rgb_equal(mix_row_buffer(cap), mix_row_buffer_prev(cap))) << f;  // it moves
      whole += rgb_equal(mix_row_buffer(2), mix_row_buffer_prev(cap));
    }
    EXPECT_EQ(whole, 39);
    eng_shutdown();
  }
}

TEST_F(CaptureRun, NoCameraSkipsTheSourceAndRunsOn) {
  if (std::filesystem::exists("/dev/video0")) GTEST_SKIP() << "this machine has a camera";
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "source_capture\nnosound\nrender_mth=0\nres_x=320\nres_y=240\n");
  const int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "SOURCE > capture < loading"));
  EXPECT_TRUE(testsup::log_has_since(mark, "error driver connect"));
  EXPECT_TRUE(testsup::log_has_since(mark, "source > capture < skipping due to error"));
  EXPECT_EQ(src_row_load(0, src_registry_find("capture")), 0);
  EXPECT_EQ(eng_run_frames(10), 10);
}
}  // namespace
