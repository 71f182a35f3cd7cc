// Fuzzes MIDI input: the bytes are decoded into short messages as a port's stream would be,
// in chunks of varying size with the running status carried over, and every message goes
// through the input callback from one of three devices (control, sync, pads). The queue, the
// monitor and the tempo are checked after each input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "control/midi_in.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/log.h"
#include "platform/plat_midi.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  log_set_stderr(false);
  cfg_reset();
  cfg_add_line("interactive");
  midi_sync_device.store(1);
  midi_launch_device.store(2);
  eng_ready.store(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 64 * 1024) return 0;
  clock_bpm_hold = data[0] & 1;
  clock_bpm = 90;
  app_midi_reset(0);
  uint8_t running = 0;
  plat_midi_msg msgs[64];
  size_t at = 1;
  int32_t engine_ms = 0;
  while (at < size) {
    const size_t chunk = 1 + data[at] % 40;
    ++at;
    const size_t n = chunk < size - at ? chunk : size - at;
    const int max = 1 + static_cast<int>(chunk % 64);
    const int got = plat_midi_decode(data + at, static_cast<int>(n), msgs, max, &running);
    check(got >= 0 && got <= max);
    for (int i = 0; i < got; ++i) {
      check(msgs[i].data1 < 128 && msgs[i].data2 < 128);
      app_midi_set_engine_time(engine_ms);
      app_midi_in_proc(static_cast<int>(msgs[i].status % 3), msgs[i].status, msgs[i].data1, msgs[i].data2);
      engine_ms += msgs[i].data1 % 30;
    }
    at += n;
    check(app_midi_queue_count() >= 0 && app_midi_queue_count() <= 1023);
    if (data[0] & 2) app_midi_frame();
  }
  app_midi_frame();
  check(clock_bpm >= 0 && clock_bpm <= 999);
  check(midi_monitor.list_count <= midi_monitor_list_max);
  for (const auto& l : midi_monitor.lines) check(strnlen(l.name, sizeof l.name) < sizeof l.name);
  midi_queue_entry e;
  int taken = 0;
  while (app_midi_queue_take(&e)) ++taken;
  check(taken <= 1023);
  return 0;
}
