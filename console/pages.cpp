// The pages over the preview that the toolbar opens: MENU (runtime setup) and ABOUT.
#include <cstdio>
#include <cstring>
#include <string>

#include "control/control.h"
#include "core/midi_controls.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/log.h"
#include "core/mem.h"
#include "console/gui_main.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "control/mix_control.h"
#include "sources/host/source_host.h"

gui_window gui_menu_window{}, gui_about_window{};

namespace {
// The log switch as the page shows it: it copies every log line to standard error too.
uint8_t log_switch = 0;

// Each "~196~" is one cell on screen, so the result is n cells wide though it has 5n characters;
// zero or less gives an empty string.
std::string rule(int32_t n) {
  std::string s;
  for (int32_t i = 0; i < n; ++i) s += "~196~";
  return s;
}

// The two rules and the name should add up to the width of the panel, as the colour codes take no
// cells. The menu has 28 + 15 + 27 = 70, the about page 10 + 19 + 11 = 40, the widths their panels
// fill.
void title(int32_t col, int32_t row, int32_t left, const char* name, int32_t right) {
  const std::string line = "#20#" + rule(left) + "#21#" + name + "#20#" + rule(right);
  gui_print_text(col, row, line.c_str());
}

void menu_panel(int32_t, int32_t, gui_w_custom*) {
  // Clears the whole 80 x 60 page first, so that nothing of the former contents stays around the
  // smaller panel.
  gui_cells_clear(gui_origin.col, gui_origin.row, 80, 60);
  gui_cells_fill(gui_origin.col + 5, gui_origin.row + 15, 70, 32, ' ', 0x20);
  title(5, 17, 28, " RUNTIME SETUP ", 27);
}

// Passes the switch on at each call, whether it changed or not, so the toggle needs no click
// handler of its own.
void menu_after() { log_set_stderr(log_switch != 0); }

gui_w_custom w_menu_panel{0, nullptr, menu_panel, nullptr, 0};
gui_w_toggle w_nolimit{&eng_fps_nolimit, -1, "#23#fps no limit~166~#15#~160~~161~", "^HELP^",
                       "#23#fps no limit~166~#11#~162~~163~", "^HELP^"};
gui_w_numberfmt w_fps_max{"#20#%04d#22#~169~~170~fps max", 1, 99, 4, &eng_fps_max, -1, "^HELP^", -1};
gui_w_toggle w_log{&log_switch, -1, "#23#log~166~#15#~160~~161~", "^HELP^", "#23#log~166~#11#~162~~163~", "^HELP^"};
gui_w_numberfmt w_video_fps{"#20#%04d#22#~169~~170~video fps", 1, 1000, 4, &eng_fps_video, -1, "^HELP^", -1};
// The 255 here and in the next three rows is replaced by gui_menu_build, which knows the screen
// size.
gui_w_numberfmt w_shift_x{"#20#%04d#22#~169~~170~shift x", 0, 255, 4, &output_shift_x, -1, "^HELP^", -1};
gui_w_numberfmt w_shift_y{"#20#%04d#22#~169~~170~shift y", 0, 255, 4, &output_shift_y, -1, "^HELP^", -1};
gui_w_numberfmt w_scan_start{"#20#%04d#22#~169~~170~scanline start", 0, 255, 4, &output_scanline_first, -1, "^HELP^", -1};
gui_w_numberfmt w_scan_end{"#20#%04d#22#~169~~170~scanline end", 0, 255, 4, &output_scanline_last, -1, "^HELP^", -1};
gui_w_entry w_avi_dir{"#2b#  avi dir", rec_avi_dir, 55, 255, 1, nullptr, "^HELP^", nullptr, 0, 0};
gui_w_entry w_snap_dir{"#2b# snap dir", rec_snap_dir, 55, 255, 1, nullptr, "^HELP^", nullptr, 0, 0};
gui_w_entry w_state_dir{"#2b#state dir", rec_state_dir, 55, 255, 1, nullptr, "^HELP^", nullptr, 0, 0};
// The order matters: gui_menu_reset_click receives the index of the item, 0, 1 or 2.
const gui_button_item reset_items[3] = {{0, 0, "#29#~175~MIXER RESET~134~", "^HELP^"},
                                        {23, 0, "#29#~175~RESET ALL~134~", "^HELP^"},
                                        {45, 0, "#29#~175~MIDI INIT~134~", "^HELP^"}};
gui_w_buttons w_resets{3, gui_menu_reset_click, reset_items};

// The panel stands first, as it clears the page the other widgets lie on. The row with type -1
// ends the table.
const gui_layout_row menu_layout[] = {
    {GUI_W_CUSTOM, 0, 0, &w_menu_panel},     {GUI_W_TOGGLE, 30, 20, &w_nolimit},
    {GUI_W_NUMBERFMT, 7, 20, &w_fps_max},    {GUI_W_TOGGLE, 67, 20, &w_log},
    {GUI_W_NUMBERFMT, 7, 28, &w_video_fps},  {GUI_W_NUMBERFMT, 7, 39, &w_shift_x},
    {GUI_W_NUMBERFMT, 30, 39, &w_shift_y},   {GUI_W_NUMBERFMT, 7, 41, &w_scan_start},
    {GUI_W_NUMBERFMT, 30, 41, &w_scan_end},  {GUI_W_ENTRY, 7, 30, &w_avi_dir},
    {GUI_W_ENTRY, 7, 25, &w_snap_dir},       {GUI_W_ENTRY, 7, 33, &w_state_dir},
    {GUI_W_BUTTONS, 7, 44, &w_resets},       {-1, 0, 0, nullptr}};

// ABOUT.
const char* about_line(int32_t i) {
  // Static because its c_str() is returned and must outlive the call; it is built once, on the
  // first call.
  static const std::string sep = "#20#" + rule(36);
  if (i == 0) return "#20#  TOLVEK SORMANDELIX 0.8.42.0 beta";
  if (i == 5 || i == 15) return sep.c_str();
  if (i == 7) return "#23#            ENGINE INFO";
  return "";
}

void about_panel(int32_t, int32_t, gui_w_custom*) {
  gui_cells_clear(gui_origin.col, gui_origin.row, 80, 60);
  gui_cells_fill(gui_origin.col + 20, gui_origin.row + 14, 40, 32, ' ', 0x20);
  title(20, 17, 10, " ABOUT SORMANDELIX ", 11);
  // Line i lands on row 19 + i, so the rules fall on rows 24 and 34 and the heading on row 26. The
  // engine values at rows 28, 30 and 32 are placed between them.
  for (int32_t i = 0; i < 25; ++i) gui_print_text(22, 19 + i, about_line(i));
  gui_print(23, 28, "#20#%dx%d~169~~170~#22#RESOLUTION", screen_width, screen_height);
  // A render mode of 0 is shown as 1 core, other values as they are.
  gui_print(49, 28, "#20#%d~169~~170~#22#CORES", eng_render_mode ? eng_render_mode : 1);
  const char* config = cfg_get("%config");
  gui_print(23, 32, "#22#CONFIG: #20#%s", config ? config : "");
}

const char* mem_text(uintptr_t, uint8_t*) {
  static char out[64];
  // Divides by 1048576, so a total of 3145728 reads "3.0 mb". The text sits in a static buffer
  // that the next call overwrites.
  std::snprintf(out, sizeof out, "#20#%.1f mb~169~~170~#22#MEM",
                static_cast<double>(static_cast<float>(mem_total.load()) * (1.0f / 1048576.0f)));
  return out;
}

gui_w_custom w_about_panel{0, nullptr, about_panel, nullptr, 0};
gui_w_textfn w_mem{{}, mem_text, 0, nullptr, "^HELP^", 0};
gui_w_textfn w_avg{{}, gui_avg_fps_text, 0, nullptr, "^HELP^", 0};
const gui_layout_row about_layout[] = {{GUI_W_CUSTOM, 0, 0, &w_about_panel},
                                       {GUI_W_TEXTFN, 23, 30, &w_mem},
                                       {GUI_W_TEXTFN, 39, 30, &w_avg},
                                       {-1, 0, 0, nullptr}};
}  // namespace

const char* gui_avg_fps_text(uintptr_t, uint8_t*) {
  static char out[96];
  // The mean is the sum of the rates over the number of frames: 1500 over 30 frames gives 50.
  // Before the first frame it is 0, which avoids dividing by zero.
  const float rate = eng_frame_count > 0 ? eng_fps_sum / static_cast<float>(eng_frame_count) : 0.0f;
  gui_format_fps(out, sizeof out, "#20#%s#2d#%s#20#~169~~170~#22#AVERAGE FPS", rate);
  return out;
}

void gui_menu_reset_click(int32_t index) {
  // "RESET ALL" does more than "MIXER RESET": it first empties the four source rows, then falls
  // through to the same key reset. In each row the stage is reset and the row closed before its
  // source becomes -1, meaning none.
  if (index == 1) {
    for (int32_t row = 0; row < 4; ++row) {
      src_pfx_stage_reset(row);
      src_row_close(row);
      source_rows[row].source = -1;
    }
  }
  if (index == 0 || index == 1) mix_reset_all_keys();
  // The inputs are closed and opened again from the configuration.
  if (index == 2) midi_input_reopen();
}

void gui_menu_build() {
  // Read again at each build, so a rebuild puts a switch toggled on the page back to what the
  // configuration says.
  log_switch = cfg_has("log") ? 1 : 0;
  // The limits are the last pixel column and the last line: a 640 x 480 screen allows a shift of 0
  // to 639 across and 0 to 479 down.
  w_shift_x.maximum = screen_width - 1;
  w_shift_y.maximum = screen_height - 1;
  w_scan_start.maximum = screen_height - 1;
  w_scan_end.maximum = screen_height - 1;
  // Releasing first lets the page be built more than once without keeping the old window's
  // contents. The steps then go in order: create, enlist, add the layout, set the callback.
  gui_window_release(&gui_menu_window);
  gui_window_create(&gui_menu_window, "MENU", 20 * gui_preview_col, 0, 80, 60);
  gui_window_enlist(&gui_menu_window);
  gui_window_add_layout(&gui_menu_window, menu_layout);
  gui_window_set_callbacks(&gui_menu_window, nullptr, menu_after);
}

void gui_about_build() {
  gui_window_release(&gui_about_window);
  // The page moves 20 columns to the right when the preview column is present, just as the menu
  // does. It has nothing to adjust or apply, so no limits or callbacks are set.
  gui_window_create(&gui_about_window, "ABOUT", 20 * gui_preview_col, 0, 80, 60);
  gui_window_enlist(&gui_about_window);
  gui_window_add_layout(&gui_about_window, about_layout);
}
