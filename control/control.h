// Control and automation as the engine shell sees it: the run start and end, the record list,
// triggers, the MIDI and Launchpad hooks and OSC. The least versions: the record list and
// triggers work; MIDI, Launchpad and OSC have no device behind them yet.
#pragma once
#include <cstdint>

#include "core/clock.h"

// One event of the time-ordered record list.
struct rec_event {
  int32_t time;        // ms
  char* name;
  char* value;         // null when the event has no value
  uint8_t played;
  rec_event* prev;
  rec_event* next;
};
// The list: a static head event and the empty spare event at its tail.
struct rec_list_t {
  rec_event head;
  rec_event* tail;
};
extern rec_list_t rec_list;

struct rec_range_loop_t {
  uint8_t active;
  uint8_t on;
  int32_t start;
  int32_t end;
};
extern rec_range_loop_t rec_range_loop;
extern uint8_t rec_recording_off;  // "norecord"

// Output folders and export settings fixed by the run start.
extern char rec_snap_dir[256];
extern char rec_state_dir[256];
extern char rec_avi_dir[256];
struct export_settings_t {
  uint8_t export_mode, no_split, pal, wide;
  int32_t pal_offset;
  int32_t x, y, width, height, pixel_offset;
};
extern export_settings_t export_settings;

void rec_startup();
void rec_shutdown();
void rec_insert(int32_t time, const char* name, const char* value, uint8_t played);
using rec_handler = void (*)(rec_event* ev);
void rec_play_due(int32_t now, rec_handler special, rec_handler apply);
void rec_unmark_from(int32_t time);
void rec_clear();
void rec_format_time(char* out, int32_t ms);  // out holds at least 16 bytes

// Triggers: a list with a static first node and a spare node at its tail.
struct trigger_entry {
  int32_t time;
  uint8_t type;        // 0 time, 3 key
  uint8_t fired;
  char* data;          // event line the trigger inserts
  trigger_entry* prev;
  trigger_entry* next;
};
extern trigger_entry trig_first;
extern trigger_entry* trig_tail;
void trig_add(int32_t time, uint8_t type, const char* data);
using trig_test_fn = int (*)(trigger_entry* t);
void trig_fire(uint8_t type, trig_test_fn test);
int trig_check(trigger_entry* t);
void trig_free_all();

// Input and devices.
void evt_key_down();
void evt_key_up();
void evt_record_mixer_changes();
void lp_clear_banks();
void lp_leds_off();
extern uint8_t lp_redraw_request;
void lp_draw_page_buttons();
const char* midi_control_name_by_cc(int32_t cc);
void midi_frame_input();
// One controller message to the sources and post-effect chains of rows 0..3 (input kind 4),
// with the relative-knob step of the row whose bank holds the controller.
void midi_dispatch_to_rows(uint8_t controller, uint8_t value);
// Controller values drained from the MIDI queue, and which changed in this frame.
extern uint8_t midi_cc_value[128];
extern uint8_t midi_cc_changed[128];
void midi_latch_note(uint8_t status, uint8_t note, uint8_t velocity);
void lp_latch_message(uint8_t status, uint8_t data1, uint8_t data2);
void midi_mapper_init();
void osc_close();
void state_preset_drop(const char* path);
