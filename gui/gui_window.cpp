/*
 * Keeps each window as a list of widgets and runs the draw, update and input passes over them. A
 * pass sets gui_origin, and for input the pointer relative to the widget, then sends the message
 * through gui_widget_dispatch; saved_state puts the globals back afterwards. Passes over the
 * enlisted windows skip closed ones and wrap the widgets in the window's callbacks and the loading
 * and storing of its private descriptor state. Input takes one of three roads: key widgets, the
 * widget holding the capture, or the windows under the pointer. A window is created first, then
 * filled with widgets, and only then made private.
 */
#include "gui/gui_window.h"

#include <cstring>

#include "core/mem.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

// List order is the order of the passes: earlier windows are drawn first and are also offered the
// pointer first.
gui_window_node* gui_window_list = nullptr;
gui_input_t gui_input = {};
gui_capture_t gui_capture = {};
uint8_t gui_key_grab = 0;
int32_t gui_pfx_stage = 0;
gui_dispatch_hooks_t gui_dispatch_hooks = {};

namespace {
// The globals a pass changes, put back when it ends so nested passes see their own.
struct saved_state {
  // The initialisers read the globals when the object is made, so declaring a saved_state is the
  // save. It has to come before the first change.
  gui_cell_pos origin = gui_origin;
  gui_cell_size area = gui_area;
  int32_t x = gui_input.x, y = gui_input.y;
  // There is no destructor doing this, so each way out of a pass has to call it.
  void restore() const {
    gui_origin = origin;
    gui_area = area;
    gui_input.x = x;
    gui_input.y = y;
  }
};

// Loads the window's own state over the descriptors, so windows sharing a descriptor can each keep
// their own values. Widgets without a copy are left as they are.
void copies_in(gui_window* w) {
  if (!w->is_private) return;
  for (gui_widget* g = w->widgets; g; g = g->next)
    if (g->private_copy && g->descriptor && g->private_size > 0)
      std::memcpy(g->descriptor, g->private_copy, size_t(g->private_size));
}

// Stores what the handlers changed. The size is the one measured by gui_window_private, so a
// descriptor whose zone count changes later is still copied at its old length.
void copies_out(gui_window* w) {
  if (!w->is_private) return;
  for (gui_widget* g = w->widgets; g; g = g->next)
    if (g->private_copy && g->descriptor && g->private_size > 0)
      std::memcpy(g->private_copy, g->descriptor, size_t(g->private_size));
}

void call(gui_callback cb) {
  if (cb) cb();
}

// The origin is in cells and the record in pixels: a window at column 10 with a widget at column 2
// gives origin 12 and record x 96. The pointer is not touched, so input passes build their records
// themselves.
void send(gui_window* w, gui_widget* g, int32_t msg) {
  gui_area = {w->w, w->h};
  gui_origin = {w->x + g->col, w->y + g->row};
  gui_widget_rec rec{g->type, 8 * gui_origin.col, 8 * gui_origin.row, g->visible, g->descriptor};
  gui_widget_dispatch(msg, &rec);
}

bool enlisted(const gui_window* w) {
  for (gui_window_node* n = gui_window_list; n; n = n->next)
    if (n->window == w) return true;
  return false;
}

// The first record wins. When gui_window_input runs nested inside another dispatch, the inner
// widget is recorded before the outer loop gets here, so the capture stays with the inner one.
void record_capture(const gui_widget_rec& rec, gui_window* w) {
  if (gui_capture.recorded) return;
  gui_capture.widget = rec;
  gui_capture.window = w;
  gui_capture.recorded = 1;
}
}  // namespace

// The title is copied, so the caller keeps its own string. The old title is freed here, so
// w->title must be null or come from an earlier call.
int gui_window_create(gui_window* w, const char* title, int32_t x, int32_t y, int32_t cw, int32_t ch) {
  const size_t n = title ? std::strlen(title) : 0;
  char* copy = nullptr;
  if (mem_alloc(&copy, int64_t(n) + 1, 1) && n) std::memcpy(copy, title, n);
  // The freed size is worked out from the string, so a title must not change its length while the
  // window owns it.
  if (w->title) mem_free(w->title, int64_t(std::strlen(w->title)) + 1);
  w->title = copy;
  w->x = x;
  w->y = y;
  w->w = cw;
  w->h = ch;
  // The window stays out of the passes over the list until gui_window_draw opens it.
  w->open = 0;
  w->widgets = nullptr;
  return 0;
}

// Stores the descriptor pointer itself, so the descriptor must outlive the widget. Returns null
// when no memory is left.
gui_widget* gui_window_add(gui_window* w, int32_t col, int32_t row, void* descriptor, int32_t type) {
  gui_widget* g = nullptr;
  if (!mem_alloc(&g, sizeof(gui_widget), 1)) return nullptr;
  g->type = type;
  g->col = col;
  g->row = row;
  g->visible = 1;
  g->descriptor = descriptor;
  // Appending at the tail keeps the order of adding, which is both the draw order and the order in
  // which widgets are offered input.
  gui_widget** tail = &w->widgets;
  while (*tail) tail = &(*tail)->next;
  *tail = g;
  return g;
}

// A row with type -1 ends the table; a null table adds nothing.
void gui_window_add_layout(gui_window* w, const gui_layout_row* rows) {
  for (; rows && rows->type != -1; ++rows) gui_window_add(w, rows->col, rows->row, rows->descriptor, rows->type);
}

// There is no test for duplicates: a window enlisted twice is run twice in each pass.
gui_window* gui_window_enlist(gui_window* w) {
  gui_window_node* n = nullptr;
  if (!mem_alloc(&n, sizeof(gui_window_node), 1)) return w;
  n->window = w;
  gui_window_node** tail = &gui_window_list;
  while (*tail) tail = &(*tail)->next;
  *tail = n;
  return w;
}

void gui_window_set_callbacks(gui_window* w, gui_callback before, gui_callback after) {
  w->before = before;
  w->after = after;
}

// Covers the widgets in the list at this moment, so it belongs after they have been added. The
// first copy is taken from the descriptors as they stand now.
void gui_window_private(gui_window* w) {
  w->is_private = 1;
  for (gui_widget* g = w->widgets; g; g = g->next) {
    // The position can be zero, as the size depends on type and descriptor alone.
    gui_widget_rec rec{g->type, 0, 0, g->visible, g->descriptor};
    g->private_size = gui_widget_state_size(&rec);
    g->private_copy = nullptr;
    if (g->private_size > 0 && mem_alloc(&g->private_copy, g->private_size, 1) && g->descriptor)
      std::memcpy(g->private_copy, g->descriptor, size_t(g->private_size));
  }
}

// copies_out does nothing for a window that is not private, so the flag is raised for the call and
// then put back.
void gui_window_private_save(gui_window* w) {
  const int32_t p = w->is_private;
  w->is_private = 1;
  copies_out(w);
  w->is_private = p;
}

void gui_window_private_load(gui_window* w) {
  const int32_t p = w->is_private;
  w->is_private = 1;
  copies_in(w);
  w->is_private = p;
}

// Hidden widgets get the message too, and no origin is set, so create handlers cannot rely on a
// screen position.
void gui_window_create_widgets(gui_window* w) {
  for (gui_widget* g = w->widgets; g; g = g->next) {
    gui_widget_rec rec{g->type, 0, 0, g->visible, g->descriptor};
    gui_widget_dispatch(GUI_MSG_CREATE, &rec);
  }
}

void gui_window_destroy_widgets(gui_window* w) {
  for (gui_widget* g = w->widgets; g; g = g->next) {
    gui_widget_rec rec{g->type, 0, 0, g->visible, g->descriptor};
    gui_widget_dispatch(GUI_MSG_DESTROY, &rec);
  }
}

// Opens the window as well as drawing it. Callbacks and private copies are left to the caller;
// gui_window_list_draw_all adds them around this call.
void gui_window_draw(gui_window* w) {
  const saved_state s;
  w->open = 1;
  for (gui_widget* g = w->widgets; g; g = g->next)
    if (g->visible) send(w, g, GUI_MSG_DRAW);
  s.restore();
}

// Updates one window whether or not it is open or enlisted, without its callbacks or private
// copies.
void gui_window_update(gui_window* w) {
  const saved_state s;
  for (gui_widget* g = w->widgets; g; g = g->next)
    if (g->visible) send(w, g, GUI_MSG_UPDATE);
  s.restore();
}

void gui_window_close(gui_window* w) {
  w->open = 0;
  // Windows starting further right or below row 0 leave their cells as they are.
  if (w->x <= 20 && w->y == 0) gui_cells_clear(w->x, 0, w->w, w->h);
}

// One save serves all windows, since send sets the origin and area afresh for each widget.
void gui_update_all() {
  const saved_state s;
  for (gui_window_node* n = gui_window_list; n; n = n->next) {
    gui_window* w = n->window;
    if (!w->open) continue;
    call(w->before);
    copies_in(w);
    for (gui_widget* g = w->widgets; g; g = g->next)
      if (g->visible) send(w, g, GUI_MSG_UPDATE);
    copies_out(w);
    call(w->after);
  }
  s.restore();
}

void gui_window_list_draw_all() {
  for (gui_window_node* n = gui_window_list; n; n = n->next) {
    gui_window* w = n->window;
    if (!w->open) continue;
    call(w->before);
    copies_in(w);
    gui_window_draw(w);
    copies_out(w);
    call(w->after);
  }
}

// Handlers read a pointer relative to their widget from gui_input, so the screen position is kept
// in px and py and each widget's value is worked out from those, not from the previous widget's.
void gui_dispatch_input() {
  const saved_state s;
  const int32_t px = s.x, py = s.y;
  if (gui_dispatch_hooks.begin) gui_dispatch_hooks.begin();
  // While gui_key_grab is set, these kinds skip the key road and go by capture or pointer like
  // other input.
  if ((gui_input.kind == 1 || gui_input.kind == 3) && !gui_key_grab) {
    // Key road: only the key widgets, without origin or pointer.
    for (gui_window_node* n = gui_window_list; n; n = n->next) {
      gui_window* w = n->window;
      if (!w->open) continue;
      call(w->before);
      copies_in(w);
      for (gui_widget* g = w->widgets; g; g = g->next) {
        if (!g->visible || g->type != GUI_W_KEYS) continue;
        gui_widget_rec rec{g->type, 0, 0, g->visible, g->descriptor};
        gui_widget_dispatch(GUI_MSG_INPUT, &rec);
      }
      copies_out(w);
      call(w->after);
    }
  } else if (gui_capture.held) {
    // Taken before the dispatch, so the same window gets its closing steps even if the handler
    // changes gui_capture.
    gui_window* w = gui_capture.window;
    if (w) call(w->before);
    // The record holds screen pixels: x 96 gives origin column 12, and a pointer at 100 becomes 4.
    // There is no hit test, so a drag goes on outside the window and the relative position may be
    // negative.
    gui_origin = {gui_capture.widget.x / 8, gui_capture.widget.y / 8};
    gui_input.x = px - gui_capture.widget.x;
    gui_input.y = py - gui_capture.widget.y;
    if (w) copies_in(w);
    gui_widget_rec rec = gui_capture.widget;
    gui_widget_dispatch(GUI_MSG_INPUT, &rec);
    if (w) {
      copies_out(w);
      call(w->after);
    }
  } else {
    // Nothing is held now, so the next widget to take the capture can be recorded.
    gui_capture.recorded = 0;
    bool stop = false;
    for (gui_window_node* n = gui_window_list; n && !stop; n = n->next) {
      gui_window* w = n->window;
      if (!w->open) continue;
      // The right and bottom edges are exclusive: a window at column 10, 5 cells wide, takes
      // pixels 80 to 119.
      if (px < 8 * w->x || px >= 8 * (w->x + w->w) || py < 8 * w->y || py >= 8 * (w->y + w->h)) continue;
      call(w->before);
      copies_in(w);
      for (gui_widget* g = w->widgets; g; g = g->next) {
        if (!g->visible) continue;
        gui_area = {w->w, w->h};
        gui_origin = {w->x + g->col, w->y + g->row};
        // Every visible widget of the window gets the message, wherever the pointer is in it, so
        // each handler has to test its own area.
        gui_input.x = px - 8 * gui_origin.col;
        gui_input.y = py - 8 * gui_origin.row;
        gui_widget_rec rec{g->type, 8 * gui_origin.col, 8 * gui_origin.row, g->visible, g->descriptor};
        gui_widget_dispatch(GUI_MSG_INPUT, &rec);
        // A handler took the capture, so later widgets and windows must not see this input.
        if (gui_capture.held) {
          call(w->after);
          copies_out(w);
          record_capture(rec, w);
          stop = true;
          break;
        }
      }
      if (!stop) {
        copies_out(w);
        call(w->after);
      }
    }
  }
  if (gui_dispatch_hooks.end) gui_dispatch_hooks.end();
  s.restore();
}

// Input for a window nested in a widget. Its widgets are placed from the incoming origin and
// pointer, not from w->x and w->y: with origin column 12 and pointer x 50, a widget at column 3
// gets origin 15 and pointer 26.
void gui_window_input(gui_window* w) {
  if (!w->open) return;
  const saved_state s;
  for (gui_widget* g = w->widgets; g; g = g->next) {
    if (!g->visible) continue;
    gui_input.x = s.x - 8 * g->col;
    gui_input.y = s.y - 8 * g->row;
    gui_origin = {s.origin.col + g->col, s.origin.row + g->row};
    gui_widget_rec rec{g->type, 8 * gui_origin.col, 8 * gui_origin.row, g->visible, g->descriptor};
    gui_widget_dispatch(GUI_MSG_INPUT, &rec);
    if (gui_capture.held) {
      record_capture(rec, w);
      break;
    }
  }
  call(w->after);
  s.restore();
}

namespace {
// Works on the first widget with this descriptor, and only in an enlisted window. A widget already
// in the wanted state gets no message.
void hide_show(gui_window* w, void* descriptor, bool show) {
  if (!enlisted(w)) return;
  const saved_state s;
  call(w->before);
  copies_in(w);
  for (gui_widget* g = w->widgets; g; g = g->next) {
    if (g->descriptor != descriptor) continue;
    if ((g->visible != 0) != show) {
      send(w, g, show ? GUI_MSG_DRAW : GUI_MSG_HIDE);
      g->visible = show ? 1 : 0;
      s.restore();
      return;
    }
    break;
  }
  copies_out(w);
  call(w->after);
  s.restore();
}
}  // namespace

void gui_widget_hide(gui_window* w, void* descriptor) { hide_show(w, descriptor, false); }
void gui_widget_show(gui_window* w, void* descriptor) { hide_show(w, descriptor, true); }

// Frees the list nodes alone; the windows and their widgets stay with their owners. Capture, input
// and key grab are cleared so that nothing still points to a window from before.
void gui_windows_reset() {
  while (gui_window_list) {
    gui_window_node* next = gui_window_list->next;
    mem_free(gui_window_list, sizeof(gui_window_node));
    gui_window_list = next;
  }
  gui_capture = {};
  gui_input = {};
  gui_key_grab = 0;
  gui_pfx_stage = 0;
}

// Frees the widgets, their private copies and the title. The window itself and the descriptors
// belong to the caller, and its node in gui_window_list is not removed.
void gui_window_release(gui_window* w) {
  if (!w) return;
  while (w->widgets) {
    // The link has to be read before its widget is freed.
    gui_widget* next = w->widgets->next;
    if (w->widgets->private_copy) mem_free(w->widgets->private_copy, w->widgets->private_size);
    mem_free(w->widgets, sizeof(gui_widget));
    w->widgets = next;
  }
  if (w->title) mem_free(w->title, int64_t(std::strlen(w->title)) + 1);
  w->title = nullptr;
}
