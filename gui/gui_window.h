// Windows of widgets, the window list, the pending input event, the capture, and the passes
// that draw, update and deliver input to them.
#pragma once
#include <cstdint>

enum gui_msg : int32_t {
  GUI_MSG_DRAW = 0,
  GUI_MSG_UPDATE = 1,
  GUI_MSG_INPUT = 2,
  GUI_MSG_HIDE = 3,
  GUI_MSG_CREATE = 4,
  GUI_MSG_DESTROY = 5,
};

struct gui_widget {
  int32_t type;
  int32_t col, row;
  uint8_t visible;
  void* descriptor;
  void* private_copy;
  int32_t private_size;
  gui_widget* next;
};

using gui_callback = void (*)();

struct gui_window {
  char* title;
  int32_t x, y, w, h;
  int32_t open;
  int32_t is_private;
  gui_callback before;
  gui_callback after;
  gui_widget* widgets;
};

struct gui_layout_row {
  int32_t type, col, row;
  void* descriptor;
};

struct gui_window_node {
  gui_window* window;
  gui_window_node* next;
};
extern gui_window_node* gui_window_list;

struct gui_input_t {
  int32_t kind;  // 0 pointer, 1 key, 3 app command, 4 typed character, 5 MIDI controller
  int32_t x, y;
  int32_t left_held, right_held;
  int32_t left_pressed, right_pressed;
  int32_t wheel;
  int32_t third_held;
  uint8_t key_char;
  uint8_t key_code;
  uint16_t app_command;
  uint8_t character;  // 8 Backspace, 13 Enter, 27 Esc, 32..127
  uint8_t ctrl, alt, shift;
  uint8_t controller, value;
};
extern gui_input_t gui_input;
#define gui_input_kind gui_input.kind

// The widget that holds the input capture, as a record of its own.
struct gui_widget_rec {
  int32_t type;
  int32_t x, y;  // pixels: 8 x its absolute cell
  uint8_t visible;
  void* descriptor;
};
struct gui_capture_t {
  uint8_t held;
  uint8_t recorded;
  gui_widget_rec widget;
  gui_window* window;
};
extern gui_capture_t gui_capture;
extern uint8_t gui_key_grab;
extern int32_t gui_pfx_stage;
// Around each input dispatch: the console brings the shown post-effect stage's block into the
// live block before the widgets see the event, and stores it back after.
struct gui_dispatch_hooks_t {
  void (*begin)();
  void (*end)();
};
extern gui_dispatch_hooks_t gui_dispatch_hooks;

int gui_window_create(gui_window* w, const char* title, int32_t x, int32_t y, int32_t cw, int32_t ch);
gui_widget* gui_window_add(gui_window* w, int32_t col, int32_t row, void* descriptor, int32_t type);
// Adds every row of a layout table up to its end row (type -1).
void gui_window_add_layout(gui_window* w, const gui_layout_row* rows);
gui_window* gui_window_enlist(gui_window* w);
void gui_window_set_callbacks(gui_window* w, gui_callback before, gui_callback after);
void gui_window_private(gui_window* w);
void gui_window_private_save(gui_window* w);
void gui_window_private_load(gui_window* w);
void gui_window_create_widgets(gui_window* w);
void gui_window_destroy_widgets(gui_window* w);
void gui_window_draw(gui_window* w);
void gui_window_update(gui_window* w);
void gui_window_close(gui_window* w);
void gui_update_all();
void gui_dispatch_input();
void gui_window_input(gui_window* w);
void gui_widget_hide(gui_window* w, void* descriptor);
void gui_widget_show(gui_window* w, void* descriptor);
// Draws every open enlisted window (the full redraw).
void gui_window_list_draw_all();
// Forgets the window list, the capture and the pending input (the GUI bring-up; tests).
void gui_windows_reset();
// Frees a window's widget nodes, their private copies and its title (a window built again).
void gui_window_release(gui_window* w);
