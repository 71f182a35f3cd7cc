// The operator GUI in an engine run, as the shell drives it: the GUI screen size, the
// bring-up after the timeline start, the pass of every frame and the preview picture the
// shell's fitting kernels copy in.
#pragma once
#include <cstdint>

// The GUI screen size from "gui_mode" (an item "WxH"), else 1600 x 900; 0 x 0 without a GUI
// role. Called by the start-up before any window opens.
void app_gui_size_from_config();
// Brings the GUI up when a display has the GUI role and a window shows it. 1 brought up.
int app_gui_bringup();
// The GUI pass of a frame (between the frame update and the output step).
void app_gui_pass();
void app_gui_shutdown();
// The preview of the current view mode into dst (w x h, pitch bytes a row).
void app_gui_preview_fill(uint32_t* dst, int32_t pitch, int32_t w, int32_t h);
// Copies the GUI surface into a window buffer of w x h.
void app_gui_copy_to(uint8_t* dst, int32_t pitch, int32_t w, int32_t h);
