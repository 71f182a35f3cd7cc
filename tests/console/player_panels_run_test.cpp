// The media sources' panels hosted in an engine run (render mode 4 runs the rows on their
// threads): each panel shows the row it is given, its edits land in that row's copy, and the
// row's parameter lines carry them to another row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/rng.h"
#include "gui/gui.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_window.h"
#include "console/src_panels.h"
#include "sources/media/alfapic.h"
#include "sources/media/aviplay.h"
#include "sources/media/aviplay_panel.h"
#include "sources/media/media_panel.h"
#include "sources/media/slider.h"
#include "tests/console/column_fixture.h"
#include "tests/source_fixture.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {
constexpr int32_t kW = 640, kH = 480, kCol = 2, kRow = 2;
int32_t hosted_row = 1;
void before() {
  media_panel_serve(0, hosted_row);
  src_row_load_params(hosted_row);
}
void after() { src_row_save_params(hosted_row); }

class MediaPanelRun : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  std::vector<uint32_t> surface = std::vector<uint32_t>(size_t(kW) * kH, 0);
  int32_t keep_gw = gui_display_width, keep_gh = gui_display_height;
  int32_t old_column = gui_srcpanel_column;
  int32_t old_rows[2] = {gui_srcpanel_columns[0].row, gui_srcpanel_columns[1].row};

  void SetUp() override {
    fs::create_directories("dat/aviplay");
    fs::create_symlink(testsup::build_dir() + "/dat/aviplay/clip_mjpeg_320.avi", "dat/aviplay/clip_mjpeg_320.avi");
    testsup::write_file("dat/aviplay/test.txt", "0 q clip_mjpeg_320.avi name=m\n");
    testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_nolimit\nres_x=160\nres_y=120\n"
                                           "render_mth=4\nsource_slider\nsource_alfapic\n"
                                           "source_aviplay\naviplay_list=test.txt\n");
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  }
  void TearDown() override {
    gui_windows_reset();
    gui_surface.pixels = nullptr;
    gui_display_width = keep_gw;
    gui_display_height = keep_gh;
    gui_srcpanel_columns[0].row = old_rows[0];
    gui_srcpanel_columns[1].row = old_rows[1];
    gui_srcpanel_column = old_column;
    eng_shutdown();
    pack_close();
  }
  // Builds the entry's panels and hosts the first one for `row` on a surface of our own.
  gui_window* host(const char* name, int32_t row) {
    const int32_t e = src_registry_find(name);
    EXPECT_GE(e, 0) << name;
    if (e < 0) return nullptr;
    source_ctx c{};
    source_registry[e].proc(SRC_MSG_BUILD_PANEL, &c);
    EXPECT_NE(c.panel1, nullptr) << name;
    EXPECT_NE(c.panel2, nullptr) << name;
    if (!c.panel1) return nullptr;
    EXPECT_EQ(src_row_load(row, e), 1);
    gui_surface_reset(kW, kH);
    surface.assign(size_t(kW) * kH, 0);
    gui_surface.pixels = surface.data();
    gui_surface.pitch = kW * 4;
    hosted_row = row;
    gui_window* w = c.panel1;
    w->x = kCol;
    w->y = kRow;
    w->w = 47;
    w->h = 25;
    gui_window_set_callbacks(w, before, after);
    gui_window_enlist(w);
    w->open = 1;
    gui_window_list_draw_all();
    return w;
  }
  // Engine frames, each followed by a GUI pass, as the engine composes its GUI.
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(eng_run_frames(1), 1);
      gui_cells_redraw(gui_surface.pixels, gui_surface.pitch);
      gui_update_all();
    }
  }
  void click(int32_t wc, int32_t wr, int32_t x, int32_t y, int32_t right = 0) {
    for (int k = 0; k < 2; ++k) {
      gui_input = gui_input_t{};
      gui_input.x = 8 * (kCol + wc) + x;
      gui_input.y = 8 * (kRow + wr) + y;
      gui_input.left_held = gui_input.left_pressed = k == 0 && !right;
      gui_input.right_held = gui_input.right_pressed = k == 0 && right;
      gui_dispatch_input();
    }
  }
  uint32_t wpx(int32_t wc, int32_t wr, int32_t x, int32_t y) const {
    return surface[size_t(8 * (kRow + wr) + y) * kW + 8 * (kCol + wc) + x] & 0xFFFFFF;
  }
  std::vector<std::string> lines_of(int32_t row) { return testsup::row_save_lines(row); }
  void load_lines(int32_t row, const std::vector<std::string>& lines) {
    testsup::row_load_lines(row, lines);
  }
  static bool has(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& l : v)
      if (l == s) return true;
    return false;
  }
};

TEST_F(MediaPanelRun, AlfapicPadEditReachesTheShownRowAndItsLines) {
  gui_window* w = host("alfapic", 1);
  ASSERT_NE(w, nullptr);
  run(3);
  click(1, 0, 10, 10, 1);  // right click on layer 1's pad
  const auto* p = reinterpret_cast<const alfapic_params*>(source_rows[1].params);
  EXPECT_EQ(p->x1, 512);
  EXPECT_EQ(p->y1, 512);
  run(2);
  EXPECT_EQ(wpx(1, 0, 32, 32), 0xFFFFFFu);  // the pad shows the row's values
  const std::vector<std::string> lines = lines_of(1);
  EXPECT_TRUE(has(lines, "x1,512"));
  ASSERT_EQ(src_row_load(2, src_registry_find("alfapic")), 1);
  load_lines(2, lines);
  EXPECT_EQ(reinterpret_cast<const alfapic_params*>(source_rows[2].params)->x1, 512);
  EXPECT_EQ(reinterpret_cast<const alfapic_params*>(source_rows[2].params)->y1, 512);
}

TEST_F(MediaPanelRun, ClipPlayerPanelStartsAClipInItsRowAndShowsItsPreview) {
  gui_window* w = host("aviplay", 2);
  ASSERT_NE(w, nullptr);
  run(2);
  click(1, 12, 10, 10);  // Q of bank 0
  const auto* p = reinterpret_cast<const aviplay_params*>(source_rows[2].params);
  EXPECT_EQ(p->clip, 0);
  EXPECT_EQ(p->clip_length, 100);
  run(4);
  // The preview of row 2 is on the panel: not every pixel black.
  int lit = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x) lit += wpx(1, 0, x, y) != 0;
  EXPECT_GT(lit, 100);
  const std::vector<std::string> lines = lines_of(2);
  ASSERT_EQ(src_row_load(3, src_registry_find("aviplay")), 1);
  load_lines(3, lines);
  EXPECT_EQ(reinterpret_cast<const aviplay_params*>(source_rows[3].params)->clip, 0);
  src_row_close(2);
  src_row_close(3);
}

// The panels' previews render their row again within the GUI pass whenever no render of the row
// made the preview (here on every update: no GUI runs, so renders store none). That render
// leaves the row where its own render left it: its parameter copy (the clip reader's cache
// aside), every row's work frame with the clip player's last output, and this thread's random
// numbers. The clip player plays with the random frame offset, the vector strokes and a
// cross-fade in course, which all touch them in a row's render.
TEST_F(MediaPanelRun, PreviewRenderLeavesTheRowWhereItWas) {
  for (const char* name : {"aviplay", "slider"}) {
    SCOPED_TRACE(name);
    gui_window* w = host(name, 1);
    ASSERT_NE(w, nullptr);
    const bool clips = std::string(name) == "aviplay";
    size_t skip_from = 0, skip_to = 0;  // the clip reader's record
    if (clips) {
      load_lines(1, {"file,m"});
      auto* p = reinterpret_cast<aviplay_params*>(source_rows[1].params);
      ASSERT_EQ(p->clip, 0);
      p->rand_frame = 1;
      p->vector_mode = 1;
      p->xfade = 1;
      p->xfade_time = 600000;
      p->xfade_start = eng_time_ms;
      skip_from = offsetof(aviplay_params, stream);
      skip_to = skip_from + sizeof(p->stream);
    } else {
      int32_t bank = -1;
      for (int32_t b = 0; b < slider_bank_count && bank < 0; ++b)
        if (slider_banks[b].has_pictures && slider_banks[b].count > 0) bank = b;
      ASSERT_GE(bank, 0);
      load_lines(1, {"bank," + std::to_string(bank)});
    }
    run(3);
    const int32_t entry = source_rows[1].source;
    const size_t block = size_t(source_registry[entry].block_size);
    ASSERT_GT(block, skip_to);
    const std::vector<uint8_t> params(source_rows[1].params, source_rows[1].params + block);
    const size_t n = size_t(screen_width) * screen_height;
    std::vector<std::vector<uint32_t>> work;
    uint32_t* work_at[6];
    for (int32_t r = 0; r < 6; ++r) {
      work_at[r] = frame_pool.frame_work[r];
      // Other rows' work frames marked, so that any write into them shows.
      if (r != 1 && work_at[r]) std::fill(work_at[r], work_at[r] + n, 0x5A00A55Au + uint32_t(r));
      work.emplace_back(work_at[r], work_at[r] + (work_at[r] ? n : 0));
    }
    const uint32_t seed = eng_rand_state();
    if (clips) std::memset(avi_row_previews.pic[1].pixels, 0, 80 * 60 * 4);
    for (int k = 0; k < 3; ++k) gui_update_all();
    EXPECT_EQ(eng_rand_state(), seed);
    for (size_t i = 0; i < block; ++i) {
      if (i >= skip_from && i < skip_to) continue;
      ASSERT_EQ(source_rows[1].params[i], params[i]) << "block byte " << i;
    }
    for (int32_t r = 0; r < 6; ++r) {
      ASSERT_EQ(frame_pool.frame_work[r], work_at[r]) << "work frame of row " << r;
      if (!work_at[r]) continue;
      EXPECT_TRUE(std::equal(work[r].begin(), work[r].end(), work_at[r])) << "work frame of row " << r;
    }
    if (clips) {
      // The preview shows the clip (the row's frames, no strokes).
      int lit = 0;
      for (int32_t i = 0; i < 80 * 60; ++i) lit += (reinterpret_cast<const uint32_t*>(avi_row_previews.pic[1].pixels)[i] & 0xFFFFFF) != 0;
      EXPECT_GT(lit, 1000);
    }
    src_row_close(1);
    run(1);
    gui_windows_reset();
  }
}

TEST_F(MediaPanelRun, SlideShowPanelPicksABankForItsRow) {
  gui_window* w = host("slider", 1);
  ASSERT_NE(w, nullptr);
  int32_t cell = -1;
  for (int32_t c = 0; c < 40 && cell < 0; ++c)
    if (slider_cell_map[c] >= 0 && slider_banks[slider_cell_map[c]].has_pictures) cell = c;
  ASSERT_GE(cell, 0);
  run(2);
  const int32_t shift = cell / 10 == 2 ? 7 : cell / 10 == 3 ? 28 : 0;
  click(1, 8, (cell % 10) * 36 + shift + 5, (cell / 10) * 27 + 5);
  const auto* p = reinterpret_cast<const slider_params*>(source_rows[1].params);
  EXPECT_EQ(p->bank, slider_cell_map[cell]);
  run(4);
  char want[32];
  std::snprintf(want, sizeof want, "bank,%d", slider_cell_map[cell]);
  EXPECT_TRUE(has(lines_of(1), want));
  src_row_close(1);
}
}  // namespace
