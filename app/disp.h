// Display devices: the primary and secondary display with their roles (output, GUI or off),
// each shown as a window the UI thread owns (full screen, or a desktop window for "win").
#pragma once
#include <atomic>
#include <cstdint>

#include "gui/gui_surface.h"

constexpr int32_t disp_e_fail = static_cast<int32_t>(0x80004005u);

using disp_fill_fn = void (*)(uint8_t* bits, int32_t pitch);
using disp_prepresent_fn = void (*)();

struct disp_device {
  int32_t display;   // desktop display it shows on
  int32_t window;    // UI window id, 0 while released
  uint8_t windowed;  // a desktop window instead of full screen
  int32_t width, height, bpp;
  disp_prepresent_fn prepresent;
  disp_fill_fn fill;
  disp_device* next;
};

struct disp_list {
  disp_device* head;
  int32_t count;
};
extern disp_list disp_devices;

int disp_enumerate(disp_list* list);
int disp_add_device(disp_list* list, int32_t display);
disp_device* disp_device_get(disp_list* list, int index);
void disp_set_mode(disp_list* list, int index, int32_t w, int32_t h, int32_t bpp, int output);
void disp_set_prepresent(disp_list* list, int index, disp_prepresent_fn fn);
void disp_set_fill(disp_list* list, int index, disp_fill_fn fn);
int disp_create_all(disp_list* list);
int disp_present_all(disp_list* list);
void disp_list_release(disp_list* list);
void disp_list_destroy(disp_list* list);
int disp_copy_surface(disp_list* list, int from, int to);
int disp_fill_color(disp_list* list, int index, uint32_t colour);

int disp_device_create(disp_device* dev, int first);
int disp_create_surfaces(disp_device* dev);
int disp_present_device(disp_device* dev);
void disp_device_release(disp_device* dev);

// Whole-display operations on disp_devices.
int disp_setup();  // 1 when the displays were enumerated (then disp_ready is set)
int disp_present(int index);  // 0 done; non-zero failed
int disp_recreate_device(int index, int first);
void disp_list_release();
void disp_release_all();
void disp_recreate_output();
void disp_recreate();

// Output step of a frame: secondary then primary display, by role; a failed output present
// re-creates the output displays at most every 250 ms of engine time.
void disp_present_outputs();

// Windowed GUI ("win"): a screen_width x screen_height window on the desktop that shows
// frame_output and takes keyboard and mouse input.
extern uint8_t gui_dib_active;
extern uint32_t* gui_dib_bits;
extern std::atomic<int32_t> gui_window_handle;  // UI window id of the windowed GUI, 0 when none
int disp_gui_windowed_open();  // 1 open; 0 failed (message box shown, gui_windowed_on cleared)
void disp_gui_windowed_close();
void disp_window_present();

// Fill callbacks and the row copy.
void disp_fill_output(uint8_t* bits, int32_t pitch);
void disp_fill_gui(uint8_t* bits, int32_t pitch);
// Copies the frame's rows into a surface of surf_w x surf_h (rows pitch bytes apart), never
// past the surface when it is smaller than the frame.
void disp_copy_rows(uint8_t* dst, const uint32_t* src, int32_t pitch, int32_t surf_w,
                    int32_t surf_h);

// Dirty rectangles of the windowed GUI: the list is the GUI's (gui/gui_surface.h).
void disp_dirty_flush();
