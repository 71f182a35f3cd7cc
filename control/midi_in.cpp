/*
 * Sorts incoming MIDI messages on the MIDI layer's thread and hands the results to the engine
 * thread. The callback picks a route by device and status: clock updates counters, notes and the
 * launch device's messages go to latches, and controller changes go both to a queue and to a ring
 * for the monitor. app_midi_frame first publishes the engine state the callback reads, then copies
 * clock and ring under the lock and acts on them after releasing it. The queue is drained
 * separately with app_midi_queue_take. A message arriving before "interactive" has been published
 * switches the input off, and app_midi_reset switches it on again.
 */
#include "gui/gui_window.h"
#include "control/midi_in.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "control/control.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/str.h"
#include "control/timeline.h"
#include "platform/plat_midi.h"

int32_t midi_in_count = 0;
std::atomic<uint8_t> midi_in_open{0};
std::atomic<int32_t> midi_in_enabled{1};
std::atomic<int32_t> midi_sync_device{-1};
std::atomic<int32_t> midi_launch_device{-1};
midi_monitor_t midi_monitor;
midi_gui_input_t midi_gui_input;

namespace {
// Controller changes and messages shown in the monitor, on their way to the engine thread.
struct shown_msg {
  uint8_t controller, value, device;
  int32_t time;
  uint32_t platform_ms;
};
// The newest changes of a frame kept for the engine thread: more than the monitor list holds,
// so the monitor ends as if every change had been shown; the GUI takes these, oldest first.
constexpr int shown_max = 256;
static_assert(shown_max >= midi_monitor_list_max && shown_max >= midi_monitor_lines);

struct midi_shared {
  std::mutex lock;
  midi_queue_entry queue[midi_queue_size];
  // read is the slot last taken and write the slot last filled; equal means empty, so one of the
  // 1,024 slots stays unused.
  int32_t read = 0, write = 0;
  bool full_logged = false;
  shown_msg shown[shown_max];  // a ring: change n of the frame at n % shown_max
  int32_t shown_count = 0;     // changes of the frame, all of them, kept or not
  // Clock state of the sync device, taken over by the engine thread.
  int32_t bpm = 0;
  bool bpm_new = false;
  int32_t beat_tick = 0;
  // At 24 clocks a beat, 768 clocks are 32 beats.
  int32_t tick_pos = 0;  // 0..767
  bool ticks_new = false;
  uint32_t last_beat = 0;
  int32_t timeline = 0;  // 1 restart, 2 stop
};
midi_shared ms;
// What the callback needs of the engine thread's state, published once per frame.
std::atomic<int32_t> engine_time{0};
std::atomic<uint8_t> bpm_hold{0};
std::atomic<uint8_t> timeline_start_play{0};
std::atomic<uint8_t> interactive{0};

// Relaxed order is enough because each value stands alone and none announces other data. Looking
// up "interactive" here keeps the callback away from the configuration.
void publish() {
  engine_time.store(eng_time_ms, std::memory_order_relaxed);
  bpm_hold.store(clock_bpm_hold, std::memory_order_relaxed);
  timeline_start_play.store(eng_timeline_midi_start, std::memory_order_relaxed);
  interactive.store(cfg_has("interactive") ? 1 : 0, std::memory_order_relaxed);
}

// The caller holds ms.lock. The statuses are MIDI's start (0xFA), clock (0xF8) and stop (0xFC);
// others are ignored.
void clock_message(uint8_t status, uint32_t now) {
  const bool start_play = timeline_start_play.load(std::memory_order_relaxed) != 0;
  if (status == 0xFA) {
    ms.last_beat = now;
    ms.beat_tick = 0;
    ms.tick_pos = 0;
    ms.ticks_new = true;
    if (start_play) ms.timeline = 1;
  } else if (status == 0xF8) {
    ms.tick_pos = (ms.tick_pos + 1) % 768;
    ++ms.beat_tick;
    ms.ticks_new = true;
    // At or past 24: a beat whose clocks all came within one millisecond would otherwise
    // leave the counter past 24 for good and the tempo would never follow again.
    if (ms.beat_tick >= 24) {
      // 24 clocks in 500 ms give 120 bpm; below 61 ms the result is cut to 999. The unsigned
      // difference stays right when the millisecond counter wraps. At 0 nothing is reset, so the
      // next clock tries again.
      const uint32_t d = now - ms.last_beat;
      if (d != 0) {
        ms.bpm = eng_clamp(static_cast<int32_t>(60000u / d), 0, 999);
        ms.bpm_new = true;
        ms.beat_tick = 0;
        ms.last_beat = now;
      }
    }
  } else if (status == 0xFC) {
    if (start_play) ms.timeline = 2;
  }
}

// Queues one change, or folds it into the newest waiting one. The caller holds ms.lock.
void controller_message(uint8_t c, uint8_t v, int device, uint32_t platform_ms) {
  const int32_t now = engine_time.load(std::memory_order_relaxed);
  bool merged = false;
  // Only an entry still waiting may be changed or compared; once read has caught up with write,
  // the newest has been taken.
  if (ms.read != ms.write) {
    midi_queue_entry& last = ms.queue[ms.write];
    // Time is cut into fixed 20 ms slots: 100 and 119 share slot 5, while 120 opens slot 6.
    const bool same_slot = last.time / 20 == now / 20;
    // Only the newest entry is looked at, so controllers arriving as A, B, A stay three entries. A
    // merge keeps the first time and device and takes the latest value.
    if (same_slot && last.controller == c) {
      last.value = v;
      merged = true;
    } else if (!same_slot && last.controller == c && last.value == v) {
      // The same value repeated in another slot is dropped altogether, from the monitor too.
      return;
    }
  }
  if (!merged) {
    const int32_t next = (ms.write + 1) % midi_queue_size;
    // Full (1,023 waiting): the new message goes, the waiting ones stay.
    if (next == ms.read) {
      if (!ms.full_logged) {
        // One log line per overflow; the next take or clear arms it again.
        ms.full_logged = true;
        log_msg("!! midi queue full - message dropped !!");
      }
      return;
    }
    ms.write = next;
    ms.queue[next] = {now, c, v, static_cast<uint8_t>(device & 0xFF)};
  }
  // Merged changes are shown as well, though the queue holds them as one entry. Change 256
  // overwrites slot 0.
  ms.shown[ms.shown_count % shown_max] = {c, v, static_cast<uint8_t>(device & 0xFF), now, platform_ms};
  // The count stops at its maximum, since overflowing it could make the ring index negative.
  if (ms.shown_count < INT32_MAX) ++ms.shown_count;
}

void show(const shown_msg& m) {
  if (disp_has_gui) {
    // Each controller reaches the GUI in the frame that shows it.
    midi_gui_input = {5, m.controller, m.value};
    gui_input.kind = 5;
    gui_input.controller = m.controller;
    gui_input.value = m.value;
    gui_dispatch_input();
  }
  char name[64];
  const char* known = midi_control_name_by_cc(m.controller);
  if (known) str_copy(name, 33, known);  // cut to 32 characters
  else std::snprintf(name, sizeof name, "cc %d (%x)", m.controller, m.controller);
  for (int i = 0; i < midi_monitor_lines - 1; ++i) midi_monitor.lines[i] = midi_monitor.lines[i + 1];
  midi_monitor_line& l = midi_monitor.lines[midi_monitor_lines - 1];
  str_copy(l.name, sizeof l.name, name);
  std::snprintf(l.value, sizeof l.value, "%d", m.value);
  midi_monitor.time = m.platform_ms;
  ++midi_monitor.count;
  midi_monitor_entry e{};
  str_copy(e.name, sizeof e.name, name);
  e.controller = m.controller;
  e.value = m.value;
  e.device = m.device;
  e.time = m.time;
  // Index 0 is the oldest entry, both while the list fills and once it shifts.
  if (midi_monitor.list_count < midi_monitor_list_max) {
    midi_monitor.list[midi_monitor.list_count++] = e;
  } else {
    std::memmove(midi_monitor.list, midi_monitor.list + 1, sizeof(midi_monitor_entry) * (midi_monitor_list_max - 1));
    midi_monitor.list[midi_monitor_list_max - 1] = e;
  }
}

void layer_callback(int device, plat_midi_msg m) {
  app_midi_in_proc(device, m.status, m.data1, m.data2);
}
}  // namespace

void app_midi_in_proc(int device, uint8_t status, uint8_t data1, uint8_t data2) {
  if (!midi_in_enabled.load()) return;
  if (!interactive.load(std::memory_order_relaxed)) {
    midi_in_enabled.store(0);
    return;
  }
  // Only the second data byte is cut to 7 bits; the first is passed on as it came.
  data2 &= 0x7F;
  const int32_t sync = midi_sync_device.load();
  // While the hold is on, the sync device serves the clock alone: its notes and controller changes
  // end here too.
  if (bpm_hold.load(std::memory_order_relaxed) && sync >= 0 && device == sync && eng_ready.load()) {
    std::lock_guard<std::mutex> g(ms.lock);
    clock_message(status, plat_midi_time());
    return;
  }
  // System messages stop here, including clock from any other device.
  if (status >= 0xF0) return;
  const int32_t launch = midi_launch_device.load();
  // Everything else from the launch device goes to its latch, so its controllers never enter the
  // queue.
  if (launch >= 0 && device == launch) {
    lp_latch_message(status, data1, data2);
    return;
  }
  if (status >= 0x90 && status <= 0x9F) {
    midi_latch_note(status, data1, data2);
    return;
  }
  if (status >= 0xB0 && status <= 0xBF) {
    std::lock_guard<std::mutex> g(ms.lock);
    controller_message(data1, data2, device, plat_midi_time());
  }
}

int app_midi_in_open_all() {
  app_midi_in_close_all();
  midi_sync_device.store(-1);
  midi_launch_device.store(-1);
  // The positions are used below: devices[1] becomes the launch device and devices[2] the sync
  // device.
  const char* const keys[3] = {"midi_control_device", "midi_launch_device", "midi_sync_device"};
  bool wanted = false;
  for (const char* k : keys) wanted |= cfg_has(k) && cfg_get(k)[0];
  if (!wanted) {
    log_msg("> midi < no input named (midi_control_device, midi_launch_device, midi_sync_device) - no midi input");
    return 0;
  }
  if (!plat_midi_open("Sormandelix")) {
    log_msg("> midi < %s - no midi input", plat_midi_error());
    return 0;
  }
  plat_midi_set_callback(layer_callback);
  char names[3][64] = {};
  int devices[3] = {-1, -1, -1};
  for (int k = 0; k < 3; ++k) {
    if (!cfg_has(keys[k]) || !cfg_get(keys[k])[0]) continue;
    str_copy(names[k], sizeof names[k], cfg_get(keys[k]));
    // If control and sync name the same port, both get the same number and the port is connected
    // once. A name that failed before still has -1 and is tried again.
    for (int j = 0; j < k; ++j)  // one port named twice is one device
      if (devices[j] >= 0 && !std::strcmp(names[j], names[k])) devices[k] = devices[j];
    if (devices[k] >= 0) continue;
    // The number grows only after a successful connection, so device numbers have no gaps.
    if (midi_in_count >= midi_in_max || !plat_midi_connect(names[k], midi_in_count)) {
      log_msg("! midi input %s not found", names[k]);
      continue;
    }
    log_msg(". midi input %d: %s", midi_in_count, names[k]);
    devices[k] = midi_in_count++;
  }
  midi_launch_device.store(devices[1]);
  midi_sync_device.store(devices[2]);
  if (!midi_in_count) {
    plat_midi_close();
    return 0;
  }
  midi_in_open.store(1);
  return 1;
}

void app_midi_in_close_all() {
  // The callback is detached before the layer closes. The sync and launch numbers are left alone
  // here; app_midi_in_open_all resets them.
  plat_midi_set_callback(nullptr);
  plat_midi_close();
  midi_in_count = 0;
  midi_in_open.store(0);
}

void app_midi_frame() {
  publish();
  shown_msg shown[shown_max];
  int32_t n = 0, skipped = 0, timeline = 0;
  {
    std::lock_guard<std::mutex> g(ms.lock);
    // Taken only when a beat was measured, so without clock messages clock_bpm keeps its value.
    if (ms.bpm_new) clock_bpm = ms.bpm;
    if (ms.ticks_new) {
      clock_beat_tick = ms.beat_tick;
      clock_tick_count = ms.tick_pos;
    }
    ms.bpm_new = ms.ticks_new = false;
    timeline = ms.timeline;
    ms.timeline = 0;
    // A flood keeps its newest changes: the ones before them would scroll out of the monitor.
    n = ms.shown_count < shown_max ? ms.shown_count : shown_max;
    skipped = ms.shown_count - n;
    // With 300 changes, n is 256 and skipped 44, so changes 44 to 299 are copied in arrival order.
    for (int32_t i = 0; i < n; ++i) shown[i] = ms.shown[(skipped + i) % shown_max];
    ms.shown_count = 0;
  }
  // A restart is a stop followed by a start. This and show run outside the lock, because
  // std::mutex is not recursive and a handler calling one of the queue functions would deadlock.
  if (timeline) gui_timeline_stop();
  if (timeline == 1) gui_timeline_start();
  // show counts the changes it is given, so only the skipped ones are added here.
  midi_monitor.count += static_cast<uint32_t>(skipped);
  for (int32_t i = 0; i < n; ++i) show(shown[i]);
}

int app_midi_queue_take(midi_queue_entry* out) {
  std::lock_guard<std::mutex> g(ms.lock);
  if (ms.read == ms.write) return 0;
  // Advances before reading, as controller_message advances before writing. A null out discards
  // the entry.
  ms.read = (ms.read + 1) % midi_queue_size;
  if (out) *out = ms.queue[ms.read];
  ms.full_logged = false;
  return 1;
}

int app_midi_queue_count() {
  std::lock_guard<std::mutex> g(ms.lock);
  // Adding the size keeps the difference positive after a wrap: write 2 and read 1020 give 6.
  return (ms.write - ms.read + midi_queue_size) % midi_queue_size;
}

// Clock state and changes waiting for the monitor stay; app_midi_reset clears those as well.
void app_midi_queue_clear() {
  std::lock_guard<std::mutex> g(ms.lock);
  std::memset(ms.queue, 0, sizeof ms.queue);
  ms.read = ms.write = 0;
  ms.full_logged = false;
}

void app_midi_reset(uint32_t now_ms) {
  {
    std::lock_guard<std::mutex> g(ms.lock);
    ms.read = ms.write = 0;
    ms.full_logged = false;
    ms.shown_count = 0;
    ms.bpm = 0;
    ms.bpm_new = ms.ticks_new = false;
    ms.beat_tick = ms.tick_pos = 0;
    // now_ms must be on the clock of plat_midi_time, because the next beat's length is measured
    // from it.
    ms.last_beat = now_ms;
    ms.timeline = 0;
  }
  midi_monitor = midi_monitor_t{};
  midi_gui_input = midi_gui_input_t{};
  midi_in_enabled.store(1);
  publish();
}

// Holds only until the next publish, which stores eng_time_ms again.
void app_midi_set_engine_time(int32_t ms_now) { engine_time.store(ms_now, std::memory_order_relaxed); }
