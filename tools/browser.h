// The picture browser tool: walks the machine's folders in a text list, shows one picture in
// the tool row's frame (panned when larger than the frame) and hands it to the shared
// picture pool.
#pragma once
#include <cstdint>

#include "gfx/image.h"

struct source_ctx;
struct gui_w_custom;

constexpr int32_t browser_path_max = 2048;  // with the terminating zero
constexpr int32_t browser_shown = 38;       // two columns of 19
constexpr uint8_t BROWSER_FOLDER = 1;
constexpr uint8_t BROWSER_DRIVE = 2;
constexpr uint8_t BROWSER_PARENT = 4;
constexpr uint8_t BROWSER_TAGGED = 0x10;
constexpr uint8_t BROWSER_CURSOR = 0x20;

struct browser_params {
  char folder[browser_path_max];   // always ends in '/'
  char picture_path[browser_path_max];
  uint8_t loaded;
  image picture;  // 32-bit B, G, R, A; alpha mode 2 for a picture with its own alpha
  int32_t pan_x, pan_y;
};

struct browser_entry {
  char* name;
  int32_t length;
  uint8_t flags;
};
struct browser_list_t {
  browser_entry* entries;
  int32_t capacity;  // entries allocated
  int32_t count;
  int32_t top;
  uint8_t refresh;
  uint8_t present;  // 0: absent, built again at the panel's next update
};
extern browser_list_t browser_list;
extern browser_params browser_live;

int browser_proc(int32_t msg, source_ctx* ctx);
void browser_default_path(browser_params* p);
void browser_list_build(const char* folder);
void browser_list_free();
int32_t browser_selected_index();
void browser_move_cursor(int32_t delta);
void browser_toggle_tag();
void browser_open_selected(browser_params* p);
// Message 3 on one input record.
void browser_input(browser_params* p, int32_t kind, uint8_t key, uint8_t ctrl, uint8_t enter,
                   int32_t x, int32_t y, uint8_t left);
// Message 4 into a screen_width x screen_height frame.
void browser_render(const browser_params* p, uint32_t* frame);
// Button 5: the held picture into the image cache (group "browser") and to every source.
// A full pool refuses it: the browser keeps it (logged). 1 added.
int browser_add_to_pool(browser_params* p);
// The text a list line shows for a name: short names whole, long ones by their ends.
void browser_shown_name(const char* name, uint8_t flags, char* out, int32_t out_size);

// Panel callbacks.
void browser_update_hook(int32_t msg);
void browser_draw_list(int32_t col, int32_t row, gui_w_custom* self);
// The pointer is read from gui_input, relative to the list widget as the pass gives it.
void browser_list_click(int32_t ox, int32_t oy, gui_w_custom* self);
void browser_button(int32_t index);
void browser_build_panels(source_ctx* ctx);
