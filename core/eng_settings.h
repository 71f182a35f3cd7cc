// The engine's settings and run state: filled by the engine start-up from the configuration
// store, read by every subsystem.
#pragma once
#include <atomic>
#include <cstdint>

// Engine settings, filled from the configuration store by eng_init (cleared first).
constexpr uint8_t eng_render_auto = 0xFF;  // "render_cores=auto" until the processors are counted
extern uint8_t eng_render_mode;            // 0, 2 or 4 render threads' worth of rows
extern uint8_t glout_on;
extern uint8_t eng_fps_nolimit;
extern int32_t eng_fps_max;                // 1..99
extern int32_t disp_primary_role;          // -1 off, 0 output, 1 GUI
extern int32_t disp_secondary_role;
extern uint8_t disp_has_gui;
extern uint8_t disp_gui_only;
extern int32_t output_width;
extern int32_t output_height;
extern uint8_t output_nostretch;
extern uint8_t output_keep_aspect;
extern int32_t output_crop_x0;
extern int32_t output_crop_x1;
extern int32_t output_scanline_first;
extern int32_t output_scanline_last;
extern int32_t output_shift_x;
extern int32_t output_shift_y;
extern uint8_t osd_show;
extern uint8_t eng_interactive;
extern uint8_t eng_norecord;
extern uint8_t eng_app_switch_on;
extern uint8_t eng_mac_keyb;
extern uint8_t eng_master_with_fx;
extern uint8_t eng_master_last;
extern uint8_t eng_mmx;
extern uint8_t eng_timeline_midi_start;
extern uint8_t eng_gen_old;
extern int32_t eng_overcontrol_row;
extern int32_t eng_max_block;
extern int32_t eng_tool_count;
extern char eng_current_dir[256];

// Run state.
extern std::atomic<uint8_t> eng_loop_active;  // 1 while the frame loop runs and shuts down
extern std::atomic<uint8_t> eng_thread_finished;  // set as the engine thread's very last act
extern std::atomic<uint8_t> disp_ready;
extern std::atomic<uint8_t> eng_all_rows;
extern float eng_fps_sum;
extern int32_t eng_frame_count;
extern int32_t eng_video_frames;              // frames exported in this run

// The pending row operation (two slots): 0 none, 1 copy, 2 swap, 3 rotate.
struct eng_row_op_t {
  uint8_t op, with_post_effects, count, from_row, to_row;
};
extern eng_row_op_t eng_row_ops[2];
extern uint8_t eng_row_op_slot;

// Puts every setting and counter above back to its value before any start-up (the end of a
// driven run, so the next one, or a test, starts from the same place).
void eng_settings_defaults();

// Output class of the frame size: 0 640x480, 1 800x600, 2 1280x720, 3 1024x768, 4 1920x1080,
// 5 4096x2160, 6 any other size.
extern int32_t app_resolution_index;

// The command line's "fgpu" (1, the start value) or "sgpu" (0): sources that pick an output
// shader choose the lighter one without it. Tokens set it; settings defaults leave it.
extern uint8_t app_fast_gpu;

// The mixer row the calling thread renders (the host's message 4), -1 on every other thread
// and outside a row's render. Output-shader selections read it (glout/).
extern thread_local int32_t eng_render_row;

// Turns flush-to-zero on for the calling thread (every thread the engine starts).
void eng_fp_setup();

// Shell services a subsystem may ask for; the shell installs them at start-up, and a null
// hook does nothing (tests without displays).
// Releases and re-creates every display (the mixer's Right Ctrl + D).
extern void (*eng_displays_recreate_hook)();
