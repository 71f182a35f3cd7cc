/*
 * Builds and drives two side-by-side panels, each showing one mixer row and letting the user
 * change it. gui_srcpanels_build resets the shared state, fills the two entry lists, then builds
 * column 0 and column 1. The callbacks that act on a row get no column argument and find it
 * through gui_srcpanel_column, which must therefore be set before a window is drawn or used. Tabs
 * and keys go through show_row, which sets that column and its row and then redraws. Picking a
 * list entry loads it at once, while copy, swap and roll only leave a request in eng_row_ops.
 */
#include "console/src_panels.h"
#include "console/pfx_windows.h"

#include <cstdio>
#include <cstring>

#include "control/control.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/log.h"
#include "gui/gui_art.h"
#include "console/gui_main.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_text_repaint.h"
#include "gui/gui_window.h"
#include "posteffects/chain/pe_order.h"
#include "sources/host/source_host.h"

// The descriptors hold pointers into their own struct, such as from to copy_source, so a column
// can't be copied or moved once it is built.
source_panel_column gui_srcpanel_columns[2];

uint8_t gui_srcpanel_lock = 0;
// One slot more than the limit, so the closing -1 still fits when all 20 places are taken.
int32_t gui_source_list[gui_srcpanel_list_max + 1] = {-1};
int32_t gui_tool_list[gui_srcpanel_list_max + 1] = {-1};
image gui_srcpanel_tab_picture{};

// The lock shows the post-effect stage of the row chosen (tests put their own hook here).
void (*gui_srcpanel_stage_hook)(int32_t n) = gui_pfx_select_stage;

namespace {
constexpr const char* titles[5] = {"SOURCE 1", "SOURCE 2", "SOURCE 3", "SOURCE M", "TOOL"};

// line repeats the ground colour as r, g, b bytes, except in row 3, where white lines go on a grey
// ground.
struct row_colour {
  uint32_t background;
  uint8_t line[3];
  int32_t pattern;
};
constexpr row_colour row_colours[6] = {
    {0xC00000, {0xC0, 0x00, 0x00}, 6}, {0x008000, {0x00, 0x80, 0x00}, 7},
    {0x0000C0, {0x00, 0x00, 0xC0}, 8}, {0x808080, {0xFF, 0xFF, 0xFF}, 9},
    {0xFFA800, {0xFF, 0xA8, 0x00}, 17}, {0xFFA800, {0xFF, 0xA8, 0x00}, 17},
};
// A row outside 0..5 gets the tool colour, so the drawing callbacks needn't check their index.
const row_colour& colour_of(int32_t row) { return row_colours[row >= 0 && row < 6 ? row : 4]; }

// List items: the labels are the entries' short names, shared by both columns.
gui_radio_item source_items[gui_srcpanel_list_max];
// Item k here and slot k of gui_tool_list stand for the same entry. build_lists writes both under
// one index, and the set callbacks depend on it.
gui_radio_item tool_items[gui_srcpanel_list_max];
int32_t source_count = 0, tool_count = 0;

const gui_w_label w_arrow{"~155~"};
const gui_w_label w_ops_top{"      ~148~      ~148~"};
const gui_w_label w_ops_mid{"~129~    ~26~ ~29~    ~130~"};
// The order counts: gui_srcpanel_none_init takes 0 as none and 1 as init.
const gui_button_item none_init_items[2] = {{0, 0, "#09#~132~none~175~", ""}, {0, 2, "#09#~135~init~134~", ""}};
// queue takes 0, 1 and 2 in this order. Each text is six cells wide, so starts at 0, 7 and 14
// leave cells 6 and 13 free for the ornaments of w_ops_top.
const gui_button_item rowop_items[3] = {
    {0, 0, "#09#~133~copy~134~", ""}, {7, 0, "#09#~133~swap~134~", ""}, {14, 0, "#09#~133~roll~134~", ""}};
const gui_cycle_entry solo_entries[2] = {{"#02#drs~166~#05#~160~~161~", "^HELP^"},
                                         {"#02#drs~166~#01#~162~~163~", "^HELP^"}};
// The option's index is the row number, so the tool rows can't be chosen for a copy or swap.
const gui_option row_options[4] = {{"#00#s1", ""}, {"#00#s2", ""}, {"#00#s3", ""}, {"#00#sm", ""}};
gui_w_keys w_keys{gui_srcpanel_keys, 0};
gui_w_toggle w_lock{&gui_srcpanel_lock, -1, "lock~166~#05#~160~~161~", "^HELP^", "lock~166~#01#~162~~163~", "^HELP^"};

source_panel_column& col() { return gui_srcpanel_columns[gui_srcpanel_column & 1]; }
mixer_row* row_of_column() {
  const int32_t r = col().row;
  return r >= 0 && r < 6 ? &source_rows[r] : nullptr;
}

int32_t speed_get() {
  const mixer_row* m = row_of_column();
  return m ? m->speed : 100;
}
// The clamp comes before the cast to a byte: 300 is stored as 255 instead of wrapping to 44, and 0
// becomes 1.
void speed_set(int32_t v) {
  if (mixer_row* m = row_of_column()) m->speed = static_cast<uint8_t>(v < 1 ? 1 : v > 255 ? 255 : v);
}
int32_t solo_get() {
  const mixer_row* m = row_of_column();
  return m && m->solo ? 1 : 0;
}
void solo_set(int32_t v) {
  if (mixer_row* m = row_of_column()) m->solo = v ? 1 : 0;
}

// The position in a column's list of the row's occupant, by its short name; -1 when empty.
int32_t list_get(const gui_radio_item* items, int32_t n) {
  const mixer_row* m = row_of_column();
  if (!m || m->source < 0 || m->source >= src_registry_count) return -1;
  char name[16] = {};
  // Copying one byte less than the zeroed buffer keeps the name terminated. A short name has to
  // fit in 15 characters to match, because the label is compared uncut.
  if (const char* s = source_registry[m->source].short_name) std::strncpy(name, s, sizeof name - 1);
  for (int32_t i = 0; i < n; ++i)
    if (items[i].label && std::strcmp(items[i].label, name) == 0) return i;
  return -1;
}

// Sorts the loaded, named registry entries into the two lists, in registry order. An entry marked
// as both source and tool is listed as a source only, and one marked as neither is passed over
// without being counted as left out.
void build_lists() {
  source_count = tool_count = 0;
  int32_t left_out = 0;
  for (int32_t i = 0; i < src_registry_count; ++i) {
    if (!source_registry[i].name) continue;
    const source_entry& e = source_registry[i];
    if (e.load_state == 0) continue;
    const bool src = (e.kind & src_kind_source) != 0, tool = (e.kind & src_kind_tool) != 0;
    gui_radio_item* items = nullptr;
    int32_t* count = nullptr;
    int32_t* list = nullptr;
    if (src) {
      items = source_items, count = &source_count, list = gui_source_list;
    } else if (tool) {
      items = tool_items, count = &tool_count, list = gui_tool_list;
    }
    if (!items) continue;
    // A full list doesn't end the scan, since later entries may belong to the other list.
    if (*count >= gui_srcpanel_list_max) {
      ++left_out;
      continue;
    }
    const int32_t k = (*count)++;
    list[k] = i;
    items[k] = {9 * (k % 5), k / 5, e.short_name ? e.short_name : "", nullptr};
  }
  gui_source_list[source_count] = -1;
  gui_tool_list[tool_count] = -1;
  if (left_out)
    log_msg("> gui < %d loaded entries beyond the lists of %d not listed", left_out, gui_srcpanel_list_max);
}

// The tab strip's zones.
constexpr gui_tab_zone strip_zones[5] = {
    {0, 0, 60, 7, ""}, {65, 0, 125, 7, ""}, {130, 0, 190, 7, ""}, {195, 0, 244, 7, ""}, {255, 0, 283, 7, ""}};

// Changes the tab mark only. The row is show_row's business, so callers that don't come from a tab
// click need both.
void set_tab(int32_t c, int32_t n) {
  gui_srcpanel_columns[c].tabs.selected = n;
  gui_srcpanel_columns[c].tabs.countdown = redraw_count;
}

// Has to run after build_lists, because the two radio widgets take their item counts here.
void init_descriptors(int32_t c) {
  source_panel_column& k = gui_srcpanel_columns[c];
  k.back = {0, gui_srcpanel_draw_back, gui_srcpanel_clear_back, nullptr, 0};
  k.border = {0, gui_srcpanel_draw_border, nullptr, nullptr, 0};
  k.none_back = {0, gui_srcpanel_draw_none, gui_srcpanel_clear_child, nullptr, 0};
  k.nogui_back = {0, gui_srcpanel_draw_nogui, gui_srcpanel_clear_child, nullptr, 0};
  k.child_back = {0, gui_srcpanel_draw_child_back, gui_srcpanel_clear_child, nullptr, 0};
  k.sources = {1, source_count, -1, c ? gui_srcpanel_list_get1 : gui_srcpanel_list_get0, gui_srcpanel_list_set,
               0x70, 0x00, source_items};
  k.tools = {1, tool_count, -1, c ? gui_srcpanel_tools_get1 : gui_srcpanel_tools_get0, gui_srcpanel_tools_set,
             0x77, 0x00, tool_items};
  std::memset(&k.heading, 0, sizeof k.heading);
  k.heading.get = gui_srcpanel_heading;
  k.heading.help = "selected source";
  std::memset(&k.occupant, 0, sizeof k.occupant);
  k.occupant.get = gui_srcpanel_occupant;
  k.occupant.help = "";
  k.none_init = {2, gui_srcpanel_none_init, none_init_items};
  k.speed = {"#02#~169~ts", 1, 255, speed_get, speed_set, -1, "^HELP^"};
  k.solo = {2, -1, solo_get, solo_set, solo_entries};
  k.rowops = {3, c ? gui_srcpanel_rowop1 : gui_srcpanel_rowop0, rowop_items};
  // The choices and the two toggles below write straight into the column's bytes. Nothing happens
  // until a row button makes queue read them.
  k.from = {4, &k.copy_source, -1, row_options};
  k.to = {4, &k.copy_target, -1, row_options};
  k.sm = {&k.plus_sm, -1, "+sm~166~#05#~160~~161~", "^HELP^", "+sm~166~#01#~162~~163~", "^HELP^"};
  k.p = {&k.plus_p, -1, "+p~159~~166~#05#~160~~161~", "^HELP^", "+p~159~~166~#01#~162~~163~", "^HELP^"};
  // The child slot starts on the NONE window, so it is never null between the build and the
  // release unless a host sets it so.
  k.child.child = &k.none_window;
  std::memset(&k.tabs, 0, sizeof k.tabs);
  k.tabs.n = 5;
  k.tabs.picture = &gui_srcpanel_tab_picture;
  // The picture stacks two looks of 8 rows, the same height as the zones' rows 0..7.
  k.tabs.look_offset = 8;
  k.tabs.selected = 0;  // both columns start on Source 1
  k.tabs.click = c ? gui_srcpanel_select1 : gui_srcpanel_select0;
  for (int32_t i = 0; i < 5; ++i) k.tabs.zones[i] = strip_zones[i];
}

// The black ground is added first and the border last, so that in list order one lies under the
// other widgets and the other over them.
void add_rows(gui_window* w, source_panel_column& k, bool tool) {
  gui_window_add(w, 0, 0, &k.back, GUI_W_CUSTOM);
  gui_window_add(w, 2, 1, tool ? &k.tools : &k.sources, GUI_W_RADIO);
  gui_window_add(w, 1, 6, &k.heading, GUI_W_TEXTFN);
  gui_window_add(w, 1, 7, const_cast<gui_w_label*>(&w_arrow), GUI_W_LABEL);
  gui_window_add(w, 1, 8, &k.occupant, GUI_W_TEXTFN);
  gui_window_add(w, 12, 6, &k.none_init, GUI_W_BUTTONS);
  // The tool window has no speed, solo or row operations.
  if (!tool) {
    gui_window_add(w, 19, 6, &k.speed, GUI_W_NUMBERFN);
    gui_window_add(w, 19, 8, &k.solo, GUI_W_CYCLE);
    gui_window_add(w, 26, 6, const_cast<gui_w_label*>(&w_ops_top), GUI_W_LABEL);
    gui_window_add(w, 26, 7, const_cast<gui_w_label*>(&w_ops_mid), GUI_W_LABEL);
    gui_window_add(w, 26, 6, &k.rowops, GUI_W_BUTTONS);
    gui_window_add(w, 26, 8, &k.from, GUI_W_CHOICE);
    gui_window_add(w, 33, 8, &k.to, GUI_W_CHOICE);
    gui_window_add(w, 40, 7, &k.sm, GUI_W_TOGGLE);
    gui_window_add(w, 40, 8, &k.p, GUI_W_TOGGLE);
  }
  gui_window_add(w, 0, 10, &k.child_back, GUI_W_CUSTOM);
  gui_window_add(w, 0, 10, &k.child, GUI_W_CHILD);
  gui_window_add(w, 0, 0, &k.border, GUI_W_CUSTOM);
}

// Shows row n in column c (the tab value follows only when asked).
void show_row(int32_t c, int32_t n) {
  gui_srcpanel_column = c;
  // The tool tab is number 4 in both strips, but column 1 keeps its tool in row 5, so show_row(1,
  // 4) stores 5. An n outside 0..5 leaves the row as it was and still redraws.
  if (n >= 0 && n <= 5) gui_srcpanel_columns[c].row = (c == 1 && n == 4) ? 5 : n;
  gui_srcpanel_show();
}

// Leaves a request in the column's own slot and moves nothing itself. Copy, swap and roll become
// op 1, 2 and 3. The check for equal rows is skipped for roll, and a later request from the same
// column overwrites the earlier one.
void queue(int32_t c, int32_t b) {
  source_panel_column& k = gui_srcpanel_columns[c];
  uint8_t op = 0;
  if (b == 0 || b == 1) {
    if (k.copy_source == k.copy_target) return;  // a row onto itself: refused silently
    op = static_cast<uint8_t>(b + 1);
  } else if (b == 2) {
    op = 3;
  } else {
    return;
  }
  eng_row_op_t& s = eng_row_ops[c];
  s.op = op;
  s.from_row = k.copy_source & 3;
  s.to_row = k.copy_target & 3;
  // count carries just the +sm switch, as 0 or 1.
  s.count = k.plus_sm ? 1 : 0;
  s.with_post_effects = k.plus_p ? 1 : 0;
  // The stages' settings move with the rows, and with them the pipeline diagram's layout.
  if (k.plus_p) gui_pfx_pipeline_dirty = 1;
  eng_row_op_slot = static_cast<uint8_t>(c);
}
}  // namespace

int32_t gui_srcpanel_row(int32_t column) { return gui_srcpanel_columns[column & 1].row; }

// Rows 4 and 5 both give window 4, as a column has a single tool window; a negative row gives
// window 0.
gui_window* gui_srcpanel_window_of(int32_t column, int32_t row) {
  source_panel_column& k = gui_srcpanel_columns[column & 1];
  return &k.windows[row >= 4 ? 4 : row < 0 ? 0 : row];
}

const uint8_t* gui_srcpanel_line_colour(int32_t row) { return colour_of(row).line; }

// Builds one column. Windows are created first, then given their descriptors, and only then are
// the widgets made from them. The column is made current at the start because the closing
// gui_srcpanel_show draws whichever column is current.
void gui_srcpanel_build(int32_t c) {
  c &= 1;
  gui_srcpanel_column = c;
  source_panel_column& k = gui_srcpanel_columns[c];
  // With gui_preview_col at 0 the columns start at cells 81 and 129, which leaves one free cell
  // after a window 47 wide.
  const int32_t x = 81 + 48 * c + 20 * gui_preview_col;
  init_descriptors(c);
  for (int32_t i = 0; i < 5; ++i) gui_window_create(&k.windows[i], titles[i], x, 62, 47, 33);
  // These two have no size or place of their own and aren't enlisted; none_window is reached
  // through the child slot.
  gui_window_create(&k.none_window, "NONE", 0, 0, 0, 0);
  gui_window_create(&k.nogui_window, "EFFECT NO GUI", 0, 0, 0, 0);
  for (gui_window& w : k.windows) gui_window_enlist(&w);
  for (int32_t i = 0; i < 5; ++i) add_rows(&k.windows[i], k, i == 4);
  gui_window_add(&k.none_window, 0, 0, &k.none_back, GUI_W_CUSTOM);
  gui_window_add(&k.nogui_window, 0, 0, &k.nogui_back, GUI_W_CUSTOM);
  for (gui_window& w : k.windows) {
    gui_window_create_widgets(&w);
    gui_window_set_callbacks(&w, c ? gui_srcpanel_enter1 : gui_srcpanel_enter0, nullptr);
  }
  gui_window_create_widgets(&k.none_window);
  gui_window_create_widgets(&k.nogui_window);
  for (gui_window& w : k.windows) gui_widget_hide(&w, &k.none_init);
  // The tab strip on row 61 of the column; column 0's carries the lock toggle and the keys.
  gui_window_create(&k.strip_window, c ? "SOURCE TABS 2" : "SOURCE TABS 1", x, 61, 47, 1);
  gui_window_add(&k.strip_window, 0, 0, &k.tabs, GUI_W_TABS);
  // w_lock and w_keys are single objects, so they go into one strip. That also keeps a key press
  // from being handled once per column.
  if (c == 0) {
    gui_window_add(&k.strip_window, 37, 0, &w_lock, GUI_W_TOGGLE);
    gui_window_add(&k.strip_window, 0, 0, &w_keys, GUI_W_KEYS);
  }
  gui_window_enlist(&k.strip_window);
  gui_window_create_widgets(&k.strip_window);
  gui_srcpanel_show();
}

void gui_srcpanels_build() {
  for (source_panel_column& k : gui_srcpanel_columns) {
    k.row = 0;
    k.last_hosted = 0;
    k.label[0] = 0;
    k.copy_source = k.copy_target = k.plus_sm = k.plus_p = 0;
  }
  gui_srcpanel_lock = 0;
  eng_row_ops[1] = {};
  gui_art_load("wsrcsel.tga", &gui_srcpanel_tab_picture);
  // The lists come before the columns, which need the counts. Column 1 is built last and stays the
  // current one.
  build_lists();
  gui_srcpanel_build(0);
  gui_srcpanel_build(1);
}

void gui_srcpanels_redraw() {
  for (int32_t c = 0; c < 2; ++c) {
    source_panel_column& k = gui_srcpanel_columns[c];
    if (!k.strip_window.widgets) continue;
    // This equals neither a registry index nor the -1 of an empty row, so it can't pass for a
    // panel already hosted. It is set before the draw below for that reason.
    k.last_hosted = -30584;
    gui_window_draw(&k.strip_window);
    gui_srcpanel_column = c;
    gui_srcpanel_show();
  }
}

void gui_srcpanels_release() {
  for (source_panel_column& k : gui_srcpanel_columns) {
    for (gui_window& w : k.windows) {
      gui_window_release(&w);
      w.open = 0;
    }
    for (gui_window* w : {&k.none_window, &k.nogui_window, &k.strip_window}) {
      gui_window_release(w);
      w->open = 0;
    }
    // Dropped before gui_release_source_panels, so the slot doesn't keep pointing at a panel that
    // has been released.
    k.child.child = nullptr;
  }
  gui_release_source_panels();
  img_free(&gui_srcpanel_tab_picture);
  gui_srcpanel_tab_picture = image{};
  gui_srcpanel_lock = 0;
  gui_srcpanel_column = 0;
}

// Draws the one window that belongs to the current column's row and closes the other four.
void gui_srcpanel_show() {
  const int32_t c = gui_srcpanel_column & 1;
  source_panel_column& k = gui_srcpanel_columns[c];
  const int32_t r = k.row;
  if (r >= 0 && r <= 5) gui_set_bg_colour(7, colour_of(r).background);
  for (int32_t i = 0; i < 4; ++i) {
    if (i == r) gui_window_draw(&k.windows[i]);
    else gui_window_close(&k.windows[i]);
  }
  // Window 4 can't use the loop's test, because its row is 4 in column 0 but 5 in column 1.
  if (r == (c ? 5 : 4)) gui_window_draw(&k.windows[4]);
  else gui_window_close(&k.windows[4]);
}

// Takes a tab number, or a tab number plus 5 from a caller that wants the tab moved too and the
// stage hook left alone. With the lock on, 2 shows row 2 and calls the hook with 6, while 7 shows
// row 2, marks tab 2 and calls no hook.
void gui_srcpanel_select0(int32_t n) {
  bool from_stage = false;
  if (n >= 5) {
    log_msg("dont get it");
    n -= 5;
    set_tab(0, n);
    from_stage = true;
  }
  show_row(0, n);
  if (gui_srcpanel_lock && !from_stage && n >= 0 && n < 4 && gui_srcpanel_stage_hook)
    gui_srcpanel_stage_hook(n + 4);
}

// Works like gui_srcpanel_select0 but ignores the lock: only column 0 drives the stage.
void gui_srcpanel_select1(int32_t n) {
  if (n >= 5) {
    log_msg("dont get it");
    n -= 5;
    set_tab(1, n);
  }
  show_row(1, n);
}

// With Alt held, codes 0x3B..0x3E pick tabs 0..3; the tool tab has no key. Ctrl sends the choice
// to column 1, but only while gui_presets_shown is set; otherwise column 0 takes it. A tab already
// selected is left alone, without a redraw.
void gui_srcpanel_keys() {
  if (gui_input.kind != 1 || !gui_input.alt) return;
  const uint8_t code = gui_input.key_code;
  if (code < 0x3B || code > 0x3E) return;
  const int32_t n = code - 0x3B;
  if (gui_input.ctrl && gui_presets_shown) {
    if (n == gui_srcpanel_columns[1].tabs.selected) return;
    show_row(1, n);
    set_tab(1, n);
    return;
  }
  if (n == gui_srcpanel_columns[0].tabs.selected) return;
  show_row(0, n);
  if (gui_srcpanel_lock && gui_srcpanel_stage_hook) gui_srcpanel_stage_hook(n + 4);
  set_tab(0, n);
}

// The number in the name doesn't pick the column. All four getters look at the row of
// gui_srcpanel_column.
int32_t gui_srcpanel_list_get0() { return list_get(source_items, source_count); }
int32_t gui_srcpanel_list_get1() { return list_get(source_items, source_count); }
int32_t gui_srcpanel_tools_get0() { return list_get(tool_items, tool_count); }
int32_t gui_srcpanel_tools_get1() { return list_get(tool_items, tool_count); }

void gui_srcpanel_list_set(int32_t k) {
  if (k < 0 || k >= source_count) return;
  const int32_t r = col().row;
  if (r < 0 || r > 5) return;
  const int32_t entry = gui_source_list[k];
  char value[64];
  // The name can't be null here, as build_lists skips entries without one.
  std::snprintf(value, sizeof value, "%s,%s", source_rows[r].word, source_registry[entry].name);
  rec_insert(eng_time_ms, "source", value, 1);
  src_row_load(r, entry);
}

// Loads like gui_srcpanel_list_set, but makes no rec_insert entry.
void gui_srcpanel_tools_set(int32_t k) {
  if (k < 0 || k >= tool_count) return;
  const int32_t r = col().row;
  if (r < 0 || r > 5) return;
  src_row_load(r, gui_tool_list[k]);
}

// Each text is 11 cells wide, filled or empty, so one covers the other completely and both stop
// before the buttons at cell 12.
const char* gui_srcpanel_heading(uintptr_t, uint8_t*) {
  static const char* const full[6] = {"~152~source 1~165~~165~", "~152~source 2~165~~165~",
                                      "~152~source 3~165~~165~", "~152~source 4~165~~165~",
                                      "~152~tool~165~~165~~165~~165~~165~~165~",
                                      "~152~tool~165~~165~~165~~165~~165~~165~"};
  static const char* const empty[6] = {"~152~source 1  ", "~152~source 2  ", "~152~source 3  ",
                                       "~152~source 4  ", "~152~tool      ", "~152~tool      "};
  const int32_t r = col().row;
  if (r < 0 || r > 5) return "???";
  return source_rows[r].source >= 0 ? full[r] : empty[r];
}

void gui_srcpanel_none_init(int32_t b) {
  const int32_t r = col().row;
  if (r < 0 || r > 5) return;
  if (b == 0) {
    src_row_close(r);
    source_rows[r].source = -1;
  } else if (b == 1) {
    // Init keeps the occupant: its index is saved across the close, put back, and the row is then
    // reset. An empty row has nothing to reset.
    const int32_t keep = source_rows[r].source;
    src_row_close(r);
    source_rows[r].source = keep;
    if (keep >= 0) src_row_reset(r);
  }
}

// The column is fixed here, so these two don't depend on gui_srcpanel_column.
void gui_srcpanel_rowop0(int32_t b) { queue(0, b); }
void gui_srcpanel_rowop1(int32_t b) { queue(1, b); }

void gui_srcpanel_draw_back(int32_t x, int32_t y, gui_w_custom*) {
  static const uint8_t black[3] = {0, 0, 0};
  for (int32_t i = 0; i <= 263; ++i) gui_line(x, y + i, x + 376, y + i, black);
  const uint8_t* c = colour_of(col().row).line;
  gui_rect(x, y, 376, 264, c);
  gui_line_dotted(x, y + 43, x + 375, y + 43, 2, c);
  // The dividers are 72 pixels apart, which is the nine-cell step of the list items at 8 pixels a
  // cell.
  for (int32_t dx : {80, 152, 224, 296}) gui_line_dotted(x + dx, y, x + dx, y + 43, 4, c);
  gui_line_dotted(x + 204, y + 43, x + 204, y + 75, 4, c);
  gui_line_dotted(x, y + 75, x + 375, y + 75, 2, c);
  // The cells of this pass were painted before the widgets: the column's text goes over again.
  gui_cells_repaint_under(x, y, 377, 264);
}

// Leaves out a margin of one cell on each side of the 47 x 33 window.
void gui_srcpanel_clear_back(int32_t c, int32_t r, gui_w_custom*) { gui_cells_clear(c + 1, r + 1, 45, 31); }

// Four bands, each 4 pixels thick, just inside the frame line that gui_srcpanel_draw_back draws.
void gui_srcpanel_draw_border(int32_t x, int32_t y, gui_w_custom*) {
  const int32_t p = colour_of(col().row).pattern;
  gui_fill_pattern(x + 1, y + 1, 374, 4, p);
  gui_fill_pattern(x + 1, y + 259, 374, 4, p);
  gui_fill_pattern(x + 1, y + 1, 4, 262, p);
  gui_fill_pattern(x + 371, y + 1, 4, 262, p);
}

// Clears the open flags and releases nothing, so gui_srcpanels_redraw still finds the strips'
// widgets and can show the columns again.
void gui_srcpanels_close() {
  for (source_panel_column& k : gui_srcpanel_columns) {
    for (gui_window& w : k.windows) w.open = 0;
    k.strip_window.open = 0;
  }
}
