// The information overlay in an exported run: shown with "info_show", and without it the
// export equals, byte for byte, a run with the overlay step taken out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/eng_run.h"
#include "app/osd.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/mem.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
void grey(int32_t, uint32_t* frame) {
  for (int64_t i = 0; i < int64_t{screen_width} * screen_height; ++i) frame[i] = 0x404040u;
}

class OsdExport : public ::testing::Test {
 protected:
  void TearDown() override {
    eng_shutdown();
    src_set_test_render(nullptr);
    osd_step_disabled = 0;
  }
  // Runs 4 exported frames; returns the AVI's bytes.
  static std::string export_run(const std::string& extra) {
    testsup::write_file("sormandelix.ini", "saveavi\nfps_video=25\nnosound\ntimeline_play\n"
                                           "res_x=640\nres_y=480\nrender_mth=0\navi_dir=out\n" + extra);
    src_set_test_render(grey);
    EXPECT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    EXPECT_EQ(eng_run_frames(4), 4);
    eng_shutdown();
    int status = -1;
    const std::string name = testsup::run_command("ls out/*.avi | head -1", &status);
    return testsup::read_file(name.substr(0, name.find('\n')));
  }
};

TEST_F(OsdExport, PanelShownWithInfoShow) {
  testsup::ScratchDir dir;
  ASSERT_FALSE(export_run("info_show\n").empty());
  int status = -1;
  // The fader gauge's white frame at the bottom left: pixel (0, 470) of the last frame.
  const std::string px = testsup::run_command(
      "ffmpeg -v error -i out/*.avi -vf 'select=eq(n\\,3),crop=1:1:0:470' -frames:v 1 -f rawvideo "
      "-pix_fmt rgb24 - | od -An -tu1", &status);
  ASSERT_EQ(status, 0);
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(std::sscanf(px.c_str(), "%d %d %d", &r, &g, &b), 3);
  EXPECT_GT(r, 200);
  EXPECT_GT(g, 200);
  EXPECT_GT(b, 200);
  ASSERT_EQ(testsup::run_command("ffmpeg -v error -i out/*.avi -frames:v 1 panel.png && echo ok", &status), "ok\n");
}

TEST_F(OsdExport, WithoutInfoShowTheExportEqualsOneWithoutTheStep) {
  std::string with_step, without_step;
  {
    testsup::ScratchDir dir;
    with_step = export_run("");
  }
  {
    testsup::ScratchDir dir;
    osd_step_disabled = 1;
    without_step = export_run("");
  }
  ASSERT_FALSE(with_step.empty());
  EXPECT_EQ(with_step, without_step);
}
}  // namespace
