/*
 * Keeps a linked list of display records and shows finished frames on them through windows of the
 * UI thread. disp_setup fills disp_devices, gives index 0 and index 1 a size and a fill callback
 * by role, and opens their windows. For a frame, disp_present_outputs leads to
 * disp_present_device, which takes the window's back buffer, lets the callback write it and then
 * flips. The windowed GUI runs beside this with its own handle, presented by disp_window_present.
 * A mode change touches the record alone, so the device must be created again before its window
 * follows.
 */
#include "app/disp.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/disp_output.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/gui_run.h"
#include "app/input.h"
#include "app/ui.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "platform/plat_video.h"

// Position in the list is the display index used throughout: 0 is the primary, 1 the secondary.
disp_list disp_devices = {nullptr, 0};

uint8_t gui_dib_active = 0;
// Borrowed from the window's frame and not owned here; closing the window clears it.
uint32_t* gui_dib_bits = nullptr;
std::atomic<int32_t> gui_window_handle{0};

namespace {
// The surface the fill callback is writing, so no fill writes past it.
int32_t fill_surf_w = 0, fill_surf_h = 0;
// Value of clock_real_ms when disp_present_outputs last reacted to a failed present.
int32_t recreate_stamp = 0;

// Frees the records at process end; the windows went with the UI thread already.
struct disp_list_owner {
  // Deletes the records by hand, because disp_list_destroy would also call app_ui_window_close for
  // a record that still holds a window id.
  ~disp_list_owner() {
    for (disp_device* d = disp_devices.head; d;) {
      disp_device* n = d->next;
      delete d;
      d = n;
    }
    disp_devices.head = nullptr;
    disp_devices.count = 0;
  }
} disp_owner;

// Clearing the whole record first leaves window 0 (released), no callbacks and a null next, which
// disp_add_device needs before it links the record.
void device_init(disp_device* d, int32_t display) {
  *d = disp_device{};
  d->display = display;
  d->width = 640;
  d->height = 480;
  d->bpp = 32;
}

const char* window_title() { return app_title ? app_title : "sormandelix"; }

// Shown on the UI thread, which owns the desktop.
void message_box(const char* text) {
  // The lambda holds the pointer and not the characters, so text must stay valid until the UI
  // thread has run it; a string literal does.
  app_ui_call([text] { plat_message_box(window_title(), text); });
}
}  // namespace

// ---- list operations ----

int disp_add_device(disp_list* list, int32_t display) {
  if (!list || display < 0) return disp_e_fail;
  // tail points at the link to be written, so an empty list needs no special case, and the same
  // walk refuses a display that is already listed.
  disp_device** tail = &list->head;
  for (disp_device* d = list->head; d; d = d->next) {
    if (d->display == display) return disp_e_fail;
    tail = &d->next;
  }
  disp_device* d = new (std::nothrow) disp_device;
  if (!d) return disp_e_fail;
  device_init(d, display);
  *tail = d;
  list->count++;
  return 0;
}

// Destroys the old records before it counts displays, so a failure leaves the list empty, and
// modes, fills and pointers from disp_device_get are gone even on success. With five displays,
// records 0, 1 and 2 are made.
int disp_enumerate(disp_list* list) {
  if (!list) return disp_e_fail;
  disp_list_destroy(list);
  const int n = plat_display_count();
  if (n <= 0) return disp_e_fail;
  // Three displays are the most the engine looks at.
  for (int i = 0; i < n && i < 3; ++i) disp_add_device(list, i);
  return 0;
}

// An index past the end gives null, which turns the setters below into no-ops and the present
// calls into disp_e_fail.
disp_device* disp_device_get(disp_list* list, int index) {
  if (!list || index < 0) return nullptr;
  disp_device* d = list->head;
  for (int i = 0; d && i < index; ++i) d = d->next;
  return d;
}

void disp_set_mode(disp_list* list, int index, int32_t w, int32_t h, int32_t bpp, int) {
  disp_device* d = disp_device_get(list, index);
  if (!d) return;
  d->width = w;
  d->height = h;
  d->bpp = bpp;
}

void disp_set_prepresent(disp_list* list, int index, disp_prepresent_fn fn) {
  if (disp_device* d = disp_device_get(list, index)) d->prepresent = fn;
}

void disp_set_fill(disp_list* list, int index, disp_fill_fn fn) {
  if (disp_device* d = disp_device_get(list, index)) d->fill = fn;
}

// Opens the windows in one pass and checks their buffers in a second. The first failure ends the
// call and leaves windows opened so far in place, to be closed with disp_list_release.
int disp_create_all(disp_list* list) {
  if (!list || !list->head) return disp_e_fail;
  int first = 1;
  for (disp_device* d = list->head; d; d = d->next, first = 0) {
    int r = disp_device_create(d, first);
    if (r < 0) return r;
  }
  for (disp_device* d = list->head; d; d = d->next) {
    int r = disp_create_surfaces(d);
    if (r < 0) return r;
  }
  return 0;
}

int disp_present_all(disp_list* list) {
  if (!list) return disp_e_fail;
  for (disp_device* d = list->head; d; d = d->next) {
    int r = disp_present_device(d);
    if (r < 0) return r;
  }
  return 0;
}

// Closes the windows but keeps the records with their modes and callbacks, so the devices can be
// created again.
void disp_list_release(disp_list* list) {
  if (!list) return;
  for (disp_device* d = list->head; d; d = d->next) disp_device_release(d);
}

void disp_list_destroy(disp_list* list) {
  if (!list) return;
  disp_device* d = list->head;
  while (d) {
    disp_device* n = d->next;
    disp_device_release(d);
    delete d;
    d = n;
  }
  list->head = nullptr;
  list->count = 0;
}

// Copies between back buffers without scaling or flipping, from the top left corner. From
// 1920x1080 to 1280x720 it takes the first 1280 pixels of the first 720 rows.
int disp_copy_surface(disp_list* list, int from, int to) {
  disp_device* a = disp_device_get(list, from);
  disp_device* b = disp_device_get(list, to);
  if (!a || !b) return disp_e_fail;
  int32_t aw = 0, ah = 0, bw = 0, bh = 0;
  uint32_t* pa = app_ui_frame_back(a->window, &aw, &ah);
  uint32_t* pb = app_ui_frame_back(b->window, &bw, &bh);
  if (!pa || !pb) return disp_e_fail;
  // Both indexes lead to the same buffer; the block copy uses memcpy, which must not be given
  // overlapping memory.
  if (pa == pb) return 0;
  disp_copy_block(reinterpret_cast<uint8_t*>(pb), bw * 4, pa, aw, std::min(aw, bw),
                  std::min(ah, bh));
  return 0;
}

int disp_fill_color(disp_list* list, int index, uint32_t colour) {
  disp_device* d = disp_device_get(list, index);
  if (!d) return disp_e_fail;
  int32_t w = 0, h = 0;
  uint32_t* p = app_ui_frame_back(d->window, &w, &h);
  if (!p) return disp_e_fail;
  // Widened before the multiplication so that w * h is not computed in 32 bits.
  std::fill(p, p + static_cast<int64_t>(w) * h, colour);
  return 0;
}

// ---- device operations ----

int disp_device_create(disp_device* dev, int first) {
  // The size is checked before the old window is released, so a bad size leaves the current window
  // alone.
  if (!dev || dev->width <= 0 || dev->height <= 0) return disp_e_fail;
  if (dev->window) disp_device_release(dev);
  // Full screen takes its window size from the display bounds and passes the mode separately: a
  // 1280x720 mode on a 1920x1080 display gives 1920x1080 first and 1280x720 last. A desktop window
  // uses the mode for both.
  int32_t bx = 0, by = 0, bw = dev->width, bh = dev->height;
  if (!dev->windowed) plat_display_bounds(dev->display, &bx, &by, &bw, &bh);
  dev->window = app_ui_window_open(window_title(), first ? 0 : dev->display, bw, bh,
                                   dev->windowed ? 0 : 1, dev->width, dev->height);
  return dev->window ? 0 : disp_e_fail;
}

int disp_create_surfaces(disp_device* dev) {
  if (!dev || !dev->window) return disp_e_fail;
  // Allocates nothing itself: it asks whether the window can supply a back buffer.
  return app_ui_frame_back(dev->window, nullptr, nullptr) ? 0 : disp_e_fail;
}

int disp_present_device(disp_device* dev) {
  if (!dev || !dev->window) return disp_e_fail;
  int32_t w = 0, h = 0;
  uint32_t* back = app_ui_frame_back(dev->window, &w, &h);
  if (!back) return disp_e_fail;
  // Runs before the fill check, so a device without a fill callback still gets this call, then
  // returns 0 without a flip.
  if (dev->prepresent) dev->prepresent();
  if (!dev->fill) return 0;
  // disp_fill_fn carries just bits and pitch, so the surface size reaches the callback through
  // these two values. They go back to 0 afterwards, which makes a fill called outside a present
  // use its fallback size.
  fill_surf_w = w;
  fill_surf_h = h;
  dev->fill(reinterpret_cast<uint8_t*>(back), w * 4);
  fill_surf_w = fill_surf_h = 0;
  app_ui_frame_flip(dev->window);
  return 0;
}

void disp_device_release(disp_device* dev) {
  if (!dev || !dev->window) return;
  app_ui_window_close(dev->window);
  // A zero id makes a second release do nothing and lets disp_device_create open a new window.
  dev->window = 0;
}

// ---- whole-display operations ----

int disp_present(int index) { return disp_present_device(disp_device_get(&disp_devices, index)); }

// Tries up to four times, once here and three in the loop. The result of disp_device_create can be
// ignored because disp_create_surfaces fails when there is no window.
int disp_recreate_device(int index, int first) {
  disp_device* d = disp_device_get(&disp_devices, index);
  if (!d) return disp_e_fail;
  disp_device_release(d);
  disp_device_create(d, first);
  int r = disp_create_surfaces(d);
  for (int attempt = 1; r != 0 && attempt < 4; ++attempt) {
    disp_device_release(d);
    disp_device_create(d, first);
    r = disp_create_surfaces(d);
  }
  return r;
}

void disp_list_release() { disp_list_release(&disp_devices); }
void disp_release_all() { disp_list_release(&disp_devices); }

void disp_recreate_output() {
  log_msg("recreate output");
  if (disp_primary_role == 0) disp_recreate_device(0, 1);
  if (disp_secondary_role == 0) disp_recreate_device(1, 0);
}

void disp_recreate() {
  log_msg("d recreate");
  // Full-screen GUI devices are rebuilt here, while disp_recreate_output handles role 0. The
  // activation event below is sent either way.
  if (!gui_windowed_on && !disp_gui_only) {
    if (disp_primary_role == 1) disp_recreate_device(0, 1);
    if (disp_secondary_role == 1) disp_recreate_device(1, 0);
  }
  app_handle_window_event(0, wm_activate, 2, 0);  // the activation step
}

namespace {
// Gives one display its mode and fill by role (steps 3 and 4 of the set-up).
void setup_role(int index, int32_t role, const char* name) {
  // Role -1, and role 1 while the GUI is windowed, match neither branch: the record keeps the
  // 640x480 default and has no fill.
  if (role == 0) {
    disp_set_mode(&disp_devices, index, output_width, output_height, 32, 1);
    disp_set_fill(&disp_devices, index, disp_fill_output);
    log_msg("> %s < output: %d %d", name, output_width, output_height);
  } else if (role == 1 && !gui_windowed_on) {
    // The GUI screen size the start-up chose (the frame size when none was).
    int32_t w = gui_display_width > 0 ? gui_display_width : screen_width;
    int32_t h = gui_display_height > 0 ? gui_display_height : screen_height;
    log_msg("> %s < gui: %d %d", name, w, h);
    disp_set_mode(&disp_devices, index, w, h, 32, 0);
    disp_set_fill(&disp_devices, index, disp_fill_gui);
  }
}

// 0 made; 1 creation failed; 2 surfaces failed.
int make_device(int index, int first) {
  disp_device* d = disp_device_get(&disp_devices, index);
  // disp_e_fail is negative as an int32_t, so the < 0 tests catch it.
  if (!d || disp_device_create(d, first) < 0) return 1;
  if (disp_create_surfaces(d) < 0) return 2;
  return 0;
}
}  // namespace

// Makes up to three attempts, then switches a role that still fails to -1. It returns 1 even if
// both roles end up off; 0 means that the first enumeration failed.
int disp_setup() {
  log_msg("> display(s) init <");
  if (disp_enumerate(&disp_devices) < 0) return 0;
  for (int attempt = 0;; ++attempt) {
    // Roles are applied again on each pass, since enumerating has replaced the records.
    setup_role(0, disp_primary_role, "primary");
    setup_role(1, disp_secondary_role, "secondary");
    bool retry = false;
    if (disp_primary_role != -1 && !gui_windowed_on) {
      int r = make_device(0, 1);
      if (r && attempt < 2) {
        retry = true;
      } else if (r) {
        log_msg(r == 1 ? "> primary < can't init" : "> primary < can't init createSurfaces");
        disp_primary_role = -1;
      }
    }
    // When the primary asks for a retry the secondary is not opened, as the whole list is about to
    // be rebuilt.
    if (!retry && disp_secondary_role != -1) {
      if (disp_devices.count <= 1) {
        log_msg("DISPLAY_SECONDARY: no dual-head graphics card");
        disp_secondary_role = -1;
        break;
      }
      int r = make_device(1, 0);
      if (r && attempt < 2) {
        retry = true;
      } else if (r) {
        log_msg(r == 1 ? "> secondary < can't init" : "> secondary < can't init createSurfaces");
        disp_secondary_role = -1;
      }
    }
    if (!retry) break;
    disp_list_release(&disp_devices);
    disp_enumerate(&disp_devices);
    // Fallback sizes for role 0. An output of 1920x1080 is tried as such, then as 1920x800, then
    // as 1440x900. A failing secondary also takes the primary's window down, and both are made
    // again.
    if (attempt == 0) output_height = 800;
    if (attempt == 1) {
      output_width = 1440;
      output_height = 900;
    }
  }
  disp_ready.store(1);
  return 1;
}

void disp_present_outputs() {
  bool failed = false;
  // The secondary goes first. Only a failed role 0 present sets failed; results of GUI presents
  // are dropped.
  for (int index : {1, 0}) {
    const int32_t role = index ? disp_secondary_role : disp_primary_role;
    if (role == -1) continue;
    if (role == 1 && gui_dib_active) {
      disp_window_present();
    } else if (role == 1) {
      if (!app_deactivated) disp_present(index);
    } else if (disp_present(index) != 0) {
      failed = true;
    }
  }
  // Real time: engine time jumps back on a seek and would hold the next try off. A stamp
  // ahead of the clock comes from an earlier run and is not waited for.
  const int32_t now = clock_real_ms;
  // With a stamp of 1000, a failure at 1200 is left alone, one at 1251 rebuilds, and one at 400
  // rebuilds because the clock is behind the stamp.
  if (failed && (now - recreate_stamp > 250 || now < recreate_stamp)) {
    if (!gui_dirty_mode) disp_recreate_output();
    // Moves even when gui_dirty_mode has skipped the rebuild, so the wait starts over in that case
    // too.
    recreate_stamp = now;
  }
}

// ---- windowed GUI ----

int disp_gui_windowed_open() {
  // Closes a window left from an earlier open, whose id would otherwise be overwritten and lost.
  disp_gui_windowed_close();
  dirty_count = 0;
  gui_full_redraw = 0;
  // With the GUI role the window shows the GUI screen, else the frame.
  const int32_t w = disp_has_gui && gui_display_width > 0 ? gui_display_width : screen_width;
  const int32_t h = disp_has_gui && gui_display_height > 0 ? gui_display_height : screen_height;
  gui_window_handle = app_ui_window_open(window_title(), -1, w, h, 0, w, h);
  gui_dib_bits = app_ui_frame_back(gui_window_handle, nullptr, nullptr);
  // A window without a back buffer counts as a failure too and is closed again. Clearing
  // gui_windowed_on lets a later disp_setup create the full-screen devices.
  if (!gui_window_handle || !gui_dib_bits) {
    if (gui_window_handle) app_ui_window_close(gui_window_handle);
    gui_window_handle = 0;
    gui_dib_bits = nullptr;
    message_box("Failed to start windowed GUI! Running full-screen..");
    gui_windowed_on = 0;
    return 0;
  }
  if (cfg_has("gui_windowed_topmost")) {
    // Copied out of the atomic so the lambda carries a plain id; this w hides the width above.
    const int32_t w = gui_window_handle.load();
    app_ui_call([w] { plat_window_set_topmost(w, 1); });
  }
  // Set last, once window and buffer both exist, because it switches role 1 presents over to
  // disp_window_present.
  gui_dib_active = 1;
  log_msg("> gui windowed <");
  return 1;
}

void disp_gui_windowed_close() {
  if (gui_window_handle) app_ui_window_close(gui_window_handle);
  gui_window_handle = 0;
  gui_dib_bits = nullptr;
  gui_dib_active = 0;
}

void disp_window_present() {
  // frame_output is required even when gui_present selects the GUI copy below.
  if (!gui_dib_active || !gui_window_handle || !frame_pool.frame_output) return;
  int32_t w = 0, h = 0;
  uint32_t* back = app_ui_frame_back(gui_window_handle, &w, &h);
  if (!back) return;
  if (gui_present)
    app_gui_copy_to(reinterpret_cast<uint8_t*>(back), w * 4, w, h);
  else
    disp_copy_rows(reinterpret_cast<uint8_t*>(back), frame_pool.frame_output, w * 4, w, h);
  app_ui_frame_flip(gui_window_handle);
  // The flip has handed the old buffer over, so the pointer is fetched again.
  gui_dib_bits = app_ui_frame_back(gui_window_handle, nullptr, nullptr);
}

// ---- fill callbacks ----

void disp_copy_rows(uint8_t* dst, const uint32_t* src, int32_t pitch, int32_t surf_w,
                    int32_t surf_h) {
  if (!dst || !src || pitch < surf_w * 4) return;
  // Clips without scaling: a 1920x1080 frame on a 1280x720 surface shows its top left 1280x720,
  // and on a larger surface the remainder is not written.
  disp_copy_block(dst, pitch, src, screen_width, std::min(screen_width, surf_w),
                  std::min(screen_height, surf_h));
}

void disp_fill_output(uint8_t* bits, int32_t pitch) {
  // The shutdown logo pictures are empty in this build, so quitting draws nothing extra.
  disp_output_params p{};
  p.frame_w = screen_width;
  p.frame_h = screen_height;
  // The size of the buffer being presented wins over the configured output mode, so the fill stays
  // inside the real surface if the two differ.
  p.surf_w = fill_surf_w > 0 ? fill_surf_w : output_width;
  p.surf_h = fill_surf_h > 0 ? fill_surf_h : output_height;
  p.nostretch = output_nostretch;
  p.keep_aspect = output_keep_aspect;
  p.crop_x0 = output_crop_x0;
  p.scan_first = output_scanline_first;
  p.scan_last = output_scanline_last;
  disp_output_fill(bits, pitch, frame_pool.frame_output, p);
}

void disp_fill_gui(uint8_t* bits, int32_t pitch) {
  // Without a present in progress the width comes from the pitch, so 5120 bytes give 1280 pixels.
  const int32_t w = fill_surf_w > 0 ? fill_surf_w : pitch / 4;
  const int32_t h = fill_surf_h > 0 ? fill_surf_h : screen_height;
  if (gui_present)
    app_gui_copy_to(bits, pitch, w, h);
  else
    disp_copy_rows(bits, frame_pool.frame_output, pitch, w, h);
}

// ---- dirty rectangles ----

void disp_dirty_flush() {
  // The window shows whole frames; a flush hands the current picture over once.
  if (gui_window_handle && gui_dib_active) app_ui_frame_flip(gui_window_handle);
  // The list is emptied even with no window open, so rectangles do not pile up for a later one.
  dirty_count = 0;
  gui_full_redraw = 0;
}
