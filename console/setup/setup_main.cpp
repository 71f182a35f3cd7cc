// The setup screen's bring-up, its first window (SETUP MAIN), its key handler, and the five
// pages: frame, tab strip, question buttons, prompt line, reconnect hook and the row editors.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "control/midi_mapper.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/log.h"
#include "gfx/picture.h"
#include "gui/gui.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "console/setup/setup.h"

uint8_t gui_setup_page = 0;
// The open question: 0 none, 1 save and exit, 2 save and run, 3 lose and exit. gui_setup_answer
// goes with it: 0 open, 1 yes, 2 no.
uint8_t gui_setup_prompt = 0;
uint8_t gui_setup_answer = 0;
int32_t gui_setup_prompt_time = 0;
uint8_t gui_setup_reconnect = 0;
uint8_t gui_setup_frame_clear = 0;
uint8_t gui_launch_fullscreen = 1;
uint8_t gui_launch_hdr = 1;
uint8_t gui_launch_gpu = 1;
uint8_t gui_setup_pages_built = 0;
gui_window gui_setup_main_window{};
gui_window gui_setup_pages[5]{};
image gui_setup_wallpaper{};
plat_local_time (*gui_setup_clock)() = plat_now_local;
void (*gui_setup_page_shown)() = nullptr;

namespace {
// The text lines of SETUP MAIN, up to the first empty one (none in this configuration).
gui_w_label gui_setup_lines[] = {{""}};
gui_w_picture wallpaper_widget{&gui_setup_wallpaper, "^HELP^", nullptr, nullptr, 0};
gui_w_keys keys_widget{gui_setup_keys, 0};
gui_w_textfn banner_widget{};
gui_w_toggle fullscreen_toggle{&gui_launch_fullscreen, -1, "fullscreen~166~#05#~160~~161~", "^HELP^",
                               "fullscreen~166~#01#~162~~163~", "^HELP^"};
gui_w_button watch_button{"#0b#~133~WATCH~134~", gui_setup_relaunch, "^HELP^"};
image tab_picture{};
const uint8_t colour_cycle[8] = {0x08, 0x0A, 0x0C, 0x0F, 0x01, 0x07, 0x04, 0x0F};

struct page_look {
  int32_t pattern;
  uint8_t rgb[3];
};
const page_look page_looks[5] = {{11, {255, 241, 83}}, {12, {255, 206, 143}}, {13, {190, 235, 255}},
                                 {14, {178, 251, 255}}, {15, {255, 165, 133}}};

void prompt_button(int32_t i);
const gui_button_item button_items[3] = {{0, 0, "#09#~175~save~181~&~181~exit~134~", "^HELP^"},
                                         {16, 0, "#09#~175~save~181~&~181~run~134~", "^HELP^"},
                                         {31, 0, "#09#~175~lose~181~&~181~exit~134~", "^HELP^"}};
gui_w_buttons question_buttons{3, prompt_button, button_items};
gui_w_textfn prompt_widget{};
gui_w_hook reconnect_hook{2, gui_setup_reconnect_step};
gui_w_hook monitor_hook{2, [](int32_t) { gui_setup_monitor_translate(); }};

// The labels of SETUP MAIN come back over the title picture once it is drawn.
void main_after() {
  // The picture covers the cells when it is redrawn, so there is nothing to restore while its
  // countdown is at zero. Row 1 holds the banner, and row 35 the fullscreen toggle and the watch
  // button.
  if (wallpaper_widget.countdown <= 0) return;
  gui_cells_invalidate(0, 1, gui_cols, 1);
  gui_cells_invalidate(0, 35, gui_cols, 1);
}

// A click while a question is open is ignored. Button i opens question i + 1, stamps the time and
// clears the old answer, so that an earlier yes cannot settle the new question.
void prompt_button(int32_t i) {
  if (gui_setup_prompt != 0 || i < 0 || i > 2) return;
  gui_setup_prompt = uint8_t(i + 1);
  gui_setup_prompt_time = eng_time_ms;
  gui_setup_answer = 0;
}

// The first page shown after SETUP MAIN: the whole screen is cleared once.
void clear_screen() {
  if (!gui_surface.pixels) return;
  // The surface is cleared row by row because its row step may be larger than the display width.
  const int32_t step = gui_row_pixels();
  for (int32_t y = 0; y < gui_display_height; ++y)
    std::memset(gui_surface.pixels + size_t(y) * size_t(step), 0, size_t(gui_display_width) * 4);
  gui_dirty(0, 0, gui_display_width, gui_display_height);
  gui_full_redraw = 1;
  gui_cells_invalidate(0, 0, gui_cols, gui_rows);
}

// Works in two phases: while gui_setup_frame_clear is set, one pass blackens the inside and
// returns, and the passes after it draw the border bands and column dividers. Bands drawn in the
// first phase would be wasted work, as the passes that follow draw them anyway.
void page_frame(int32_t x, int32_t y, gui_w_custom*) {
  const page_look& look = page_looks[gui_setup_page < 5 ? gui_setup_page : 0];
  if (gui_setup_frame_clear) {
    static const uint8_t black[3] = {0, 0, 0};
    gui_fill_rect(x + 4, y + 4, 952, 568, black);
    // The text comes back over the black; the pictures drawn on the cells come back after it,
    // for as many passes as the cells repaint.
    gui_cells_invalidate(0, 0, gui_cols, gui_rows);
    gui_setup_monitor_refill(redraw_count + 1);
    gui_setup_tabs.countdown = redraw_count + 1;
    gui_setup_frame_clear = 0;
    return;
  }
  gui_fill_pattern(x, y, 958, 4, look.pattern);
  gui_fill_pattern(x, y + 626, 958, 4, look.pattern);
  gui_fill_pattern(x, y, 4, 630, look.pattern);
  gui_fill_pattern(x + 954, y, 4, 630, look.pattern);
  // Page 4 has no dividers because it holds the report, not columns of rows.
  if (gui_setup_page == 4) return;
  if (gui_setup_page >= 2) {
    gui_fill_pattern(x + 358, y, 4, 630, look.pattern);
    gui_fill_pattern(x + 718, y, 4, 630, look.pattern);
  } else {
    gui_fill_pattern(x + 478, y, 4, 630, look.pattern);
  }
}

struct page_columns {
  int32_t n;
  int32_t at[2];
  gui_setup_column column;
};
// Columns must match the dividers in page_frame. Cells are 8 pixels wide, so a column of 58 cells
// from cell 1 ends at x 472, the divider covers 478..481 and the next column starts at cell 61, x
// 488. The MIDI pages use 43 cell columns, dividers at 358 and 718, and the monitor from cell 91,
// x 728.
const page_columns two_columns{2, {1, 61}, {58, 24}};
const page_columns midi_columns{2, {1, 46}, {43, 24}};
// last_row is exclusive: the lowest row a fitting block can use is 74.
constexpr int32_t first_row = 3, last_row = 75;

bool block_start(const config_key* r) {
  return r->section || (r->flags & (CFG_KEY_F_SECTION_START | CFG_KEY_F_GROUP));
}

// Rows of one table in columns: each section or group stays in one column where it fits.
void page_rows(gui_window* w, config_key* table, const page_columns& pc) {
  int32_t c = 0, y = first_row;
  for (config_key* r = table; r->name;) {
    // The search starts one past r because r itself is usually a block start; a block therefore
    // has at least one row and the outer loop moves on.
    config_key* e = r + 1;
    while (e->name && !block_start(e)) ++e;
    // A section needs two more lines, a blank one and its title. Ten rows count as 12: at y 63
    // they just fit, with the blank at 63, the title at 64 and rows at 65..74, while at y 64 they
    // move to the next column.
    const int32_t size = int32_t(e - r) + (r->section ? 2 : 0);
    // A block too tall for a whole column stays where it is when already at the top, since another
    // column would not help.
    if (y + size > last_row && y > first_row) {
      ++c;
      y = first_row;
    }
    // Out of columns: this block and the rest of the table get no editors on the page, and the log
    // names the first row left out.
    if (c >= pc.n) {
      log_msg("!! setup page full at %s !!", r->name);
      return;
    }
    if (r->section) {
      if (y > first_row) ++y;
      std::string title = r->section;
      // The cast is needed because toupper is undefined for negative char values.
      for (char& ch : title) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      gui_window_add(w, pc.at[c], y++, gui_setup_new_label("#0b#" + title), GUI_W_LABEL);
    }
    for (; r != e; ++r) gui_setup_row(r, pc.column, w, pc.at[c], y++);
  }
}
}  // namespace

gui_w_tabs gui_setup_tabs{};
gui_w_custom gui_setup_frame{0, page_frame, gui_setup_report_box, nullptr, 0};

const char* gui_setup_banner(uintptr_t, uint8_t*) {
  static char t[512];
  static const char text[] = "TOLVEK presents - Q5R HD - xmas 2015 release";
  // The sign is removed first because a negative remainder would index before the colour table. At
  // 11 ms s is 3, so the first letter takes entry 3, 0x0F, and becomes "#0f#" plus the letter; the
  // next letter takes entry 4. The returned text is static and is rewritten by the next call.
  const int32_t s = (eng_time_ms < 0 ? -eng_time_ms : eng_time_ms) % 8;
  int at = 0;
  for (int i = 0; text[i] && at < int(sizeof t) - 8; ++i)
    at += std::snprintf(t + at, sizeof t - size_t(at), "#%02x#%c", colour_cycle[(s + i) % 8], text[i]);
  return t;
}

void gui_setup_show_page(int32_t page) {
  if (page < 0 || page > 4) return;
  // Pages are built on first use, so the configuration rows must be loaded before this is called.
  gui_setup_pages_build();
  // The report is built anew whenever its page is shown, before the window is drawn.
  if (page == 4) gui_config_report_build();
  const bool first = gui_setup_main_window.open != 0;
  if (first) {
    gui_window_close(&gui_setup_main_window);
    clear_screen();
    if (gui_setup_page_shown) gui_setup_page_shown();
  }
  gui_setup_page = uint8_t(page);
  // The other pages only lose their open flag. They share one frame, tab strip and prompt widget,
  // so one page at a time may be open.
  for (int i = 0; i < 5; ++i)
    if (i != page) gui_setup_pages[i].open = 0;
  gui_window_close(&gui_setup_pages[page]);
  gui_setup_tabs.selected = page;
  gui_window_draw(&gui_setup_pages[page]);
  gui_setup_frame_clear = 1;
  gui_setup_frame.pixel_countdown = redraw_count + 1;  // the clear, then the bands
  gui_setup_tabs.countdown = redraw_count;
}

void gui_setup_select_page(int32_t page) {
  // gui_setup_page is already 0 while SETUP MAIN is up, so without the second test a call for page
  // 0 would be ignored there.
  if (page == gui_setup_page && !gui_setup_main_window.open) return;
  gui_setup_show_page(page);
}

void gui_setup_keys() {
  if (gui_input.kind != 1 || gui_capture.held) return;
  const uint8_t vk = gui_input.key_char, scan = gui_input.key_code;
  const bool ctrl = gui_input.ctrl, alt = gui_input.alt;
  // Ctrl and Alt together are ignored, which also keeps AltGr on Windows from triggering a
  // command.
  if (ctrl && alt) return;
  if (vk == 0x0D || vk == 0x20) {
    gui_setup_relaunch();
  } else if (alt && scan >= 0x3B && scan <= 0x3F) {
    // Codes 0x3B..0x3F map to pages 0..4, so 0x3D opens page 2. The strip is set again below
    // because the page call is skipped for a page already shown.
    const int32_t page = scan - 0x3B;
    if (page != gui_setup_page || gui_setup_main_window.open) gui_setup_show_page(page);
    gui_setup_tabs.selected = page;
    gui_setup_tabs.countdown = redraw_count;
  } else if (ctrl && (vk == 'S' || vk == 'R')) {
    // The question line lives on the pages: asked from SETUP MAIN, the first page opens.
    if (gui_setup_main_window.open) gui_setup_show_page(0);
    // The numbers match those of prompt_button. Unlike a button click, the key replaces a question
    // that is already open and restarts its time.
    gui_setup_prompt = vk == 'S' ? 1 : 2;
    gui_setup_prompt_time = eng_time_ms;
    gui_setup_answer = 0;
  } else if (!ctrl && !alt && vk == 'M' && gui_setup_prompt == 0) {
    // The reconnect hook sits only in the page windows, so a page has to be open for the request
    // to be carried out.
    if (gui_setup_main_window.open) gui_setup_show_page(0);
    gui_setup_reconnect = 1;
  } else if (!ctrl && !alt && gui_setup_prompt != 0 && (vk == 'Y' || vk == 'N')) {
    gui_setup_answer = vk == 'Y' ? 1 : 2;
  }
}

// Acts on two stages of the gui_setup_reconnect counter and does not advance it: at 5 the inputs
// are reopened, and from 20 on it returns to 0, which ends the reconnect.
void gui_setup_reconnect_step(int32_t) {
  if (gui_setup_reconnect == 5) {
    midi_input_reopen();
    // The names are read again after the reopening so that the lists show the devices present now.
    gui_setup_midi_names();
    if (gui_setup_page == 2 || gui_setup_page == 3) gui_setup_monitor.pixel_countdown = redraw_count;
  } else if (gui_setup_reconnect >= 20) {
    gui_setup_reconnect = 0;
  }
}

void gui_setup_pages_build() {
  if (gui_setup_pages_built) return;
  gui_setup_pages_built = 1;
  if (!tab_picture.pixels) img_load("sormandelix/gui/setup_tabs.tga", &tab_picture, -1, -1);
  gui_setup_tabs = gui_w_tabs{};
  gui_setup_tabs.n = 5;
  // If the picture fails to load, the strip gets none, but its click zones still work as page
  // selectors.
  gui_setup_tabs.picture = tab_picture.pixels ? &tab_picture : nullptr;
  gui_setup_tabs.look_offset = 8;
  gui_setup_tabs.selected = gui_setup_page;
  gui_setup_tabs.click = gui_setup_select_page;
  const int32_t zones[5][2] = {{0, 45}, {50, 105}, {110, 179}, {184, 244}, {261, 310}};
  for (int i = 0; i < 5; ++i) gui_setup_tabs.zones[i] = gui_tab_zone{zones[i][0], 0, zones[i][1], 7, "^HELP^"};
  prompt_widget = gui_w_textfn{};
  prompt_widget.get = gui_setup_prompt_line;
  for (int p = 0; p < 5; ++p) {
    gui_window* w = &gui_setup_pages[p];
    char title[24];
    std::snprintf(title, sizeof title, "SETUP PAGE %d", p + 1);
    gui_window_create(w, title, 0, 0, 120, 80);
    gui_window_add(w, 0, 1, &gui_setup_frame, GUI_W_CUSTOM);
    gui_window_add(w, 0, 0, &keys_widget, GUI_W_KEYS);
    gui_window_add(w, 1, 0, &gui_setup_tabs, GUI_W_TABS);
    gui_window_add(w, 2, 78, &question_buttons, GUI_W_BUTTONS);
    gui_window_add(w, 60, 78, &prompt_widget, GUI_W_TEXTFN);
    gui_window_add(w, 0, 0, &reconnect_hook, GUI_W_HOOK);
    // There are four tables for five pages, so the last page must not index them.
    if (p < 4) page_rows(w, gui_setup_tables[p], p < 2 ? two_columns : midi_columns);
    if (p == 2 || p == 3) {
      gui_window_add(w, 0, 0, &monitor_hook, GUI_W_HOOK);
      gui_window_add(w, 91, 9, &gui_setup_monitor, GUI_W_CUSTOM);
    }
    gui_window_enlist(w);
  }
}

void gui_setup_release() {
  for (gui_window& w : gui_setup_pages) {
    if (gui_setup_pages_built) gui_window_destroy_widgets(&w);  // the entry fields' backups
    // The windows are released before the rows, because they refer to the editors and labels that
    // gui_setup_rows_release frees.
    gui_window_release(&w);
  }
  gui_window_release(&gui_setup_main_window);
  gui_setup_rows_release();
  gui_setup_pages_built = 0;
  gui_setup_page = 0;
  gui_setup_prompt = gui_setup_answer = 0;
  gui_setup_reconnect = 0;
  gui_setup_frame_clear = 0;
  gui_launch_fullscreen = 1;
  // An empty string means that no launch is asked for, so a request left from before is dropped.
  gui_setup_pending_launch[0] = 0;
  img_free(&gui_setup_wallpaper);
  img_free(&tab_picture);
}

void gui_setup_init(uint8_t) {
  log_msg("> gui setup < init");
  const int32_t w = gui_display_width > 0 ? gui_display_width : 1024;
  const int32_t h = gui_display_height > 0 ? gui_display_height : 768;
  // Everything from an earlier bring-up goes first, so the function can be called again without
  // adding windows twice.
  gui_setup_release();
  gui_surface_reset(w, h);
  // Fresh capture and input keep a held widget or key from before out of the new windows.
  gui_capture = gui_capture_t{};
  gui_input = gui_input_t{};
  gui_launch_gpu = 1;
  gui_setup_rows_load(0);  // a new configuration's store holds the setup defaults
  gui_window_create(&gui_setup_main_window, "SETUP MAIN", 0, 0, 100, 100);
  gui_window_enlist(&gui_setup_main_window);
  gui_window_set_callbacks(&gui_setup_main_window, nullptr, main_after);
  img_load("marvolen.tga", &gui_setup_wallpaper, -1, -1);
  gui_window_add(&gui_setup_main_window, 0, 0, &wallpaper_widget, GUI_W_PICTURE);
  gui_window_add(&gui_setup_main_window, 0, 0, &keys_widget, GUI_W_KEYS);
  for (int i = 0; gui_setup_lines[i].text[0]; ++i)
    gui_window_add(&gui_setup_main_window, 1, i + 1, &gui_setup_lines[i], GUI_W_LABEL);
  const plat_local_time now = gui_setup_clock ? gui_setup_clock() : plat_now_local();
  // Both ends count: the banner shows from the 23rd to the 27th of December.
  if (now.month == 12 && now.day >= 23 && now.day <= 27) {
    banner_widget = gui_w_textfn{};
    banner_widget.get = gui_setup_banner;
    gui_window_add(&gui_setup_main_window, 16, 1, &banner_widget, GUI_W_TEXTFN);
  }
  // The toggle is static and remembers the state it last showed; -1 matches neither 0 nor 1, so it
  // is drawn again.
  fullscreen_toggle.shown = -1;
  gui_window_add(&gui_setup_main_window, 15, 35, &fullscreen_toggle, GUI_W_TOGGLE);
  gui_window_add(&gui_setup_main_window, 57, 35, &watch_button, GUI_W_BUTTON);
  gui_window_draw(&gui_setup_main_window);
}
