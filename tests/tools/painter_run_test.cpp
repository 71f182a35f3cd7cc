// The painter in engine runs: a scripted drag in row 0, ">put<" and ">save<" on the fader
// map, and the saved map read at the next start before the pack's copy.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/control.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/tga_writer.h"
#include "gui/gui.h"
#include "mixer/xfade/fader_maps.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"
#include "tools/painter.h"

namespace {
namespace fs = std::filesystem;

void write_blob() {
  std::vector<uint8_t> px(size_t(painter_blob_side) * painter_blob_side);
  painter_blob_make(px.data());
  fs::create_directories("dat/sormandelix/tools");
  ASSERT_EQ(tga_save(painter_blob_name, px.data(), painter_blob_side, painter_blob_side, 1, true), 0);
}

// The pointer held down at (x, y) of row `row`'s view, handed to the row as message 3.
void drag_to(int32_t row, int32_t x, int32_t y) {
  app_input.kind = 3;
  app_input.view_x[row + 3] = x;
  app_input.view_y[row + 3] = y;
  app_input.view_left[row + 3] = 1;
  source_ctx ctx{};
  src_row_send(row, SRC_MSG_INPUT, &ctx);
  app_input = input_record{};
}

struct PainterRun : public ::testing::Test {
  testsup::ScratchDir dir;
  void SetUp() override {
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    write_blob();
    testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_nolimit\nres_x=160\n"
                                           "res_y=120\nrender_mth=0\nsource_painter\ntool_painter\n");
  }
  void TearDown() override {
    eng_shutdown();
    pack_close();
    app_input = input_record{};
  }
};

TEST_F(PainterRun, DragPaintsPutAndSaveReachTheMap) {
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(screen_width, 160);
  const int32_t idx = src_registry_find("painter");
  ASSERT_GE(idx, 0);
  EXPECT_EQ(source_registry[idx].block_size, 64);
  ASSERT_EQ(painter_blob_ok, 1);
  ASSERT_EQ(src_row_load(0, idx), 1);
  uint64_t last = 0;
  int changes = 0;
  for (int n = 0; n < 60; ++n) {
    drag_to(0, 10 + 2 * n, 20 + n);
    ASSERT_EQ(eng_run_frames(1), 1);
    const uint32_t* out = frame_pool.frame_output;
    bool lit = false;
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 160 * 120; ++i) {
      lit = lit || (out[i] & 0xFFFFFF) != 0;
      h = (h ^ (out[i] & 0xFFFFFF)) * 1099511628211ull;
    }
    EXPECT_TRUE(lit) << n;
    if (n && h != last) ++changes;
    last = h;
  }
  EXPECT_GE(changes, 55);

  auto* p = reinterpret_cast<painter_params*>(source_rows[0].params);
  ASSERT_GE(fader_map_count, 1);
  p->map = 0;
  std::vector<uint8_t> thumb(fader_maps[0].thumb.pixels, fader_maps[0].thumb.pixels + 32 * 24);
  p->put = 1;
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(p->put, 0);
  EXPECT_NE(std::vector<uint8_t>(fader_maps[0].thumb.pixels, fader_maps[0].thumb.pixels + 32 * 24), thumb);
  // The painted trail is bright in the map, the untouched corner black.
  const uint8_t* plane = fader_maps[0].picture.pixels;
  EXPECT_GT(plane[(20 + 30) * 160 + 10 + 60], 100);
  EXPECT_EQ(plane[119 * 160 + 159], 0);

  p->save = 1;
  ASSERT_EQ(eng_run_frames(1), 1);
  const std::string saved = std::string("dat/") + fader_maps[0].path;
  const std::vector<uint8_t> kept(plane, plane + 160 * 120);
  int status = 0;
  const std::string id = testsup::run_command("identify -format '%w %h %[channels] %z' '" + saved + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(id.substr(0, 8), "160 120 ") << id;
  EXPECT_NE(id.find("gray"), std::string::npos) << id;
  eng_shutdown();

  // The next start reads the saved map, not the pack's.
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_GE(fader_map_count, 1);
  EXPECT_EQ(std::vector<uint8_t>(fader_maps[0].picture.pixels, fader_maps[0].picture.pixels + 160 * 120), kept);
}
// A scripted drag in row 0 (the focus): the button a line presses stays down over the frames
// until a line lets it go, so each position line between paints a dab, and a position after
// the release paints none. The canvas is read through ">put<" into fader map 0 (its grey
// plane): a dab's centre is bright, a place 30 pixels from every dab black.
TEST_F(PainterRun, ScriptedDragPaintsAStrokeUntilReleased) {
  testsup::write_file("dat/drag.ctl",
                      "00:00:00.200,mouse_position,20,60\n00:00:00.200,mouse_buttons,1,0\n"
                      "00:00:00.300,mouse_position,50,60\n00:00:00.400,mouse_position,80,60\n"
                      "00:00:00.500,mouse_position,110,60\n00:00:00.600,mouse_position,140,60\n"
                      "00:00:00.700,mouse_buttons,0,0\n00:00:00.800,mouse_position,80,100\n");
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_nolimit\nres_x=160\nres_y=120\n"
                                         "render_mth=0\nsource_painter\nreplay=drag.ctl\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(painter_blob_ok, 1);
  ASSERT_EQ(src_row_load(0, src_registry_find("painter")), 1);
  ASSERT_EQ(eng_run_frames(25), 25);
  ASSERT_GE(eng_time_ms, 900);
  ASSERT_GE(fader_map_count, 1);
  auto* p = reinterpret_cast<painter_params*>(source_rows[0].params);
  p->map = 0;
  p->put = 1;
  ASSERT_EQ(eng_run_frames(1), 1);
  const uint8_t* plane = fader_maps[0].picture.pixels;
  for (int32_t x : {20, 50, 80, 110, 140}) EXPECT_GT(plane[60 * 160 + x], 100) << x;
  EXPECT_EQ(plane[100 * 160 + 80], 0);  // after the release
  EXPECT_EQ(plane[20 * 160 + 80], 0);   // above the stroke
}

// A replay lets go of the buttons its mouse lines hold when it ends, when it seeks and when the
// list is replaced: a live line that moves the lines' pointer afterwards paints nothing. A
// button that a live (OSC) line holds stays down until a line lets go.
TEST_F(PainterRun, AReplayLetsGoOfItsButtonsWhenItEndsSeeksOrIsReplaced) {
  const std::string drag = "00:00:00.200,mouse_position,40,40\n00:00:00.200,mouse_buttons,1,0\n"
                           "00:00:00.300,mouse_position,100,40\n";
  const struct {
    const char* what;
    std::string script;
    bool replace;     // a new replay is loaded after the drag
    bool osc_press;   // the live line presses the button itself first
    bool dab_later;   // the live line at (140, 100) paints
  } rows[] = {
      {"the replay ends", drag, false, false, false},
      {"the replay seeks", drag + "00:00:00.600,goto,00:00:00.500\n00:00:09.000,nop\n", false, false, false},
      {"the replay is replaced", drag + "00:00:09.000,nop\n", true, false, false},
      {"a live line holds its own press", drag, false, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    testsup::write_file("dat/drag.ctl", r.script);
    testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_nolimit\nres_x=160\n"
                                           "res_y=120\nrender_mth=0\nsource_painter\nreplay=drag.ctl\n");
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    ASSERT_EQ(src_row_load(0, src_registry_find("painter")), 1);
    ASSERT_EQ(eng_run_frames(25), 25);
    if (r.replace) {
      const char next[] = "00:00:09.000,nop\n";
      rec_load_text(next, sizeof next - 1);
      ASSERT_EQ(eng_run_frames(1), 1);
    }
    const uint8_t outer = rec_insert_origin;
    rec_insert_origin = rec_origin_osc;
    if (r.osc_press) {
      rec_insert(eng_time_ms, "mouse_buttons", "1,0", 0);
      ASSERT_EQ(eng_run_frames(1), 1);
    }
    rec_insert(eng_time_ms, "mouse_position", "140,100", 0);
    rec_insert_origin = outer;
    ASSERT_EQ(eng_run_frames(2), 2);
    auto* p = reinterpret_cast<painter_params*>(source_rows[0].params);
    p->map = 0;
    p->put = 1;
    ASSERT_EQ(eng_run_frames(1), 1);
    const uint8_t* plane = fader_maps[0].picture.pixels;
    EXPECT_GT(plane[40 * 160 + 100], 100);  // the drag painted
    if (r.dab_later) {
      EXPECT_GT(plane[100 * 160 + 140], 100);
    } else {
      EXPECT_EQ(plane[100 * 160 + 140], 0);
    }
    eng_shutdown();
    app_input = input_record{};
  }
}

// The map buttons of the painter in the tool row act while the GUI shows another view: ">clear<"
// then ">put<" make the map black at the next frame. The buttons work on the live block, which
// the panel loads from the row and saves back around each pass.
TEST_F(PainterRun, ToolRowButtonsActWhileAnotherViewIsShown) {
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  int32_t tool = -1;
  for (int32_t i = 0; i < src_registry_count; ++i) {
    const source_entry& e = source_registry[i];
    if (e.name && std::strcmp(e.name, "painter") == 0 && (e.kind & src_kind_tool) && e.load_state) tool = i;
  }
  ASSERT_GE(tool, 0);
  ASSERT_EQ(src_row_load(4, tool), 1);
  ASSERT_GE(fader_map_count, 1);
  const uint8_t* plane = fader_maps[0].picture.pixels;
  const auto lit = [plane] {
    int n = 0;
    for (int i = 0; i < 160 * 120; ++i) n += plane[i] != 0;
    return n;
  };
  ASSERT_GT(lit(), 0);
  const int32_t view = gui_view_mode;
  gui_view_mode = 0;  // the output, not the tool's view
  src_row_load_params(4);
  painter_live.map = 0;
  painter_clear_button();
  painter_map_buttons(1);
  src_row_save_params(4);
  ASSERT_EQ(eng_run_frames(1), 1);
  gui_view_mode = view;
  EXPECT_EQ(lit(), 0);
  EXPECT_EQ(reinterpret_cast<painter_params*>(source_rows[4].params)->put, 0);
}

// "live" switched on in the tool row's panel while the GUI shows another view acts at once and
// keeps acting: the map follows the row's canvas at every frame. C clears the canvas (a key asks
// for no render), so the first frame leaves the map black; a dab painted then reaches the map
// in the renders after (a render puts the canvas before its own dab), which no button asked for.
TEST_F(PainterRun, LiveActsWhileAnotherViewIsShown) {
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  int32_t tool = -1;
  for (int32_t i = 0; i < src_registry_count; ++i) {
    const source_entry& e = source_registry[i];
    if (e.name && std::strcmp(e.name, "painter") == 0 && (e.kind & src_kind_tool) && e.load_state) tool = i;
  }
  ASSERT_GE(tool, 0);
  ASSERT_EQ(src_row_load(4, tool), 1);
  ASSERT_GE(fader_map_count, 1);
  const uint8_t* plane = fader_maps[0].picture.pixels;
  const auto lit = [plane] {
    int n = 0;
    for (int i = 0; i < 160 * 120; ++i) n += plane[i] != 0;
    return n;
  };
  ASSERT_GT(lit(), 0);
  const int32_t view = gui_view_mode;
  gui_view_mode = 0;  // the output, not the tool's view
  app_input.kind = 2;
  app_input.key = 'C';
  source_ctx key{};
  src_row_send(4, SRC_MSG_INPUT, &key);
  app_input = input_record{};
  src_row_load_params(4);
  painter_live.map = 0;
  painter_live_set(1);
  src_row_save_params(4);
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(lit(), 0);
  drag_to(4, 80, 60);
  ASSERT_EQ(eng_run_frames(2), 2);
  EXPECT_GT(plane[60 * 160 + 80], 0);
  EXPECT_EQ(plane[119 * 160 + 159], 0);
  gui_view_mode = view;
}
}  // namespace
