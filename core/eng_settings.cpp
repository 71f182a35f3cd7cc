/*
 * Defines the engine's settings and run state and can put them back to their start values. The
 * settings come from one macro list that is expanded twice, once into definitions and once into
 * assignments, so both use the same values. The run counters and row operations below the list are
 * defined and reset by hand.
 */
#include "core/eng_settings.h"

// The settings with their values before any start-up.
#define ENG_SETTINGS(X) \
  X(uint8_t, eng_render_mode, 4) \
  X(uint8_t, glout_on, 0) \
  X(uint8_t, eng_fps_nolimit, 0) \
  X(int32_t, eng_fps_max, 50) \
  X(int32_t, disp_primary_role, -1) \
  X(int32_t, disp_secondary_role, -1) \
  X(uint8_t, disp_has_gui, 0) \
  X(uint8_t, disp_gui_only, 0) \
  X(int32_t, output_width, 0) \
  X(int32_t, output_height, 0) \
  X(uint8_t, output_nostretch, 0) \
  X(uint8_t, output_keep_aspect, 0) \
  X(int32_t, output_crop_x0, 0) \
  X(int32_t, output_crop_x1, 0) \
  X(int32_t, output_scanline_first, 0) \
  X(int32_t, output_scanline_last, 0) \
  X(int32_t, output_shift_x, 0) \
  X(int32_t, output_shift_y, 0) \
  X(uint8_t, osd_show, 0) \
  X(uint8_t, eng_interactive, 0) \
  X(uint8_t, eng_norecord, 0) \
  X(uint8_t, eng_app_switch_on, 0) \
  X(uint8_t, eng_mac_keyb, 0) \
  X(uint8_t, eng_master_with_fx, 0) \
  X(uint8_t, eng_master_last, 0) \
  X(uint8_t, eng_mmx, 0) \
  X(uint8_t, eng_timeline_midi_start, 0) \
  X(uint8_t, eng_gen_old, 0) \
  X(int32_t, eng_overcontrol_row, 0) \
  X(int32_t, eng_max_block, 0) \
  X(int32_t, eng_tool_count, 0)

// Turns the entry for eng_fps_max into an int32_t definition with the value 50.
#define ENG_SETTING_DEFINE(type, name, value) type name = value;
ENG_SETTINGS(ENG_SETTING_DEFINE)
char eng_current_dir[256] = "";

std::atomic<uint8_t> eng_loop_active{0};
std::atomic<uint8_t> eng_thread_finished{0};
std::atomic<uint8_t> disp_ready{0};
std::atomic<uint8_t> eng_all_rows{0};
float eng_fps_sum = 0;
int32_t eng_frame_count = 0;
int32_t eng_video_frames = 0;
eng_row_op_t eng_row_ops[2] = {};
uint8_t eng_row_op_slot = 0;
int32_t app_resolution_index = 0;
uint8_t app_fast_gpu = 1;
thread_local int32_t eng_render_row = -1;

void (*eng_displays_recreate_hook)() = nullptr;

// A setting added to the list is reset automatically; a variable defined outside it needs its own
// line here. The atomic flags, app_resolution_index and the displays hook keep their values.
void eng_settings_defaults() {
#define ENG_SETTING_RESET(type, name, value) name = value;
  ENG_SETTINGS(ENG_SETTING_RESET)
  eng_current_dir[0] = 0;
  eng_fps_sum = 0;
  eng_frame_count = 0;
  eng_video_frames = 0;
  for (eng_row_op_t& op : eng_row_ops) op = {};
  eng_row_op_slot = 0;
}
