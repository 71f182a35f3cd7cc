// The engine thread: its settings record, run state, start-up, frame loop and shutdown.
#pragma once
#include <atomic>
#include <cstdint>

#include "gfx/image.h"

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
extern image output_shader_image;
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
void eng_settings_clear();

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

// The engine thread. eng_thread_start runs eng_thread_main on a new thread; eng_thread_join
// waits for it (safe to call twice); whoever tears down the process joins it first.
int eng_thread_main(void*);
void eng_thread_start();
void eng_thread_join();

void eng_init();
void src_load_all();
void pe_chain_init();
void eng_frame_update();

// Turns flush-to-zero on for the calling thread (every thread the engine starts).
void eng_fp_setup();

// The frame limiter's arithmetic. A pass is due once now - last >= period (unsigned); until
// then the limiter sleeps eng_limiter_sleep_ms and spins only the last millisecond.
uint32_t eng_limiter_period(int32_t fps_max);
int eng_limiter_due(uint32_t now, uint32_t last, uint32_t period);
uint32_t eng_limiter_sleep_ms(uint32_t now, uint32_t last, uint32_t period);

// The Print Screen chords of the frame update: which one a set of held modifiers picks.
enum eng_print_chord {
  eng_chord_none = 0,          // stays pending
  eng_chord_screen_snap,
  eng_chord_state_snap,
  eng_chord_start_export,
  eng_chord_toggle_fps25,
};
eng_print_chord eng_print_chord_for(uint8_t ctrl, uint8_t left_ctrl, uint8_t right_ctrl,
                                    uint8_t alt, uint8_t left_alt, uint8_t shift,
                                    uint8_t exporting);
