// POSTEFFECTS COMBO: the icon grid over the combo table (page p shows slots 50p..50p+49), the
// stage's automatic-change and cross-fade options, save and delete.
#include "console/pfx_combo_page.h"

#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "core/mem.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "console/pfx_page_art.h"
#include "console/pfx_page_back.h"
#include "console/pfx_windows.h"
#include "posteffects/combo/combo.h"
#include "sources/host/source_host.h"

char gui_combo_name[14] = {};
char gui_combo_desc[40] = {};
uint8_t gui_combo_refresh = 0;

namespace {
constexpr int32_t per_page = 50;
gui_window page{};
bool built = false;
image pic_sel{}, pic_brackets{};
// Written by hit and read by draw, one value for the whole grid, so the frame around a hovered
// icon depends on the last hit that landed.
int32_t hover_part = 0;  // 0 the icon, 1 the name label
char save_note[96] = {};  // how the last save ended, shown under the entries

// A stage outside 0..3 falls back to stage 0, so the grid and the options have a valid state to
// work on.
combo_state& shown() { return pe_combo_state[gui_pfx_stage >= 0 && gui_pfx_stage < 4 ? gui_pfx_stage : 0]; }
int32_t slot_of(int32_t k) { return shown().page * per_page + k; }
int32_t label_w(int32_t slot) { return combo_table[slot].label.pixels ? combo_table[slot].label.width : 0; }

// ---- grid ----
int32_t used(int32_t k) { return k >= 0 && k < per_page && slot_of(k) < combo_rows && combo_table[slot_of(k)].used; }

// Returns 1 for the icon, 2 for the name below it and 0 elsewhere, the part numbers that click
// acts on. The name's zone follows the label's width about the cell's middle: a label 40 wide in a
// cell at x 72 reaches from 84 to 124.
int32_t hit(int32_t k, int32_t x, int32_t y) {
  if (k < 0 || k >= per_page) return 0;
  if (gui_mouse_in(x, y, x + 63, y + 23)) {
    hover_part = 0;
    return 1;
  }
  const int32_t w = label_w(slot_of(k));
  if (gui_mouse_in(x + 32 - w / 2, y + 24, x + 32 + w / 2, y + 31)) {
    hover_part = 1;
    return 2;
  }
  return 0;
}

// Blackens the cell first, so an emptied slot leaves nothing behind. After that the order matters:
// the selection mark and the hover frame lie over the icon and would be covered if it came later.
void draw(int32_t k, int32_t is_used, int32_t x, int32_t y, int32_t h) {
  static constexpr uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
  gui_fill_rect(x, y, 64, 32, black);
  const int32_t slot = slot_of(k);
  if (!is_used || slot >= combo_rows) return;
  const combo_slot& s = combo_table[slot];
  const int32_t w = label_w(slot);
  const int32_t lx = x + 32 - w / 2;
  if (w > 0) gui_blit_grey(lx, y + 25, -1, -1, &s.label, 0, 0);
  const bool tagged = shown().mark[slot] != 0;
  // A tagged slot takes its left bracket from column 0 of the picture and its right one from
  // column 3; an untagged slot takes column 6 for both sides.
  gui_blit(lx - 4, y + 25, 3, -1, &pic_brackets, tagged ? 0 : 6, 0);
  gui_blit(lx + w, y + 25, 3, -1, &pic_brackets, tagged ? 3 : 6, 0);
  if (s.icon.pixels) gui_blit(x, y, 64, 24, &s.icon, 0, 0);
  if (shown().selected[slot]) gui_blit_keyed(x, y, 64, 24, &pic_sel, 0, 0, 0x808080);
  if (h && hover_part == 0) {
    gui_rect(x, y, 64, 24, white);
    gui_rect(x + 1, y + 1, 62, 22, black);
  }
}

// On the icon, button 0 applies the combo to the stage and button 1 flips its selected flag; on
// the name, button 1 flips the mark that gui_combo_delete later acts on. Empty cells are ignored.
void click(int32_t k, int32_t part, int32_t button) {
  if (!used(k)) return;
  const int32_t slot = slot_of(k);
  combo_state& cs = shown();
  if (part == 1 && button == 0) combo_apply(gui_pfx_stage, slot);
  else if (part == 1 && button == 1) cs.selected[slot] ^= 1;
  else if (part == 2 && button == 1) cs.mark[slot] ^= 1;
}

gui_w_icongrid w_grid{5, 10, 0, 0, used, 72, 36, draw, click, hit, "^HELP^", -1, -1, 0};

// -11 lies outside the cells 0..49, so neither field names a cell when the countdown starts the
// grid's redraw.
void redraw_grid() {
  w_grid.hovered = w_grid.previous = -11;
  w_grid.countdown = redraw_count;
}

// ---- page background and the grid area's clearing ----
void back_draw(int32_t x, int32_t y, gui_w_custom* d) {
  if (!gui_pfx_page_back_due(d)) return;
  gui_pfx_page_back(x, y);
  gui_line_dotted(x, y + 371, x + 375, y + 371, 2, gui_pfx_shown_look().rgb);
}
void back_cells(int32_t col, int32_t row, gui_w_custom*) { gui_pfx_page_cells(col, row); }

void refresh_pixels(int32_t x, int32_t y, gui_w_custom* d) {
  static constexpr uint8_t black[3] = {0, 0, 0};
  if (!gui_combo_refresh) return;
  gui_fill_rect(x, y, 360, 320, black);
  // The flag drops at the end of the countdown, not at the first fill, because earlier rounds and
  // refresh_cells test it too and would otherwise stop clearing.
  if (d->pixel_countdown == 1) gui_combo_refresh = 0;
}
void refresh_cells(int32_t col, int32_t row, gui_w_custom*) {
  if (gui_combo_refresh) gui_cells_clear(col, row, 45, 40);
}

gui_w_custom w_back{-1, back_draw, back_cells, nullptr, 0};
gui_w_custom w_refresh{-1, refresh_pixels, refresh_cells, nullptr, 0};

// The refresh functions do nothing without the flag, so it goes up along with both countdowns.
// w_refresh stands before w_grid in the layout, so that the black goes down ahead of the icons.
void refresh_all() {
  redraw_grid();
  gui_combo_refresh = 1;
  w_refresh.pixel_countdown = redraw_count;
  w_refresh.cell_countdown = redraw_count;
}

// ---- options of the stage shown ----
int32_t get_page() { return shown().page; }
void set_page(int32_t v) {
  // With 450 rows the last page is 8, so a request for 12 ends there. slot_of relies on this
  // limit: page 8, cell 49 is slot 449, the last one.
  shown().page = static_cast<uint8_t>(gui_clamp(v, 0, combo_rows / per_page - 1));
  refresh_all();
}
int32_t get_fade() { return shown().fade; }
void set_fade(int32_t v) { shown().fade = v ? 1 : 0; }
int32_t get_fade_time() { return shown().fade_time; }
void set_fade_time(int32_t v) { shown().fade_time = v; }
int32_t get_manual() { return shown().manual; }
void set_manual(int32_t v) {
  // The fade's end writes the stage's block: the pass's live block goes there first and
  // follows it back.
  src_pfx_live_to_stage(gui_pfx_stage);
  combo_set_manual(gui_pfx_stage, v ? 1 : 0);
  // Leaving manual mode also ends a fade in progress, and percent, which the fade slider points
  // at, goes back to 0 with it.
  if (!v) {
    shown().fading = 0;
    shown().percent = 0;
  }
  src_pfx_stage_to_live(gui_pfx_stage);
}
int32_t get_delux() { return shown().fade_delux; }
void set_delux(int32_t v) { shown().fade_delux = v ? 1 : 0; }
int32_t get_auto() { return shown().autochange; }
void set_auto(int32_t v) {
  combo_state& cs = shown();
  cs.autochange = v ? 1 : 0;
  // Switching on starts the count afresh with step at -1; switching off keeps both values.
  if (v) {
    cs.counter = 0;
    cs.step = -1;
  }
}
int32_t get_auto_time() { return shown().time; }
void set_auto_time(int32_t v) { shown().time = v; }
int32_t get_mode() { return shown().mode; }
void set_mode(int32_t v) { shown().mode = v; }

const gui_option page_options[9] = {
    {"PAGE ~1~", "^HELP^"}, {"PAGE ~2~", "^HELP^"}, {"PAGE ~3~", "^HELP^"},
    {"PAGE ~4~", "^HELP^"}, {"PAGE ~5~", "^HELP^"}, {"PAGE ~6~", "^HELP^"},
    {"PAGE ~7~", "^HELP^"}, {"PAGE ~8~", "^HELP^"}, {"PAGE ~9~", "^HELP^"}};
const gui_option mode_options[4] = {{"#0a#~183~#00#~24~#0a#~182~", "^HELP^"},
                                    {"#0a#~183~#00#~25~#0a#~182~", "^HELP^"},
                                    {"~24~+~25~", "^HELP^"},
                                    {"rnd", "^HELP^"}};
const gui_cycle_entry xfade_states[2] = {{"#0e#xfade~166~#05#~160~~161~", "^HELP^"},
                                         {"#0e#xfade~166~#01#~162~~163~", "^HELP^"}};
const gui_cycle_entry manual_states[2] = {{"#03#man~166~#05#~160~~161~", "^HELP^"},
                                          {"#03#man~166~#01#~162~~163~", "^HELP^"}};
const gui_cycle_entry delux_states[2] = {{"#03#delux~166~#05#~160~~161~", "^HELP^"},
                                         {"#03#delux~166~#01#~162~~163~", "^HELP^"}};
const gui_cycle_entry auto_states[2] = {{"#0e#autochange~166~#05#~160~~161~", "^HELP^"},
                                        {"#0e#autochange~166~#01#~162~~163~", "^HELP^"}};
const gui_button_item delete_item[1] = {{0, 0, "#09#~175~delete~134~", "^HELP^"}};

// Declared ahead because w_hook needs its address, while its body uses w_fade, which is defined
// further down.
void fade_hook(int32_t);

gui_w_hook w_hook{(1 << GUI_MSG_DRAW) | (1 << GUI_MSG_UPDATE), fade_hook};
gui_w_entry w_name{"#0b#name", gui_combo_name, 13, 13, 0, nullptr, "^HELP^", nullptr, 0, 0};
gui_w_entry w_desc{"#0b#desc", gui_combo_desc, 30, 39, 0, nullptr, "^HELP^", nullptr, 0, 0};
gui_w_button w_save{"#09#~175~SAVE~134~", gui_combo_save, "^HELP^"};
gui_w_choicefn w_page{9, get_page, set_page, -1, page_options};
gui_w_buttons w_delete{1, gui_combo_delete, delete_item};
gui_w_cycle w_xfade{2, 0, get_fade, set_fade, xfade_states};
gui_w_numberfn w_fade_time{"#02#~169~time", 1, 255, get_fade_time, set_fade_time, -1, "^HELP^"};
gui_w_slider w_fade{};
gui_w_cycle w_manual{2, 0, get_manual, set_manual, manual_states};
gui_w_cycle w_delux{2, 0, get_delux, set_delux, delux_states};
gui_w_cycle w_auto{2, 0, get_auto, set_auto, auto_states};
gui_w_numberfn w_auto_time{"#02#~169~time", 1, 255, get_auto_time, set_auto_time, -1, "^HELP^"};
gui_w_choicefn w_mode{4, get_mode, set_mode, -1, mode_options};
gui_w_button w_reset{"#09#~175~RST~134~", gui_pfx_page_reset, "^HELP^"};
const char* note_text(uintptr_t, uint8_t*) { return save_note; }
gui_w_textfn w_note{{}, note_text, 0, nullptr, "", 0};

// The note in the row under the entries, padded over the whole row so a shorter one covers
// a longer one. The typed name goes in without the text screen's code characters.
void note(const char* colour, const char* head, const char* name = "", const char* tail = "") {
  char plain[sizeof combo_table[0].name];
  std::snprintf(plain, sizeof plain, "%s", name);
  for (char* c = plain; *c; ++c)
    if (*c == '#' || *c == '~' || *c == '^') *c = '_';
  char line[128];
  std::snprintf(line, sizeof line, "%s%s%s", head, plain, tail);
  // The field is exactly 45 characters: "saved " and a name of four letters make 10 and get 35
  // spaces, while a longer line is cut. The colour code stands outside the field and takes up none
  // of it.
  std::snprintf(save_note, sizeof save_note, "%s%-45.45s", colour, line);
}

// The fade slider follows the stage shown, and moves only while a manual fade runs.
void fade_hook(int32_t) {
  // The stage shown can change between two messages, so the slider is aimed at that stage's
  // percent anew each time.
  combo_state& cs = shown();
  w_fade.value = &cs.percent;
  w_fade.flags = cs.manual && cs.fading ? 1 : 129;
}

const gui_layout_row layout[] = {
    {GUI_W_HOOK, 0, 0, &w_hook},
    {GUI_W_CUSTOM, 0, 0, &w_back},
    {GUI_W_CUSTOM, 1, 1, &w_refresh},
    {GUI_W_ICONGRID, 1, 1, &w_grid},
    {GUI_W_ENTRY, 1, 47, &w_name},
    {GUI_W_BUTTON, 21, 47, &w_save},
    {GUI_W_CHOICEFN, 36, 47, &w_page},
    {GUI_W_ENTRY, 1, 48, &w_desc},
    {GUI_W_BUTTONS, 38, 48, &w_delete},
    {GUI_W_TEXTFN, 1, 49, &w_note},
    {GUI_W_CYCLE, 1, 50, &w_xfade},
    {GUI_W_NUMBERFN, 10, 50, &w_fade_time},
    {GUI_W_SLIDER, 19, 50, &w_fade},
    {GUI_W_CYCLE, 28, 50, &w_manual},
    {GUI_W_CYCLE, 35, 50, &w_delux},
    {GUI_W_CYCLE, 1, 51, &w_auto},
    {GUI_W_NUMBERFN, 15, 51, &w_auto_time},
    {GUI_W_CHOICEFN, 24, 51, &w_mode},
    {GUI_W_BUTTON, 41, 52, &w_reset},
    {-1, 0, 0, nullptr},
};
}  // namespace

// Cuts the icon, brings the stage's block up to date, saves, reports the outcome and shows the new
// slot in the grid. An empty name stops it before any of that; a failed save keeps both entries.
void gui_combo_save() {
  if (!gui_combo_name[0]) {
    note("#09#", "no name: type one in the name field first");
    return;
  }
  image icon{};
  // Lack of memory for the icon doesn't stop the save: combo_save then gets null in its place. The
  // picture comes from frame_target, or from frame_output when that is null.
  if (img_alloc32(&icon, 64, 24)) {
    const uint32_t* frame = frame_target ? frame_target : frame_output;
    gui_combo_cut_icon(&icon, frame, screen_width, screen_height, app_input.mouse_x, app_input.mouse_y);
  }
  // The file's lines come from the stage's block: the pass's edits go there first.
  src_pfx_live_to_stage(gui_pfx_stage);
  const int32_t row = combo_save(gui_pfx_stage, gui_combo_name, gui_combo_desc, icon.pixels ? &icon : nullptr);
  img_free(&icon);
  // Only the two saved cases may index the table with row, since it is negative when nothing was
  // saved.
  switch (combo_save_result) {
    case combo_saved: note("#0b#", "saved ", combo_table[row].name); break;
    case combo_saved_without_icon:
      note("#09#", "saved ", combo_table[row].name, " without icon, see the log");
      break;
    case combo_unsaved_table_full: note("#09#", "not saved: all 450 combo slots are used"); break;
    case combo_unsaved_no_file: note("#09#", "not saved: can't write its file, see the log"); break;
    default: note("#09#", "not saved: no memory for it"); break;
  }
  if (row < 0) return;  // nothing saved: the name stays for another try
  combo_state& cs = shown();
  // Slot 107 is page 2, cell 7. If that page is already open, naming the cell in previous and
  // restarting the countdown is enough; otherwise set_page turns to it and refreshes the whole
  // area.
  if (row / per_page == cs.page) {
    w_grid.previous = row % per_page;
    w_grid.countdown = redraw_count;
  } else {
    set_page(row / per_page);
  }
  gui_combo_name[0] = 0;
  gui_combo_desc[0] = 0;
  w_name.redraw = w_desc.redraw = 1;
}

// The marks belong to the stage shown, but the table is shared by all the stages, so a combo
// removed here is gone for each of them. The loop covers the whole table, including tagged slots
// on pages that are not open.
void gui_combo_delete(int32_t) {
  const combo_state& cs = shown();
  bool any = false;
  for (int32_t r = 0; r < combo_rows; ++r) {
    if (!combo_table[r].used || !cs.mark[r]) continue;
    // A later combo saved into this slot starts untagged and unselected on every stage.
    for (combo_state& s : pe_combo_state) s.mark[r] = s.selected[r] = 0;
    combo_free_row(r);
    any = true;
  }
  if (any) refresh_all();
}

// Builds the page on the first call and returns the same window afterwards, until
// gui_pfx_combo_release clears built. The slider is made here with flags 129, the state fade_hook
// also gives it while no manual fade runs.
gui_window* gui_pfx_combo_page() {
  if (built) return &page;
  gui_pfx_art_load("wpe_combo_sel.tga", &pic_sel);
  gui_pfx_art_load("wpe_combo_seln.tga", &pic_brackets);
  // Combos loaded before the GUI came up have no name label yet.
  for (int32_t r = 0; r < combo_rows; ++r)
    if (combo_table[r].used && !combo_table[r].label.pixels)
      gui_pfx_label_picture(&combo_table[r].label, combo_table[r].name);
  w_fade = gui_slider_bar(129, "", 8, 1, 0, 255, &shown().percent, "^HELP^");
  gui_combo_name[0] = gui_combo_desc[0] = 0;
  save_note[0] = 0;
  gui_combo_refresh = 0;
  gui_pfx_page_make(&page, "POSTEFFECTS COMBO", layout);
  built = true;
  return &page;
}

// Undoes gui_pfx_combo_page, so a later call to that loads the pictures and makes the window
// again. The window is forgotten before its pictures are freed because draw uses both. The name
// labels belong to the combo table and stay.
void gui_pfx_combo_release() {
  if (!built) return;
  gui_pfx_page_forget(&page);
  img_free(&pic_sel);
  img_free(&pic_brackets);
  built = false;
}
