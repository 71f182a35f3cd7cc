// Record-list and time events with any value from any origin, and preset files of any text:
// nothing crashes, the insert time base is back to none, a refused name inserts nothing, a
// seek or goto leaves the clock within what it holds, a replay loop taken can run, and a
// preset's note is a byte the searches find again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "control/control.h"
#include "control/evt_script.h"
#include "control/launcher.h"
#include "control/rec_line.h"
#include "core/script_define.h"
#include "core/clock.h"
#include "core/file.h"
#include "fuzz/fuzz_tempdir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("sorm-fuzz-script-");
  std::filesystem::create_directories("dat/s");
  FILE* f = std::fopen("dat/s/a.ctl", "wb");
  if (!f) std::abort();
  std::fputs("00:00:01.000,log,a\n+$x,log,b\nlog,c\n", f);
  std::fclose(f);
  // Names that are no regular file, or too large, must be refused without blocking.
  std::filesystem::create_directories("dat/s/dir.ctl");
  if (::mkfifo("dat/s/pipe.ctl", 0600) != 0) std::abort();
  f = std::fopen("dat/s/big.ctl", "wb");
  if (!f) std::abort();
  std::fclose(f);
  std::filesystem::resize_file("dat/s/big.ctl", (uintmax_t{16} << 20) + 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2048) return 0;
  static void (*const handlers[])(rec_event*) = {
      evt_insert, evt_insert_plus, evt_insert_rand,       evt_goto,   evt_module_position,
      evt_module_instrument, evt_timeline_delete_up, evt_cmd, evt_define, evt_preset,
      evt_seek,   evt_replay_loop};
  constexpr size_t count = sizeof handlers / sizeof handlers[0];
  const uint8_t pick = data[0];
  std::string value(reinterpret_cast<const char*>(data + 2), size - 2);
  value.resize(std::strlen(value.c_str()));  // a record's value ends at its first zero byte
  rec_clear();
  eng_time_ms = 1000;
  eng_time_d = 1000;
  rec_insert(500, "log", "x", 1);
  rec_insert(1500, "log", "y", 0);
  rec_event ev{};
  ev.time = static_cast<int32_t>(data[1]) * 37 - 2000;
  ev.name = const_cast<char*>("x");
  ev.value = (pick & 0x80) ? nullptr : value.data();
  ev.origin = static_cast<uint8_t>((pick >> 4) % 6);
  handlers[(pick & 0x0F) % count](&ev);
  if (insert_base_time != -1) std::abort();
  // A loop taken is one the clock can run: a start before its end, within what it holds.
  const rec_range_loop_t& loop = rec_range_loop;
  if (loop.on && (loop.start < 0 || loop.end <= loop.start || loop.end > clock_time_max)) std::abort();
  // A seek or goto leaves the clock within what it holds.
  if (eng_time_ms < 0 || eng_time_ms > clock_time_max) std::abort();
  const bool insert = (pick & 0x0F) % count <= 2;
  const bool outside = ev.origin == rec_origin_osc || ev.origin == rec_origin_midi;
  if (insert && outside && ev.value && !file_name_is_confined(ev.value)) {
    // Refused: the two events put there above are all there is.
    int n = 0;
    for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) ++n;
    if (n != 2) std::abort();
  }
  // The same text as a preset file.
  FILE* f = std::fopen("p.crs", "wb");
  if (!f) std::abort();
  std::fwrite(data + 2, 1, size - 2, f);
  std::fclose(f);
  lp_free_banks();
  if (lp_add_preset("p.crs", 0) == 0) {
    const uint8_t note = lp_banks[0].slots[0].midi_note;
    int32_t b = -1, s = -1;
    if (lp_find_by_note(note, &b, &s) != 0 || b != 0 || s != 0) std::abort();
    lp_launch_slot(0, 0, 0);
    lp_run_pending();
  }
  lp_free_banks();
  rec_clear();
  script_define_clear();
  clock_reset();
  module_state = {};
  rec_range_loop = {};
  return 0;
}
