// The engine clock (engine time, real time, frame step) and the tempo (BPM, 24 ticks a beat,
// tap tempo, hold). Everything here runs on the engine thread; render workers only read the
// time between passes' updates.
#pragma once
#include <cstdint>

// Time.
extern int32_t eng_time_ms;          // engine time (seekable)
extern double eng_time_d;            // its double copy; the master in fixed-step mode
extern int32_t clock_real_ms;        // real time since the start of the run
extern double clock_real_d;
extern int32_t eng_frame_delta;      // eng_time_ms - clock_last_frame_ms at the last update
extern int32_t clock_last_frame_ms;  // engine time of the previous frame update
extern int32_t clock_offset_ms;      // engine time at the last seek or re-base
extern uint32_t clock_base_tick;     // timer at the last seek or re-base; ~0u: take at next update
extern uint32_t clock_start_tick;    // timer at the start of the run; ~0u until taken

extern uint8_t eng_fps25;            // fixed steps without export
extern uint8_t eng_video_export;     // frame export: 0 off, 1 on, 2 stop and finalise
extern int32_t eng_fps_video;        // 1..1000: rate of the fixed step
extern float eng_fps_now;

// Tempo.
extern int32_t clock_bpm;
extern int32_t clock_beat_tick;      // 0..23
extern int32_t clock_tick_count;     // running tick count
extern double clock_last_tick_d;     // real time of the last tick
extern double clock_tick_ms;
extern uint8_t clock_bpm_hold;
extern int32_t clock_tap_last;
extern int32_t clock_tap_last_gap;   // the copy the 10-second gap test reads
extern int32_t clock_tap_base;

// Spectrum: 1,024 magnitudes 0..1 (bin 0 lowest), filled by music playback once per frame.
constexpr int sound_spectrum_size = 1024;
extern float sound_spectrum[sound_spectrum_size];

// The millisecond timer the clock reads (the platform's by default; tests install their own).
using clock_timer_fn = uint32_t (*)();
void clock_set_timer(clock_timer_fn fn);
uint32_t clock_timer();

// Runs once a frame in clock_update, between the time step and the beat ticks: the shell
// installs the mixer's generators and tick here. Null does nothing.
extern void (*clock_frame_hook)(int32_t frame_delta);
void clock_update();
// The latest time the clock is set to, as the latest a saved record holds: 99:59:59.999.
constexpr int32_t clock_time_max = 100 * 3600000 - 1;
// Sets the engine time; the target is held within 0 .. clock_time_max.
void clock_seek(int32_t ms);
// Seeks so far and the latest one's target: how the take sees each jump of the clock.
extern uint32_t clock_seek_count;
extern int32_t clock_seek_target;
void clock_time_rebase();
// The tempo keys B (hold), T (tap), S (phase restart), acting only while the left Windows key
// is down. vk is the virtual-key code.
void clock_bpm_key(int32_t vk, uint8_t left_win_down);
void clock_bpm_tap();
void clock_bpm_hold_toggle();
void clock_beat_restart();
void clock_phase_restart();
// Clears the clock and tempo state (start of a run, tests).
void clock_reset();

float* eng_spectrum();
void eng_spectrum_range(float* out_min, float* out_max, float* out_range);
