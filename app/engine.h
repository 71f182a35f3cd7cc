// The engine thread: its settings record, run state, start-up, frame loop and shutdown.
#pragma once
#include <atomic>
#include <cstdint>


#include "core/eng_settings.h"

void eng_settings_clear();

// The engine thread. eng_thread_start runs eng_thread_main on a new thread; eng_thread_join
// waits for it (safe to call twice); whoever tears down the process joins it first.
int eng_thread_main(void*);
void eng_thread_start();
void eng_thread_join();

void eng_init();
void src_load_all();
void pe_chain_init();
void eng_frame_update();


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
