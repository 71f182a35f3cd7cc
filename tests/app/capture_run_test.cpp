// The capture source in whole headless engine runs at 1280x720: with the synthetic device
// row 0 shows moving live video; without any device the source is skipped with its log lines
// and the engine runs on.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>

#include "app/eng_run.h"
#include "core/log.h"
#include "core/mem.h"
#include "mixer/mixer.h"
#include "platform/plat_capture.h"
#include "sources/host/source_host.h"
#include "sources/media/capture_ring.h"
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
