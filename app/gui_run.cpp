/*
 * Sizes, starts, draws and ends the operator GUI, whose picture is the shared buffer
 * gui_main_pixels. The size is settled first, because the bring-up hands it on; each pass then
 * draws into the buffer, and a copy can be taken out to another surface. The GUI gets its preview
 * through a hook that is set at bring-up and cleared at shutdown. Without gui_main_pixels, drawing
 * and copying do nothing.
 */
#include "app/gui_run.h"

#include <algorithm>
#include <cstring>

#include "app/disp.h"
#include "app/disp_output.h"
#include "app/disp_shrink.h"
#include "app/eng_loop.h"
#include "app/engine.h"
#include "app/entry.h"
#include "core/cfg.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "mixer/mix_frame.h"

namespace {
void clear(uint32_t* dst, int32_t pitch, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) std::memset(reinterpret_cast<uint8_t*>(dst) + int64_t{y} * pitch, 0, size_t(w) * 4);
}

// Cross-multiplying compares the two shapes without division: 640x480 into 800x450 gives 288000 <
// 384000, so the target is cleared first. A null source leaves it black.
void fit(const uint32_t* src, uint32_t* dst, int32_t pitch, int32_t w, int32_t h) {
  // Frames narrower than w : h leave side columns the fit does not write.
  if (int64_t{screen_width} * h < int64_t{screen_height} * w || !src) clear(dst, pitch, w, h);
  if (src) disp_fit(src, reinterpret_cast<uint8_t*>(dst), w, h, pitch);
}
}  // namespace

void app_gui_size_from_config() {
  if (!disp_has_gui) {
    gui_display_width = gui_display_height = 0;
    return;
  }
  int32_t w = 1600, h = 900;
  if (const char* m = cfg_get("gui_mode"); m && m[0]) {
    const int32_t mw = str_field_int(m, 0, 'x'), mh = str_field_int(m, 1, 'x');
    // Both sides must pass or neither is used: "1920x400" keeps 1600x900.
    if (mw >= 640 && mh >= 480 && mw <= 4096 && mh <= 2160) {
      w = mw;
      h = mh;
    } else {
      log_msg("> gui < gui_mode %s refused - 1600x900", m);
    }
  }
  gui_display_width = w;
  gui_display_height = h;
}

int app_gui_bringup() {
  if (!disp_has_gui || !eng_ui_attached) return 0;
  const bool windowed = gui_dib_active && gui_window_handle.load();
  const bool display = !gui_windowed_on && (disp_primary_role == 1 || disp_secondary_role == 1);
  if (!windowed && !display) {
    log_msg("> gui < no window shows it - not started");
    return 0;
  }
  // Stays set even if the bring-up leaves no pixels; app_gui_shutdown clears it.
  gui_preview_fill = app_gui_preview_fill;
  gui_main_bringup(gui_display_width, gui_display_height);
  if (!gui_main_pixels) return 0;
  log_msg("> gui < main %dx%d", gui_display_width, gui_display_height);
  return 1;
}

void app_gui_pass() {
  if (!gui_present || !gui_main_pixels) return;
  gui_main_frame(gui_main_pixels, gui_display_width * 4);
}

void app_gui_shutdown() {
  gui_main_shutdown();
  gui_preview_fill = nullptr;
}

void app_gui_preview_fill(uint32_t* dst, int32_t pitch, int32_t w, int32_t h) {
  const int32_t mode = gui_view_mode;
  if (mode == 7) {
    // Quarters: Source 2 top left, Source 3 top right, Source 1 bottom left, the mix.
    const int32_t hw = w / 2, hh = h / 2;
    uint8_t* d = reinterpret_cast<uint8_t*>(dst);
    // Each quarter keeps the whole picture's pitch, in bytes. At 640x360 with pitch 2560, the
    // right half starts 1280 bytes in and the lower half 460800.
    fit(mix_row_buffer(1), dst, pitch, hw, hh);
    fit(mix_row_buffer(2), reinterpret_cast<uint32_t*>(d + int64_t{hw} * 4), pitch, hw, hh);
    fit(mix_row_buffer(0), reinterpret_cast<uint32_t*>(d + int64_t{hh} * pitch), pitch, hw, hh);
    fit(frame_output, reinterpret_cast<uint32_t*>(d + int64_t{hh} * pitch + int64_t{hw} * 4), pitch, hw, hh);
    return;
  }
  const uint32_t* src = frame_output;
  // Modes count rows from 1, so mode 3 shows row buffer 2; mode 0 and unlisted modes keep
  // frame_output.
  if (mode >= 1 && mode <= 4) src = mix_row_buffer(mode - 1);
  else if (mode == 5 || mode == 6 || mode == 8) src = mix_preview_frame();
  fit(src, dst, pitch, w, h);
}

void app_gui_copy_to(uint8_t* dst, int32_t pitch, int32_t w, int32_t h) {
  if (!dst || !gui_main_pixels) return;
  // Clips instead of scaling: a 1920x1080 target asks for only 1600x900 of a GUI that size.
  disp_copy_block(dst, pitch, gui_main_pixels, gui_display_width, std::min(w, gui_display_width),
                  std::min(h, gui_display_height));
}
