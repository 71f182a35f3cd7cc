// The widget types: their numbers, the descriptor records of the basic types, and the
// dispatcher that hands each message to the type's handler (one row per type in its table).
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_int_fn.h"
#include "gui/gui_window.h"

enum gui_widget_type : int32_t {
  GUI_W_SLIDER = 0, GUI_W_NUMBER, GUI_W_RADIO, GUI_W_BUTTON, GUI_W_CYCLE, GUI_W_LABEL,
  GUI_W_TEXTFN, GUI_W_CUSTOM, GUI_W_TABS, GUI_W_BUTTONS, GUI_W_CHILD, GUI_W_PICTURE,
  GUI_W_HOOK, GUI_W_PALETTE, GUI_W_SCOPE, GUI_W_KNOB, GUI_W_TOGGLE, GUI_W_XYPAD,
  GUI_W_GENSWITCH2, GUI_W_CHOICE, GUI_W_KEYS, GUI_W_ENTRY, GUI_W_ICONGRID, GUI_W_NUMBERFN,
  GUI_W_CHOICEFN, GUI_W_PICBUTTONS, GUI_W_HANDLE, GUI_W_XYPADFN, GUI_W_CHOICELBL, GUI_W_KNOBFN,
  GUI_W_GENSWITCH, GUI_W_SLIDERFN, GUI_W_NONE, GUI_W_NUMBERFMT, GUI_W_CHOICEREF, GUI_W_FLOAT,
  GUI_W_MENU, GUI_W_RULER, GUI_W_TIME, GUI_W_SLIDERPAIR, GUI_W_NUMBERPAIR, GUI_W_CYCLEPAIR,
  GUI_W_TYPE_COUNT
};

struct gui_w_slider {
  uint8_t flags;  // bits 0..1 bar kind (0 vertical, 1 horizontal, 2 drawn, 3 none); bit 7 read-only
  const char* label;
  uint8_t w, h;
  int32_t minimum, maximum;
  int32_t* value;
  int32_t shown;
  const char* help;
  int32_t countdown;
  void (*draw)(gui_w_slider*);
  image picture;
  int32_t anim_target, anim_active, anim_start_ms, anim_start_value, anim_duration;
  int32_t label_len;
};

struct gui_w_sliderfn {
  uint8_t flags;
  const char* label;
  uint8_t w, h;
  int32_t minimum, maximum;
  gui_int_getter get;
  gui_int_setter set;
  int32_t shown;
  const char* help;
  int32_t countdown;
  void (*draw)(gui_w_sliderfn*);
  image picture;
};

struct gui_w_number {
  const char* label;
  int32_t minimum, maximum;
  int32_t* value;
  int32_t shown;
  const char* help;
  int32_t anchor;  // pointer y of the drag, -1 idle
};

struct gui_w_numberfn {
  const char* label;
  int32_t minimum, maximum;
  gui_int_getter get;
  gui_int_setter set;
  int32_t shown;
  const char* help;
};

struct gui_w_numberfmt {
  const char* format;  // one integer conversion; it receives the value twice
  int32_t minimum, maximum;
  int32_t width;  // hit box in cells
  int32_t* value;
  int32_t shown;
  const char* help;
  int32_t anchor;
};

struct gui_w_float {
  const char* label;
  float minimum, maximum, step;
  float* value;
  float shown;
  const char* help;
  int32_t digits;    // computed on draw
  int32_t decimals;  // computed on draw
};

struct gui_w_button {
  const char* label;
  void (*click)();
  const char* help;
};

struct gui_cycle_entry {
  const char* label;
  const char* help;
};
struct gui_w_cycle {
  int32_t n;
  int32_t current;
  gui_int_getter get;
  gui_int_setter set;
  const gui_cycle_entry* entries;  // n entries
};

struct gui_w_cyclepair {
  gui_w_cycle* first;
  gui_w_cycle* second;
  int32_t selector;
};

struct gui_w_label {
  const char* text;
};

struct gui_w_textfn {
  char shown[512];
  const char* (*get)(uintptr_t arg, uint8_t* force);
  uintptr_t arg;
  void (*click)(uintptr_t arg);
  const char* help;
  int32_t shown_len;
};

struct gui_w_custom {
  int32_t pixel_countdown;
  void (*pixel_draw)(int32_t x, int32_t y, gui_w_custom*);
  void (*cell_draw)(int32_t col, int32_t row, gui_w_custom*);
  void (*input)(int32_t x, int32_t y, gui_w_custom*);
  int32_t cell_countdown;
};

struct gui_w_child {
  gui_window* child;
};

struct gui_w_picture {
  image* picture;
  const char* help;
  void (*input)(gui_w_picture*);
  void (*update)(gui_w_picture*);
  int32_t countdown;
};

struct gui_w_hook {
  uint8_t mask;  // bit m = message m, m 0..3
  void (*proc)(int32_t);
};

struct gui_w_toggle {
  uint8_t* value;
  int32_t shown;
  const char* off_label;
  const char* off_help;
  const char* on_label;
  const char* on_help;
};

struct gui_w_keys {
  void (*proc)();
  uint8_t grab;
};

// One row per widget type: its handler and the byte size of its descriptor (the private copy).
struct gui_widget_type_row {
  const char* name;
  void (*handler)(int32_t msg, void* descriptor);
  int32_t (*state_size)(const void* descriptor);
};
extern const gui_widget_type_row gui_widget_types[GUI_W_TYPE_COUNT];

void gui_widget_dispatch(int32_t msg, const gui_widget_rec* widget);
int32_t gui_widget_state_size(const gui_widget_rec* widget);

// Helpers of the widget handlers.
void gui_print(int32_t col, int32_t row, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void gui_print_text(int32_t col, int32_t row, const char* text);
int32_t gui_wheel_step(int32_t notches, int32_t ctrl_factor);  // x ctrl_factor with left Ctrl
int32_t gui_clamp(int32_t v, int32_t lo, int32_t hi);

// A slider bar over *value in lo..hi, w x h cells; nothing shown yet, no glide, no draw hook.
inline gui_w_slider gui_slider_bar(uint8_t flags, const char* label, uint8_t w, uint8_t h, int32_t lo, int32_t hi,
                                   int32_t* value, const char* help) {
  gui_w_slider s{};
  s.flags = flags;
  s.label = label;
  s.w = w;
  s.h = h;
  s.minimum = lo;
  s.maximum = hi;
  s.value = value;
  s.shown = -1;
  s.help = help;
  return s;
}

// Handlers of the basic types (one file each under gui/widgets/).
void gui_w_slider_proc(int32_t msg, void* d);
void gui_w_sliderfn_proc(int32_t msg, void* d);
void gui_w_number_proc(int32_t msg, void* d);
void gui_w_numberfn_proc(int32_t msg, void* d);
void gui_w_numberfmt_proc(int32_t msg, void* d);
void gui_w_float_proc(int32_t msg, void* d);
void gui_w_button_proc(int32_t msg, void* d);
void gui_w_cycle_proc(int32_t msg, void* d);
void gui_w_cyclepair_proc(int32_t msg, void* d);
void gui_w_label_proc(int32_t msg, void* d);
void gui_w_textfn_proc(int32_t msg, void* d);
void gui_w_custom_proc(int32_t msg, void* d);
void gui_w_child_proc(int32_t msg, void* d);
void gui_w_picture_proc(int32_t msg, void* d);
void gui_w_hook_proc(int32_t msg, void* d);
void gui_w_toggle_proc(int32_t msg, void* d);
void gui_w_keys_proc(int32_t msg, void* d);
void gui_w_menu_proc(int32_t msg, void* d);

#include "gui/gui_pickers.h"
