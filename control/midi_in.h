// MIDI input: the callback that sorts every short message of the open inputs (clock from the
// sync device, Launchpad and note messages to the latches, controller changes to the queue and
// the monitor), the 1,024-entry controller queue and the device opener.
// The callback runs on the MIDI layer's thread. Everything it shares with the engine thread
// sits behind one lock; the engine thread takes the clock, the GUI input and the monitor over
// once per frame in app_midi_frame.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int midi_in_max = 16;
constexpr int midi_queue_size = 1024;
constexpr int midi_monitor_lines = 6;
constexpr int midi_monitor_list_max = 75;

extern int32_t midi_in_count;           // devices opened (the index is the device number)
extern std::atomic<uint8_t> midi_in_open;
extern std::atomic<int32_t> midi_in_enabled;
extern std::atomic<int32_t> midi_sync_device;    // -1 unassigned
extern std::atomic<int32_t> midi_launch_device;  // -1 unassigned

struct midi_queue_entry {
  int32_t time;  // engine ms
  uint8_t controller, value, device;
};

struct midi_monitor_line {
  char name[64];
  char value[16];
};
struct midi_monitor_entry {
  char name[33];
  uint8_t controller, value, device;
  int32_t time;  // engine ms
};
// The engine thread's copy of the monitor (filled by app_midi_frame).
struct midi_monitor_t {
  midi_monitor_line lines[midi_monitor_lines];
  uint32_t time;     // platform ms of the last message
  uint32_t count;    // messages shown so far
  midi_monitor_entry list[midi_monitor_list_max];
  uint8_t list_count;
};
extern midi_monitor_t midi_monitor;

// The GUI's pending input (kind 5: MIDI), set by the engine thread.
struct midi_gui_input_t {
  int32_t kind;
  int32_t controller, value;
};
extern midi_gui_input_t midi_gui_input;

// The callback (MIDI thread): status, first data byte, second data byte of one message.
void app_midi_in_proc(int device, uint8_t status, uint8_t data1, uint8_t data2);

// Opens the sequencer as "Sormandelix" and connects the ports named by "midi_control_device",
// "midi_launch_device" and "midi_sync_device". 1 when any input is open.
int app_midi_in_open_all();
void app_midi_in_close_all();

// Engine thread, once per frame: publishes the engine time to the callback, takes over the
// tempo and tick counters of MIDI clock, the GUI input and the monitor. The monitor counts and
// lists every controller change of the frame; the GUI is handed at most the newest 256 of them,
// in arrival order, so a flood never holds the frame up and the GUI still ends on the latest.
void app_midi_frame();
// Takes the oldest queued controller change; 1 taken, 0 empty.
int app_midi_queue_take(midi_queue_entry* out);
int app_midi_queue_count();
// Empties the controller queue (all entries and both positions).
void app_midi_queue_clear();
// Start of a run and tests: empties the queue, the clock state and the monitor, enables the
// callback again and sets the time of the last counted beat.
void app_midi_reset(uint32_t now_ms);
// The engine time the callback stamps controller changes with (app_midi_frame sets it).
void app_midi_set_engine_time(int32_t ms);
