// Descriptors of the widgets that pick, type and place values: radio groups, option selectors,
// modulation-source switches, the entry and time fields, the time ruler, text buttons, tab
// strips, picture buttons, icon grids, handles and the menu bar. Included by gui_widgets.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_int_fn.h"

// ---- selectors -------------------------------------------------------------------------------

struct gui_radio_item {
  int32_t col, row;  // cell relative to the widget
  const char* label;
  const char* help;
};
struct gui_w_radio {
  uint8_t mode;  // 0: the selected item carries a check glyph
  int32_t n;
  int32_t shown;
  gui_int_getter get;
  gui_int_setter set;
  uint8_t selected_colour, normal_colour;
  const gui_radio_item* items;  // n items
};

struct gui_option {
  const char* label;
  const char* help;
};
struct gui_w_choice {
  int32_t n;
  uint8_t* value;
  int32_t shown;
  const gui_option* options;  // n options
};
struct gui_w_choicefn {
  int32_t n;
  gui_int_getter get;
  gui_int_setter set;
  int32_t shown;
  const gui_option* options;
};
struct gui_w_choicelbl {
  int32_t n;
  uint8_t* value;  // null: getter and setter
  int32_t shown;
  const char* (*label)(int32_t);
  gui_int_getter get;
  gui_int_setter set;
};
constexpr int32_t gui_choiceref_max = 32;
struct gui_w_choiceref {
  int32_t n;  // at most gui_choiceref_max
  uint8_t* value;
  int32_t shown;
  const char* const* options[gui_choiceref_max];  // records whose first field is the label
};

// Modulation sources a post-effect parameter can follow, in the order a switch cycles them.
constexpr int32_t gui_modsrc_count = 12;
extern const int32_t gui_modsrc_codes[gui_modsrc_count];
extern const char* const gui_modsrc_labels[gui_modsrc_count];
// Every single-generator parameter may follow any of the six generators ("posteffects_gens_all":
// the post-effects' start-up sets it).
extern uint8_t gui_modsrc_all;
// Position of a code in gui_modsrc_codes, -1 when it is none of them.
int32_t gui_modsrc_find(int32_t code);

struct gui_w_genswitch {
  int32_t code_a, code_b;  // the parameter's own source (shown while off) and its second one
  uint8_t* value;          // 0 off, else a code of gui_modsrc_codes
  const char* help;
  int32_t source;  // position in gui_modsrc_codes
  int32_t on;
  int32_t shown_value, shown_source;
};
struct gui_w_genswitch2 {
  const char* label0;
  const char* label1;
  int32_t code0, code1;
  uint8_t* value;
  const char* help;
  int32_t choice;  // 0, 1 the codes; 2, 3 the touch-pad axes
  int32_t on;
  int32_t shown_value, shown_choice;
};

// ---- entry and time fields --------------------------------------------------------------------

struct gui_w_entry {
  const char* label;
  char* text;  // room for max_len + 1
  int32_t view_w;
  int32_t max_len;
  uint8_t flags;  // bit 0: the second colour pair
  void (*done)();
  const char* help;
  char* backup;  // the text as the edit found it; allocated on the first draw
  uint8_t redraw;
  uint8_t label_w;
};
// Set when an edit ends (Enter or Esc); the next entry update takes it.
extern uint8_t gui_end_edit;

struct gui_w_time {
  int32_t* value;  // milliseconds
  const char* suffix;
  int32_t minimum, maximum;  // -1: none
  uint8_t short_form;        // seconds.milliseconds only
  void (*changed)();
  const char* help;
  int32_t shown;
  int32_t hours, minutes, seconds, millis;
};

// ---- time ruler -------------------------------------------------------------------------------

struct gui_ruler_cue {
  int32_t id;  // the owner's identifier
  int32_t time;
  image* picture;  // null: neither drawn nor hit
};
struct gui_ruler_desc {
  int32_t width, height;  // cells
  int32_t* duration;      // ms
  int32_t* scale;         // zoom
  int32_t* position;      // 0..2048 along the axis
  int32_t (*count)();
  void (*get)(int32_t index, gui_ruler_cue* out);
  void (*move)(int32_t id, int32_t time);
  void (*after_draw)(gui_ruler_cue* cue, int32_t x, int32_t y);
  void (*click)(gui_ruler_cue* cue);
  const char* help;
  int32_t countdown;
  int32_t last_scale, last_position;
  int32_t hovered_id, hovered_x, hovered_time;
  int32_t grab_x;
  image label;  // 8-bit 55 x 8, one time label at a time
};
using gui_w_ruler = gui_ruler_desc;

// Pixels a minute (at least 1), time across the ruler and time at its left edge.
int32_t gui_ruler_ppm(const gui_ruler_desc* d);
int32_t gui_ruler_span_ms(const gui_ruler_desc* d);
int32_t gui_ruler_start_ms(const gui_ruler_desc* d);
// x in ruler pixels of a time inside the view [start, start + span).
int32_t gui_ruler_x(const gui_ruler_desc* d, int32_t time);
void gui_ruler_draw(int32_t x, int32_t y, gui_ruler_desc* d);
void gui_ruler_hover(gui_ruler_desc* d);

// ---- buttons, tabs, picture buttons, icon grids, handles --------------------------------------

struct gui_button_item {
  int32_t col, row;
  const char* label;
  const char* help;
};
struct gui_w_buttons {
  int32_t n;
  void (*click)(int32_t index);
  const gui_button_item* items;
};

constexpr int32_t gui_zones_max = 32;
struct gui_tab_zone {
  int32_t x0, y0, x1, y1;  // inclusive; source in the picture and place after the offset
  const char* help;
};
struct gui_w_tabs {
  int32_t n;
  int32_t x_off, y_off;
  image* picture;
  int32_t look_offset;  // rows down to the unselected look
  int32_t selected;
  void (*click)(int32_t index);
  int32_t countdown;
  gui_tab_zone zones[gui_zones_max];  // the first n count (and go into private copies)
};

struct gui_picbutton {
  int32_t sx, sy, w, h;
  int32_t px, py;  // px -1: at the source position
  const char* help;
  int32_t shown_look;
  int32_t countdown;
};
struct gui_w_picbuttons {
  int32_t n;
  int32_t x_off, y_off;
  image* picture;
  int32_t look_h;
  int32_t hovered;
  int32_t* state;  // index of the button that is on, or null
  int32_t (*get)(int32_t index);
  void (*set)(int32_t index);
  gui_picbutton buttons[gui_zones_max];
};

struct gui_w_icongrid {
  int32_t cols, rows;
  int32_t x_off, y_off;
  int32_t (*exists)(int32_t index);
  int32_t cell_w, cell_h;
  void (*draw)(int32_t index, int32_t exists, int32_t x, int32_t y, int32_t hovered);
  void (*click)(int32_t index, int32_t hit, int32_t button);  // button 0 left, 1 right
  int32_t (*hit)(int32_t index, int32_t x, int32_t y);
  const char* help;
  int32_t hovered, previous, countdown;  // hovered -11: every cell is repainted
};

struct gui_w_handle {
  int32_t n;  // strip length in pixels
  int32_t (*get)(int32_t n);  // -1: not shown
  void (*set)(int32_t position, int32_t n);
  void (*draw)(int32_t x, int32_t y);
  int32_t (*hit)(int32_t position, int32_t unused);
  int32_t (*jump)();
  const char* help;
  int32_t position;
  int32_t dragging;
  int32_t grab_x;
};

// ---- menu bar ---------------------------------------------------------------------------------

struct gui_menubar_item {
  const char* label;  // '-' first: a separator
  const char* sub;    // name of the sub-menu it opens; null or empty opens none
};
struct gui_menubar_menu {
  const char* title;
  const char* name;  // null for a top-level menu
  int32_t selected;  // -1 none
  const gui_menubar_item* items;  // ends with a null label
};
struct gui_w_menu {
  gui_menubar_menu* open;
  gui_menubar_menu* shown;
  uint8_t redraw;
  uint8_t vertical;
  gui_menubar_menu* const* menus;  // top-level menus first, then sub-menus; null-terminated
};
using gui_menubar = gui_w_menu;
// Nesting of sub-menus followed at most (a menu naming an ancestor would never end).
constexpr int32_t gui_menu_depth_max = 16;

void gui_menu_draw(gui_w_menu* d, int32_t mode);  // 0 draw, 1 erase, 2 hide
void gui_menu_input(gui_w_menu* d);

// ---- handlers (one file each under gui/widgets/) ----------------------------------------------

void gui_radio_msg(int32_t msg, void* d);
void gui_choice_msg(int32_t msg, void* d);
void gui_choicefn_msg(int32_t msg, void* d);
void gui_choicelbl_msg(int32_t msg, void* d);
void gui_choiceref_msg(int32_t msg, void* d);
void gui_genswitch_msg(int32_t msg, void* d);
void gui_genswitch2_msg(int32_t msg, void* d);
void gui_entry_msg(int32_t msg, void* d);
void gui_time_msg(int32_t msg, void* d);
void gui_ruler_msg(int32_t msg, void* d);
void gui_buttons_msg(int32_t msg, void* d);
void gui_tabs_msg(int32_t msg, void* d);
void gui_picbuttons_msg(int32_t msg, void* d);
void gui_icongrid_msg(int32_t msg, void* d);
void gui_handle_msg(int32_t msg, void* d);
void gui_none_msg(int32_t msg, void* d);

// The shared option-selector step: v the current index, label(v) its text, wheel_w the width of
// the wheel zone in cells (-1: that of the shown label); store writes a new index.
struct gui_choice_ops {
  int32_t n;
  int32_t* shown;
  int32_t v;
  const char* (*label)(const void* d, int32_t i);
  int32_t wheel_w;
  void (*store)(void* d, int32_t v);
};
void gui_choice_run(int32_t msg, void* d, const gui_choice_ops& ops);
