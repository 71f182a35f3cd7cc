// The media sources' panels hosted in the source-panel columns: each answers the build-panel
// message with its titled windows, an edit made on a hosted panel lands in the shown row's copy
// only and comes back through a state file, the capture panel shows its row's preview of the
// synthetic device, and the Flash panel, built by its procedure alone, steers the live block
// and shows the served row's thumbnail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/rec_line.h"
#include "control/state_write.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/mem.h"
#include "gfx/scale.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"
#include "gui/src_panel.h"
#include "console/src_panels.h"
#include "mixer/mixer.h"
#include "platform/plat_capture.h"
#include "sources/host/source_host.h"
#include "sources/media/capture.h"
#include "sources/media/geoplay.h"
#include "sources/media/media_panels.h"
#include "sources/media/picblur.h"
#include "sources/media/render_src.h"
#include "sources/media/swfplay.h"
#include "tests/console/hosted_fixture.h"
#include "tests/gui/gui_fixture.h"
#include "tests/test_support.h"

namespace {
class MediaPanels : public HostedSourcesTest {
 protected:
  void start(const std::vector<const char*>& lines) { HostedSourcesTest::start(lines, 3); }
  void TearDown() override {
    HostedSourcesTest::TearDown();
    plat_capture_set_test_device(nullptr);
  }
  void wheel(int32_t c, int32_t col, int32_t row, int32_t notches) {
    gui_input = gui_input_t{};
    gui_input.kind = 0;
    gui_input.x = 8 * (81 + 48 * c + col) + 4;
    gui_input.y = 8 * (62 + 10 + row) + 3;
    gui_input.wheel = notches;
    gui_dispatch_input();
  }
  int32_t field(int32_t r, size_t offset) const {
    int32_t v = 0;
    std::memcpy(&v, source_rows[r].params + offset, 4);
    return v;
  }
};

const char* title_of(const gui_window* w) { return w && w->title ? w->title : "(none)"; }

// Titles of both panels; panels that exist once leave column 1 to EFFECT NO GUI.
TEST_F(MediaPanels, EachSourceAnswersWithItsTitledPanels) {
  start({"source_render", "source_picblur", "source_vectvid"});
  struct panel_case {
    const char* name;
    const char* first;
    const char* second;
  };
  const panel_case cases[] = {{"render", "RENDER", "RENDER"},
                              {"picblur", "PICBLUR", "PICBLUR"},
                              {"vectvid", "VETVID", "(none)"}};
  for (const panel_case& k : cases) {
    const int32_t idx = src_registry_find(k.name);
    ASSERT_GE(idx, 0) << k.name;
    ASSERT_NE(source_registry[idx].load_state, 0) << k.name;
    EXPECT_STREQ(title_of(source_registry[idx].panel1), k.first) << k.name;
    EXPECT_STREQ(title_of(source_registry[idx].panel2), k.second) << k.name;
    // Shown in both columns: panel 1 left, panel 2 or EFFECT NO GUI right.
    ASSERT_EQ(src_row_load(0, idx), 1);
    step();
    EXPECT_EQ(gui_srcpanel_columns[0].child.child, source_registry[idx].panel1) << k.name;
    gui_window* right = source_registry[idx].panel2 ? source_registry[idx].panel2 : &gui_srcpanel_columns[1].nogui_window;
    EXPECT_EQ(gui_srcpanel_columns[1].child.child, right) << k.name;
  }
}

// An edit on a hosted panel reaches the shown row's copy only, and a state file brings it back.
TEST_F(MediaPanels, EditsReachTheRowsCopyAndRoundTripThroughAState) {
  start({"source_render", "source_picblur"});
  struct edit_case {
    const char* name;
    int32_t col, row;  // the number widget's cell in the panel
    size_t offset;
    int32_t notches, lo, hi;
  };
  const edit_case cases[] = {
      {"render", 12, 2, offsetof(render_params, render_pos), -3, 0, 7},
      {"picblur", 15, 3, offsetof(picblur_params, blur), 4, 0, 127},
  };
  for (const edit_case& k : cases) {
    const int32_t idx = src_registry_find(k.name);
    ASSERT_GE(idx, 0);
    ASSERT_EQ(src_row_load(0, idx), 1);
    ASSERT_EQ(src_row_load(1, idx), 1);
    gui_srcpanel_select1(1 + 5);  // column 1 on Source 2
    step();
    step();
    const int32_t r0 = field(0, k.offset), r1 = field(1, k.offset);
    // Column 0 edits row 0, column 1 (where there is a second panel) row 1.
    wheel(0, k.col, k.row, k.notches);
    const auto clamp = [&](int32_t v) { return v < k.lo ? k.lo : v > k.hi ? k.hi : v; };
    ASSERT_NE(clamp(r0 + k.notches), r0) << k.name;
    EXPECT_EQ(field(0, k.offset), clamp(r0 + k.notches)) << k.name;
    EXPECT_EQ(field(1, k.offset), r1) << k.name;
    ASSERT_TRUE(source_registry[idx].panel2) << k.name;
    wheel(1, k.col, k.row, -k.notches / 2);
    EXPECT_EQ(field(1, k.offset), clamp(r1 - k.notches / 2)) << k.name;
    EXPECT_EQ(field(0, k.offset), clamp(r0 + k.notches)) << k.name;
    const int32_t want0 = field(0, k.offset), want1 = field(1, k.offset);
    step();
    // Through a state file into fresh rows.
    testsup::ScratchDir dir;
    std::snprintf(rec_state_dir, sizeof rec_state_dir, "state");
    ASSERT_EQ(state_write(frame.data(), "s.crs"), 0) << k.name;
    const std::string text = testsup::read_file("s.crs");
    ASSERT_EQ(src_row_load(0, idx), 1);
    ASSERT_EQ(src_row_load(1, idx), 1);
    ASSERT_NE(field(0, k.offset), want0) << k.name;
    rec_clear();
    script_insert_text(text.c_str(), nullptr, nullptr);
    rec_play_due(0, evt_special, evt_apply_entry);
    EXPECT_EQ(source_rows[0].source, idx) << k.name;
    EXPECT_EQ(field(0, k.offset), want0) << k.name;
    EXPECT_EQ(field(1, k.offset), want1) << k.name;
    rec_clear();
    src_row_close(0);
    src_row_close(1);
    step();
  }
}

// The capture panel shows the preview of the row it serves, taken from the synthetic device.
TEST_F(MediaPanels, CapturePanelShowsTheRowsPreview) {
  plat_capture_test_device dev;
  dev.width = 320;
  dev.height = 240;
  plat_capture_set_test_device(&dev);
  start({"source_capture"});
  const int32_t idx = src_registry_find("capture");
  ASSERT_GE(idx, 0);
  ASSERT_NE(source_registry[idx].load_state, 0);
  ASSERT_STREQ(title_of(source_registry[idx].panel1), "CAPTURE");
  EXPECT_EQ(source_registry[idx].panel2, nullptr);
  ASSERT_EQ(src_row_load(0, idx), 1);
  ASSERT_GE(plat_capture_test_emit(3), 1);
  step();
  step();
  ASSERT_EQ(gui_srcpanel_columns[0].child.child, source_registry[idx].panel1);
  // The update rendered row 0 once: the preview holds the row's frame, sampled.
  std::vector<uint32_t> row_frame(size_t(160) * 120);
  uint32_t* f = row_frame.data();
  src_row_render_plain(0, &f);
  std::vector<uint32_t> thumb(80 * 60);
  gfx_thumb80x60(thumb.data(), f);
  const image& p = capture_previews[0];
  ASSERT_NE(p.pixels, nullptr);
  const auto* px = reinterpret_cast<const uint32_t*>(p.pixels);
  int32_t lit = 0;
  for (int32_t i = 0; i < 80 * 60; ++i) {
    ASSERT_EQ(px[i] & 0xFFFFFF, thumb[i] & 0xFFFFFF) << i;
    lit += (thumb[i] & 0xFFFFFF) != 0;
  }
  EXPECT_GT(lit, 100);
  // It is on the GUI surface at the picture widget's cell (1, 0) of the panel.
  step();
  const int32_t x0 = 8 * (81 + 1), y0 = 8 * (62 + 10);
  for (int32_t y = 0; y < 60; y += 7)
    for (int32_t x = 0; x < 80; x += 9)
      EXPECT_EQ(gui_main_pixels[size_t(y0 + y) * kW + x0 + x] & 0xFFFFFF, px[y * 80 + x] & 0xFFFFFF) << x << "," << y;
}

// The Flash source has no table row: its panel is built by its procedure and placed on a GUI
// surface as a column would place it. What the operator meets: the slider and the pad move the
// live block's zoom (100..400) and pan (-256..256 each way; the right button puts it back to
// 0, 0), the pad shows its grey cross through the middle, and the picture shows the thumbnail
// of the row the first column serves (a render stores it only for that row), asking a render
// of the served row only while its thumbnail is not fresh.
class FlashPanel : public GuiSurfaceTest {
 protected:
  static std::vector<int32_t>& rendered() {
    static std::vector<int32_t> rows;
    return rows;
  }
  static void record(int32_t row, uint32_t* frame) {
    rendered().push_back(row);
    std::fill(frame, frame + size_t(screen_width) * screen_height, 0u);
  }
  void SetUp() override {
    GuiSurfaceTest::SetUp();
    screen_width = 160;
    screen_height = 120;
    rendered().clear();
    src_set_test_render(record);
    gui_srcpanel_row_hook = [](int32_t column) { return column == 0 ? 2 : 1; };
    gui_srcpanel_column = 0;
    gui_present = 1;
  }
  void TearDown() override {
    swfplay_live = keep_live;
    gui_windows_reset();
    if (panel) src_panel_release(panel);
    src_set_test_render(nullptr);
    gui_srcpanel_row_hook = nullptr;
    gui_present = keep_present;
    screen_width = keep_w;
    screen_height = keep_h;
    GuiSurfaceTest::TearDown();
  }
  static void pointer(int32_t x, int32_t y, int32_t left, int32_t right = 0, int32_t wheel = 0) {
    gui_input = gui_input_t{};
    gui_input.kind = 0;
    gui_input.x = x;
    gui_input.y = y;
    gui_input.left_held = gui_input.left_pressed = left;
    gui_input.right_held = gui_input.right_pressed = right;
    gui_input.wheel = wheel;
    gui_dispatch_input();
    gui_input = gui_input_t{};
    gui_input.x = x;
    gui_input.y = y;
    gui_dispatch_input();
  }
  uint32_t grey_at(int32_t x, int32_t y) const { return px(x, y) & 0xFFFFFF; }
  gui_window* panel = nullptr;
  uint8_t keep_present = gui_present;
  swfplay_params keep_live = swfplay_live;
  int32_t keep_w = screen_width, keep_h = screen_height;
};

TEST_F(FlashPanel, SliderPadAndThumbnailActOnTheLiveBlock) {
  source_ctx c{};
  swfplay_proc(SRC_MSG_BUILD_PANEL, &c);
  panel = c.panel1;
  ASSERT_NE(panel, nullptr);
  EXPECT_STREQ(panel->title, "QFLASH");
  EXPECT_EQ(c.panel2, nullptr);
  EXPECT_EQ(panel->is_private, 0);
  for (const image& t : swfplay_thumbs) {
    EXPECT_EQ(t.width, 80);
    EXPECT_EQ(t.height, 60);
  }
  // A render stores the thumbnail of the served row only.
  const std::vector<uint32_t> shown(size_t(160) * 120, 0x00336699u);
  swfplay_thumb_store(1, shown.data());
  swfplay_thumb_store(2, shown.data());
  EXPECT_EQ(swfplay_thumb_fresh[1], 0);
  EXPECT_EQ(swfplay_thumb_fresh[2], 1);
  panel->x = 2, panel->y = 3, panel->w = 48, panel->h = 24, panel->open = 1;
  gui_window_enlist(panel);
  swfplay_live = swfplay_params{};
  swfplay_live.zoom = 200;
  gui_window_draw(panel);
  gui_update_all();
  // The picture widget at cell (1, 0) shows row 2's thumbnail; the fresh thumbnail asked no render.
  const int32_t pic_x = 8 * 3, pic_y = 8 * 3;
  for (int32_t y : {0, 31, 59})
    for (int32_t x : {0, 40, 79}) EXPECT_EQ(grey_at(pic_x + x, pic_y + y), 0x336699u) << x << "," << y;
  EXPECT_EQ(swfplay_thumb_fresh[2], 0);
  EXPECT_TRUE(rendered().empty());
  gui_update_all();
  EXPECT_EQ(rendered(), std::vector<int32_t>{2});

  // The slider at cell (33, 1), 3 x 4 cells: top 400, bottom 100, a notch 301 / 32 = 9.
  const int32_t sl_x = 8 * 35, sl_y = 8 * 4;
  struct slide_case {
    int32_t y, left, wheel, zoom;
  } slides[] = {{0, 1, 0, 400}, {31, 1, 0, 100}, {10, 1, 0, 303}, {10, 0, 1, 312}, {20, 0, -50, 100}};
  for (const slide_case& k : slides) {
    pointer(sl_x + 5, sl_y + k.y, k.left, 0, k.wheel);
    EXPECT_EQ(swfplay_live.zoom, k.zoom) << k.y << " " << k.wheel;
  }
  // The pad at cell (12, 0), 59 x 59 pixels: -256 + 512 x p / 58 each way.
  const int32_t pad_x = 8 * 14, pad_y = 8 * 3;
  struct pad_case {
    int32_t x, y, left, right, pan_x, pan_y;
  } pads[] = {{0, 0, 1, 0, -256, -256}, {58, 58, 1, 0, 256, 256}, {20, 40, 1, 0, -80, 97}, {5, 5, 0, 1, 0, 0}};
  for (const pad_case& k : pads) {
    pointer(pad_x + k.x, pad_y + k.y, k.left, k.right);
    EXPECT_EQ(swfplay_live.pan_x, k.pan_x) << k.x << "," << k.y;
    EXPECT_EQ(swfplay_live.pan_y, k.pan_y) << k.x << "," << k.y;
  }
  // At pan (0, 0) the pad shows dark grey 64, the grey cross 128 on its column and row 29, and
  // the white dots of the position at (29, 29) and two pixels each way.
  gui_update_all();
  struct pad_pixel {
    int32_t x, y;
    uint32_t grey;
  } pixels[] = {{0, 0, 64},    {58, 58, 64},   {29, 5, 128},   {5, 29, 128},   {28, 29, 128},
                {29, 28, 128}, {29, 29, 255},  {27, 29, 255},  {31, 29, 255},  {29, 27, 255},
                {29, 31, 255}, {30, 30, 64},   {29, 58, 128},  {58, 29, 128},  {33, 29, 128}};
  for (const pad_pixel& k : pixels)
    EXPECT_EQ(grey_at(pad_x + k.x, pad_y + k.y), k.grey * 0x010101u) << k.x << "," << k.y;
}

// The geoplay panel's widgets are bound to the block its procedure hands out (its video data is
// not in every build, so the panel is checked through the procedure).
TEST(GeoplayPanel, WidgetsBindTheLiveBlock) {
  source_ctx c{};
  geoplay_proc(SRC_MSG_RESET, &c);
  auto* live = static_cast<geoplay_params*>(c.live_block);
  ASSERT_NE(live, nullptr);
  source_ctx b{};
  geoplay_proc(SRC_MSG_BUILD_PANEL, &b);
  ASSERT_NE(b.panel1, nullptr);
  EXPECT_STREQ(b.panel1->title, "GEOPLAY");
  EXPECT_EQ(b.panel2, nullptr);
  struct bind_case {
    int32_t type, col, row;
    const void* value;
  };
  const bind_case cases[] = {{GUI_W_TOGGLE, 1, 3, &live->fill},
                             {GUI_W_NUMBER, 10, 3, &live->fill_freq},
                             {GUI_W_NUMBER, 20, 3, &live->fill_alfa},
                             {GUI_W_TOGGLE, 1, 5, &live->restart}};
  for (const bind_case& k : cases) {
    const void* bound = nullptr;
    for (gui_widget* g = b.panel1->widgets; g; g = g->next) {
      if (g->type != k.type || g->col != k.col || g->row != k.row) continue;
      bound = k.type == GUI_W_TOGGLE ? static_cast<const void*>(static_cast<gui_w_toggle*>(g->descriptor)->value)
                                     : static_cast<const void*>(static_cast<gui_w_number*>(g->descriptor)->value);
    }
    EXPECT_EQ(bound, k.value) << k.col << "," << k.row;
  }
  src_panel_release(b.panel1);
}
}  // namespace
