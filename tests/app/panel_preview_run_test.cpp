// A source panel's row preview in engine runs with the GUI composed: the clip player's panel in
// the first column previews Source 2 while the output shows Source 1, an overlay whose blend
// mode keeps its picture in its row's work frame from one frame to the next. The operator moves
// the column between the rows with the pointer on the tab strip.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/disp.h"
#include "app/eng_run.h"
#include "app/ui.h"
#include "core/globals.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "gui/gui.h"
#include "console/src_panels.h"
#include "mixer/mixer_state.h"
#include "platform/plat_video.h"
#include "sources/host/source_host.h"
#include "sources/media/alfapic.h"
#include "sources/media/aviplay.h"
#include "tests/test_support.h"

namespace {
constexpr uint32_t kGreen = 0x00FF00u;

class PanelPreviewRun : public ::testing::Test {
 protected:
  testsup::VideoKept video;
  testsup::ScratchDir dir;
  image picture{};
  void TearDown() override { stop(); }
  // The overlay's list holds our picture until it is released here.
  void stop() {
    eng_shutdown();
    alfapic_pictures_release();
    img_free(&picture);
    picture = image{};
  }
  void start(int32_t render_mode) {
    // A clip of one colour that nothing else in the run shows: magenta.
    int status = -1;
    testsup::run_command("mkdir -p dat/aviplay && ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                         "color=c=0xFF00FF:size=64x48:rate=25 -frames:v 50 -c:v mjpeg "
                         "dat/aviplay/magenta.avi",
                         &status);
    ASSERT_EQ(status, 0);
    testsup::write_file("dat/aviplay/test.txt", "0 q magenta.avi name=m\n");
    testsup::write_file("sormandelix.ini", "display_secondary=gui\nnosound\nfps25\nres_x=160\nres_y=96\n"
                                           "render_mth=" + std::to_string(render_mode) +
                                           "\nsource_aviplay\naviplay_list=test.txt\nsource_alfapic\n");
    eng_run_options opt;
    opt.tokens = "win";
    opt.displays = 1;
    opt.idle = app_ui_pump_once;
    opt.light = 1;
    ASSERT_EQ(eng_run_start(opt), 1);
    ASSERT_EQ(gui_present, 1);
    // Source 1: the overlay's second layer, a green 40 x 30 picture at the top left, drawn into
    // the row frame that becomes the work frame; the first layer off, so the output shows what
    // the work frame kept.
    ASSERT_TRUE(img_alloc32(&picture, 40, 30));
    for (int32_t i = 0; i < 40 * 30; ++i) reinterpret_cast<uint32_t*>(picture.pixels)[i] = 0xFF000000u | kGreen;
    src_broadcast_pool_add(0, &picture);
    ASSERT_GE(alfapic_picture_count, 1);
    ASSERT_EQ(src_row_load(0, src_registry_find("alfapic")), 1);
    auto* a = reinterpret_cast<alfapic_params*>(source_rows[0].params);
    a->blend_mode = 1;
    a->on1 = 0;
    a->on2 = 1;
    a->clear_bg = 1;
    a->pic2 = alfapic_picture_count - 1;
    // Source 2: the clip playing.
    ASSERT_EQ(src_row_load(1, src_registry_find("aviplay")), 1);
    source_ctx c{};
    c.line = "file,m";
    src_row_send(1, SRC_MSG_LOAD_LINE, &c);
    ASSERT_EQ(reinterpret_cast<const aviplay_params*>(source_rows[1].params)->clip, 0);
    mix_state.cross_fade = 0;
  }
  static void pump(int n = 2) {
    for (int i = 0; i < n; ++i) app_ui_pump_once();
  }
  // A left click at GUI pixel (x, y), a frame between press and release.
  static void click(int32_t x, int32_t y) {
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 0, 0), 1);
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 1), 1);
    pump();
    ASSERT_EQ(eng_run_frames(1), 1);
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 0), 1);
    pump();
    ASSERT_EQ(eng_run_frames(1), 1);
  }
  static std::vector<uint32_t> output() {
    std::vector<uint32_t> o(size_t(screen_width) * screen_height);
    for (size_t i = 0; i < o.size(); ++i) o[i] = frame_pool.frame_output[i] & 0xFFFFFF;
    return o;
  }
  static int32_t clip_pixels(const std::vector<uint32_t>& o) {
    int32_t n = 0;
    for (uint32_t p : o) n += (p >> 16) > 160 && ((p >> 8) & 255) < 96 && (p & 255) > 160;
    return n;
  }
};

// The column's tabs: "SOURCE 1" and "SOURCE 2" of the first column's strip (cell row 61).
constexpr int32_t kTabY = 8 * 61 + 3, kSource1X = 8 * 81 + 30, kSource2X = 8 * 81 + 70;

TEST_F(PanelPreviewRun, ThePreviewOfAnotherRowNeverReachesTheOutput) {
  for (int32_t mode : {0, 4}) {
    SCOPED_TRACE("render_mth=" + std::to_string(mode));
    start(mode);
    ASSERT_EQ(eng_run_frames(4), 4);
    const std::vector<uint32_t> shown = output();
    // Source 1 on the output: the green picture at the top left, nothing of the clip.
    EXPECT_EQ(shown[0], kGreen);
    EXPECT_EQ(shown[size_t(29) * screen_width + 39], kGreen);
    EXPECT_EQ(shown[size_t(30) * screen_width + 40], 0u);
    EXPECT_EQ(clip_pixels(shown), 0);
    click(kSource2X, kTabY);
    ASSERT_EQ(gui_srcpanel_columns[0].row, 1);
    // The clip player's panel previews Source 2 on every GUI frame; the output stays Source 1.
    for (int k = 0; k < 6; ++k) {
      ASSERT_EQ(eng_run_frames(1), 1);
      const std::vector<uint32_t> now = output();
      EXPECT_EQ(clip_pixels(now), 0) << "frame " << k;
      EXPECT_TRUE(now == shown) << "frame " << k;
    }
    click(kSource1X, kTabY);
    ASSERT_EQ(gui_srcpanel_columns[0].row, 0);
    ASSERT_EQ(eng_run_frames(2), 2);
    EXPECT_TRUE(output() == shown);
    stop();
  }
}
}  // namespace
