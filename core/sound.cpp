#include "core/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/pack_format.h"
#include "core/spectrum.h"
#include "platform/plat_audio.h"
#include "platform/plat_file.h"

namespace {
double last_seek[snd_slot_count];
// Each slot's clock: where its spectrum is taken, apart from what the device has played.
struct slot_clock {
  double position;  // seconds
  uint32_t tick;    // the timer at the last start, seek or advance (real-time mode)
};
slot_clock clocks[snd_slot_count];
void snd_seek_reset(int32_t slot) {
  last_seek[slot] = 0.0;
  clocks[slot] = slot_clock{0.0, clock_timer()};
}

bool fixed_step() { return eng_video_export != 0 || eng_fps25 != 0; }

// The timer's progress since the slot's last start, seek or advance.
void advance_by_timer(slot_clock* c) {
  const uint32_t now = clock_timer();
  c->position += static_cast<double>(now - c->tick) / 1000.0;
  c->tick = now;
}
}  // namespace

snd_slot snd_slots[snd_slot_count];
int32_t snd_initialised = 0;

static_assert(sizeof(sound_spectrum) / sizeof(sound_spectrum[0]) >= spectrum_bins,
              "the spectrum holds every bin of the analyser");

namespace {
// The slots are 0..67; anything else is refused (once logged per call).
bool slot_ok(int32_t slot) {
  if (slot >= 0 && slot < snd_slot_count) return true;
  log_msg("> sound < slot %d refused", static_cast<int>(slot));
  return false;
}

void close_slot(snd_slot* s) {
  if (s->stream) {
    plat_audio_stop(s->stream);
    plat_audio_close(s->stream);
  }
  s->stream = nullptr;
  s->open = 0;
}

void clear_all() {
  for (snd_slot& s : snd_slots) s = snd_slot{0, nullptr};
  snd_initialised = 1;
}

// The content of a pack entry: plain entries are read in place, the others inflated. Either
// is refused, before it is read, when it holds more than a music file may.
bool read_pack_entry(const char* folded, std::vector<uint8_t>* out) {
  const pack_dir_entry* entry = nullptr;
  for (int32_t i = 0; i < pack_count && i < pack_max_entries; ++i)
    if (std::strcmp(pack_dir[i].name, folded) == 0) entry = &pack_dir[i];
  if (!entry || entry->size <= 0) return false;
  if (entry->flag == pack_flag_plain) {
    if (!file_size_fits(folded, entry->size, file_max_sound)) return false;
    const int fd = file_open_read(folded);
    if (fd < 0) return false;
    out->resize(static_cast<size_t>(entry->size));
    const bool ok = plat_read(fd, out->data(), entry->size) == entry->size;
    plat_close(fd);
    return ok;
  }
  uint8_t* buf = nullptr;
  const int32_t size = file_load_max(folded, &buf, 0, file_max_sound);
  if (size <= 0 || !buf) {
    file_free(buf, size < 0 ? 0 : size);
    return false;
  }
  out->assign(buf, buf + size);
  file_free(buf, size);
  return true;
}

// A disk file the decoder reads itself: its size is checked first, as the file layer does for
// the files it reads.
plat_audio_stream* open_disk(const char* path, char* err, size_t err_size) {
  if (!file_disk_fits(path, file_max_sound)) {
    std::snprintf(err, err_size, "%s is larger than a music file", path);
    return nullptr;
  }
  return plat_audio_open_file(path, err, err_size);
}

// Pack entry (played from memory), then "dat/", then the name as given.
plat_audio_stream* open_by_name(const char* name, char* err, size_t err_size) {
  if (file_is_absolute(name)) return open_disk(name, err, err_size);
  char folded[snd_name_max];
  file_fold_name(folded, sizeof folded, name);
  if (pack_entry_offset(folded) != 0) {
    std::vector<uint8_t> bytes;
    if (!read_pack_entry(folded, &bytes)) {
      std::snprintf(err, err_size, "can't read pack entry %s", folded);
      return nullptr;
    }
    return plat_audio_open_memory(bytes.data(), bytes.size(), err, err_size);
  }
  char loose[snd_name_max + 8];
  std::snprintf(loose, sizeof loose, "dat/%s", folded);
  if (plat_exists(loose)) return open_disk(loose, err, err_size);
  return open_disk(name, err, err_size);
}
}  // namespace

void snd_init() {
  if (snd_initialised) return;
  clear_all();
}

int snd_open(int32_t slot, const char* name) {
  if (!snd_initialised) clear_all();
  if (!slot_ok(slot)) return 1;
  snd_slot* s = &snd_slots[slot];
  // The old player stops and goes before the new one is built.
  if (s->open || s->stream) close_slot(s);
  if (!name || !name[0] || std::strlen(name) + 1 > static_cast<size_t>(snd_name_max)) {
    log_msg("> sound < bad file name");
    return 1;
  }
  char err[320] = {};
  plat_audio_stream* stream = open_by_name(name, err, sizeof err);
  if (!stream) {
    log_msg("> sound < %s", err[0] ? err : name);
    return 1;
  }
  s->stream = stream;
  s->open = 1;
  snd_seek_reset(slot);
  return 0;
}

void snd_play(int32_t slot) {
  if (!snd_initialised || !slot_ok(slot)) return;
  if (!snd_slots[slot].open) return;
  if (!plat_audio_playing(snd_slots[slot].stream)) clocks[slot].tick = clock_timer();
  plat_audio_play(snd_slots[slot].stream);
}

void snd_stop(int32_t slot) {
  if (!snd_initialised || !slot_ok(slot)) return;
  if (!snd_slots[slot].open) return;
  // In real time the stretch since the last frame was heard: the clock keeps it.
  if (plat_audio_playing(snd_slots[slot].stream) && !fixed_step()) advance_by_timer(&clocks[slot]);
  plat_audio_stop(snd_slots[slot].stream);
}

void snd_seek(int32_t slot, double seconds) {
  if (!snd_initialised || !slot_ok(slot)) return;
  if (!snd_slots[slot].open) return;
  plat_audio_seek(snd_slots[slot].stream, seconds);
  last_seek[slot] = seconds;
  // As the player takes it: negative (and NaN) is the start; the far end is held.
  double at = seconds >= 0.0 ? seconds : 0.0;
  if (at > 1e7) at = 1e7;
  clocks[slot] = slot_clock{at, clock_timer()};
}

double snd_position(int32_t slot) {
  if (slot < 0 || slot >= snd_slot_count || !snd_slots[slot].open) return 0.0;
  return clocks[slot].position;
}

int64_t snd_position_frame(int32_t slot) {
  return std::llround(snd_position(slot) * plat_audio_follow_rate);
}

double snd_last_seek(int32_t slot) {
  if (slot < 0 || slot >= snd_slot_count || !snd_slots[slot].open) return 0.0;
  return last_seek[slot];
}

bool snd_playing(int32_t slot) {
  if (!snd_initialised || slot < 0 || slot >= snd_slot_count) return false;
  return snd_slots[slot].open && plat_audio_playing(snd_slots[slot].stream);
}

void snd_release_all() {
  if (!snd_initialised) return;
  for (snd_slot& s : snd_slots)
    if (s.open || s.stream) close_slot(&s);
}

void snd_spectrum_update() {
  constexpr int total = sizeof(sound_spectrum) / sizeof(sound_spectrum[0]);
  constexpr int n = spectrum_fft_size;
  static float mix[2 * n], one[2 * n], mono[n];
  const bool fixed = fixed_step();
  const double step = 1.0 / (eng_fps_video < 1 ? 1 : eng_fps_video);
  bool any = false;
  for (int32_t slot = 0; snd_initialised && slot < snd_slot_count; ++slot) {
    snd_slot& s = snd_slots[slot];
    if (!s.open || !plat_audio_playing(s.stream)) continue;
    slot_clock& c = clocks[slot];
    if (fixed)
      c.position += step;
    else
      advance_by_timer(&c);
    if (!any) std::fill(std::begin(mix), std::end(mix), 0.0f);
    any = true;
    // Summed in slot order, as the device sums its streams.
    if (plat_audio_frames_at(s.stream, snd_position_frame(slot), one, n))
      for (int i = 0; i < 2 * n; ++i) mix[i] += one[i];
  }
  if (!any) {
    std::fill(sound_spectrum, sound_spectrum + total, 0.0f);
    return;
  }
  // The device's own mix: clipped, then the mean of the two channels.
  for (int i = 0; i < n; ++i)
    mono[i] = 0.5f * (std::clamp(mix[2 * i], -1.0f, 1.0f) + std::clamp(mix[2 * i + 1], -1.0f, 1.0f));
  spectrum_compute(mono, sound_spectrum);
  for (int i = spectrum_bins; i < total; ++i) sound_spectrum[i] = 0.0f;
}
