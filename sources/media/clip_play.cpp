// Clip playback: starting and letting go of clips, the play position that follows the engine
// clock with speed, rewind and direction, the ends of the loop range, and the frame to show.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/num.h"
#include "core/rng.h"
#include "core/str.h"
#include "sources/media/aviplay.h"
#include "sources/media/media_panel.h"
#include "sources/media/vec_file.h"

// aviplay_reset copies these defaults into a row, so a change reaches a row only at its next
// reset.
int32_t avi_bank_start = 0;
int32_t avi_xfade_default = 0;
int32_t avi_xfade_time_default = 1000;
aviplay_params aviplay_live;

namespace {
// Returns the count after the change, which avi_clip_release needs to know whether it was the last
// user. fetch_add itself gives the old value.
int32_t users_add(avi_clip* c, int32_t d) {
  return std::atomic_ref<int32_t>(c->users).fetch_add(d) + d;
}

bool deint(const aviplay_params* p) {
  return p->clip >= 0 && p->clip < avi_clip_count && avi_clips[p->clip].deinterlace;
}


// Whole-range wrap for a loop range of at least two positions; a shorter or inverted range
// holds its start, so neither the wrap nor the modulo can spin or divide by zero.
bool range_ok(int32_t lo, int32_t hi) { return static_cast<int64_t>(hi) - lo >= 1; }

// The release comes first because it sets the row to no clip; a running group timer may then start
// another one at once.
void stop_at_end(aviplay_params* p) {
  avi_clip_release(p);
  if (avi_vec_file.load() >= 0) aviplay_vec_close();
  p->scratch = 0;
  p->rewind_forward = 0;
  p->rewind_backward = 0;
  if (p->group_timer != 0) avi_group_pick(p);
}
}  // namespace

// Zeroes the whole row, then sets the fields whose idle value is not 0. It closes nothing: a row
// that still holds a clip must go through avi_clip_release first, or its reader and its share in
// the clip's user count are lost.
void aviplay_reset(aviplay_params* p) {
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  p->xfade = static_cast<uint8_t>(avi_xfade_default);
  p->bank = avi_bank_start;
  p->frame_start = p->frame_end = -1;
  p->fps_scale_pending = -1;
  p->xfade_start = -1;
  p->clip = -1;
  p->group_interval = 10000;
  p->xfade_time = avi_xfade_time_default;
  p->frame = 0;
}

// Gives the loop range in play positions, both ends included. A de-interlaced clip has two
// positions per frame, so frames 0 to 9 become positions 0 to 18.
void avi_loop_range(const aviplay_params* p, int32_t* lo, int32_t* hi) {
  *lo = p->frame_start;
  *hi = p->frame_end;
  if (deint(p)) {
    *lo = num_trunc_i32(static_cast<double>(*lo) * 2);
    *hi = num_trunc_i32(static_cast<double>(*hi) * 2);
  }
}

// Compares path and name exactly and returns the first match in table order. skip leaves one clip
// out, so next and prev names can lead to another clip of the same name; -1 skips none.
int32_t avi_clip_find(const char* text, int32_t skip) {
  for (int32_t i = 0; i < avi_clip_count; ++i) {
    if (i == skip) continue;
    if (!std::strcmp(avi_clips[i].path, text) || !std::strcmp(avi_clips[i].name, text)) return i;
  }
  return -1;
}

namespace {
bool same_folded(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (str_lower_char(*a) != str_lower_char(*b)) return false;
  // Equal only when both texts end together, so a mere prefix does not match.
  return *a == *b;
}
}  // namespace

// Turns a text into a clip index, trying the exact name, the name without regard to case, and then
// a file of the data folder, which is added to the table if it is not there yet. Returns -1 after
// logging the reason.
int32_t avi_clip_named(const char* text) {
  if (!text || !text[0]) {
    log_msg("aviplay: a file line names no clip");
    return -1;
  }
  int32_t n = avi_clip_find(text, -1);
  for (int32_t i = 0; n < 0 && i < avi_clip_count; ++i)
    if (same_folded(avi_clips[i].path, text) || same_folded(avi_clips[i].name, text)) n = i;
  if (n >= 0) return n;
  // A clip file of the data folder, as the lists name it: lower case, forward slashes.
  char file[sizeof avi_clips[0].path];
  str_copy(file, text);
  for (char* p = file; *p; ++p) *p = *p == '\\' ? '/' : str_lower_char(*p);
  const char* rest = file;
  // Both prefixes are optional: dat/aviplay/a.avi, aviplay/a.avi and a.avi all leave a.avi.
  if (!std::strncmp(rest, "dat/", 4)) rest += 4;
  if (!std::strncmp(rest, "aviplay/", 8)) rest += 8;
  // A quote is refused because the name is put between quotes in the list line below, where it
  // would end the name early.
  if (!rest[0] || !file_name_is_confined(rest) || std::strchr(rest, '"')) {
    log_fmt("AVIPLAY: %s not allowed", text);
    return -1;
  }
  char path[sizeof avi_clips[0].path + 16];
  std::snprintf(path, sizeof path, "dat/aviplay/%s", rest);
  // Searched again in the spelling the table stores, so a file already listed is not added twice.
  n = avi_clip_find(path, -1);
  if (n >= 0) return n;
  char lookup[sizeof path];
  std::snprintf(lookup, sizeof lookup, "aviplay/%s", rest);
  if (!file_exists(lookup)) {
    log_fmt("aviplay: no clip %s - neither a clip of the list nor a file in dat/aviplay/", text);
    return -1;
  }
  if (avi_clip_count >= AVI_MAX_CLIPS) {
    log_msg("aviplay: clip table full (%d clips) - %s not added", static_cast<int>(AVI_MAX_CLIPS), text);
    return -1;
  }
  // The file joins the table in the next free slot, as a list line "_ _ <file>" would put it.
  char line[sizeof path + 8];
  std::snprintf(line, sizeof line, "_ _ \"%s\"", rest);
  // The parser returns nothing, so a grown count is the sign of success, and the old count is the
  // index of the new clip.
  const int32_t before = avi_clip_count;
  avi_clip_parse_line(line, nullptr, 1);
  if (avi_clip_count == before) {
    log_fmt("aviplay: no free clip slot for %s", text);
    return -1;
  }
  return before;
}

// Opens the row's own reader and refreshes the size, length and rate kept in the shared clip
// record. A failure marks the clip with open_failed, which makes avi_clip_select refuse it from
// then on.
int avi_row_open(aviplay_params* p, int32_t n) {
  avi_clip* c = &avi_clips[n];
  if (avi_open(c->path, &p->stream) != 0) {
    log_fmt("AVI %s UNKNOWN CODEC", c->path);
    c->opened = 0;
    c->open_failed = 1;
    return -1;
  }
  c->width = p->stream.width;
  c->height = p->stream.height;
  c->frame_count = p->stream.length;
  // The rate counts positions, two per frame when de-interlacing: 25 frames a second become 50.
  // frame_count stays in frames.
  c->fps = c->deinterlace ? p->stream.fps * 2 : p->stream.fps;
  if (p->stream.length < 2) {
    log_fmt("AVI AT LEAST 2 FRAMES LONG :-) (%s)", c->path);
    c->opened = 0;
    c->open_failed = 1;
    avi_close(&p->stream);
    return -1;
  }
  c->opened = 1;
  c->open_failed = 0;
  return 0;
}

// Gives up the row's reader and its share in the clip. The last user also frees the scaling table,
// which belongs to the clip and serves all rows that play it. A row without a valid clip is just
// set to -1.
void avi_clip_release(aviplay_params* p) {
  if (p->clip < 0 || p->clip >= avi_clip_count) {
    p->clip = -1;
    return;
  }
  avi_clip* c = &avi_clips[p->clip];
  {
    // A close asked for during the render pass must not pull the reader or the buffers from
    // under a render: both change only under the lock.
    std::lock_guard<std::mutex> hold(avi_clip_lock);
    const int32_t left = users_add(c, -1);
    // Every row has a reader of its own: it goes with the row's clip.
    avi_close(&p->stream);
    if (left <= 0) {
      c->opened = 0;
      delete[] c->scale_buffer;
      c->scale_buffer = nullptr;
      c->field_buffer = nullptr;
      // Brings a count that fell below zero back to zero: -1 gets 1 added.
      if (left < 0) users_add(c, -left);
    }
  }
  p->frame_bits = nullptr;
  p->clip = -1;
  p->frame = 0;
}

// Starts clip n in the row. A bad index or a clip that failed before returns early and leaves the
// present clip playing; a failure to open comes after the release and leaves the row empty.
void avi_clip_select(aviplay_params* p, int32_t n) {
  if (n < 0 || n >= avi_clip_count) return;
  avi_clip* c = &avi_clips[n];
  if (c->open_failed) return;
  const int32_t kept = p->frame_asked;
  avi_clip_release(p);
  if (avi_vec_file.load() >= 0) aviplay_vec_close();
  if (avi_row_open(p, n) != 0) return;
  if (!p->stream.open) return;
  // The first user builds the table and later rows share it. This needs the size that avi_row_open
  // has just stored, and the clip lock must not be held here, since the build takes it itself.
  if (c->users == 0) avi_scale_map_build(n);
  p->clip_length = c->frame_count;
  p->clip = n;
  p->ref_time = eng_time_ms;
  // A start or end time in milliseconds overrides the frame number: 2000 ms at a rate of 25 gives
  // 50.
  if (c->start_time != -1) c->start_frame = num_trunc_i32(std::trunc(c->start_time * c->fps / 1000.0));
  if (c->end_time != -1) c->end_frame = num_trunc_i32(std::trunc(c->end_time * c->fps / 1000.0));
  if ((c->start_frame != -1 && c->end_frame != -1 && c->end_frame < c->start_frame) ||
      c->start_frame >= c->frame_count) {
    log_msg("aviplay: illegal start/end frame/time");
    c->start_frame = c->end_frame = -1;
  }
  p->clip_start = c->start_frame == -1 ? 0 : c->start_frame;
  // With 100 frames, start 10 and end 19, the length becomes 19 - 10 + 1 = 10. An end at or past
  // the last frame leaves the length running to the end of the file.
  p->clip_length = c->frame_count - p->clip_start;
  if (c->end_frame != -1 && c->end_frame < c->frame_count)
    p->clip_length = c->end_frame - p->clip_start + 1;
  // The loop range is relative to clip_start, which avi_frame_choose adds back when it names the
  // source frame.
  p->frame_start = c->range_start != -1 ? c->range_start - p->clip_start : 0;
  p->frame_end = c->range_end != -1 ? c->range_end - p->clip_start : p->clip_length - 1;
  p->direction = 0;
  int32_t lo, hi;
  avi_loop_range(p, &lo, &hi);
  p->ref_frame = p->frame = p->keep_frame ? kept : lo;
  // Counted only once the start has succeeded, so the failed paths above have no share to give
  // back.
  users_add(c, 1);
  p->solo = c->direct_stream;
  p->rewind_forward = p->rewind_backward = p->touch_offset = 0;
  if (p->xfade) p->xfade_start = eng_time_ms;
}

// Picks a random clip of the row's group in two passes: the first counts the members, the second
// walks to the one drawn. An empty group stops the timer; otherwise it is set again even if the
// clip could not be started, so another pick follows after the interval.
void avi_group_pick(aviplay_params* p) {
  int32_t count = 0;
  for (int32_t i = 0; i < avi_clip_count; ++i)
    if (!std::strcmp(avi_clips[i].group, p->group_name)) ++count;
  if (count == 0) {
    p->group_timer = 0;
    return;
  }
  int32_t k = eng_rand() % count;
  for (int32_t i = 0; i < avi_clip_count; ++i) {
    if (std::strcmp(avi_clips[i].group, p->group_name)) continue;
    if (k-- == 0) {
      avi_clip_select(p, i);
      break;
    }
  }
  p->group_timer = p->group_interval;
}

// Moves the row on by one step: group timer, rewind, speed change, new position, then the ends of
// the range. The position is worked out from ref_time and ref_frame each time and not added up, so
// whatever changes speed or direction has to set that pair anew.
void avi_tick(aviplay_params* p, int32_t time_step) {
  const int32_t now = eng_time_ms;
  if (p->group_timer != 0) {
    p->group_timer -= time_step;
    if (p->group_timer <= 0) {
      avi_group_pick(p);
      if (p->clip == -1) return;
    }
  }
  if (p->clip < 0 || p->clip >= avi_clip_count) return;
  avi_clip* c = &avi_clips[p->clip];
  if (p->stop_export_at_end && eng_video_export == 0) p->stop_export_at_end = 0;
  // Rewinding shifts the reference time, not the frame. The sign follows the direction, so forward
  // raises the position and backward lowers it whichever way the clip plays.
  if (p->rewind_forward != 0) p->ref_time += p->direction == 0 ? -p->rewind_forward : p->rewind_forward;
  if (p->rewind_backward != 0)
    p->ref_time += p->direction == 0 ? p->rewind_backward : -p->rewind_backward;
  // A new speed is first noted as pending and takes force on a later tick that finds it unchanged.
  // The reference pair is reset then, so time already played is not counted again at the new
  // speed.
  if (p->fps_scale == p->fps_scale_pending) {
    p->fps_scale_in_force = p->fps_scale;
    p->ref_time = now;
    p->ref_frame = p->frame;
    p->fps_scale_pending = -1;
  }
  if (p->fps_scale != p->fps_scale_in_force) p->fps_scale_pending = p->fps_scale;

  if (!p->scratch) {
    // The factor is 1/128, so a scale of 0 plays at the clip's rate, 128 at twice that, and -128
    // stands still. At a rate of 25 and scale 0, s is 40 ms and 200 ms move 5 positions.
    const double speed = (p->fps_scale_in_force + 128) * 0.0078125 * c->fps;
    const double s = 1000.0 / speed;
    const double elapsed = static_cast<double>(now - p->ref_time) / s;
    const double sign = p->direction == 0 ? 1.0 : -1.0;
    const float base = static_cast<float>(p->touch_offset) + static_cast<float>(p->ref_frame);
    // The self-comparison fails only for NaN, which then counts as no time passed. The limits
    // below keep the result inside the range of int32_t.
    double pos = static_cast<double>(base) + sign * (elapsed == elapsed ? elapsed : 0.0);
    if (pos > 2e9) pos = 2e9;
    if (pos < -2e9) pos = -2e9;
    p->frame_pos = static_cast<float>(pos);
    p->frame = num_trunc_i32(p->frame_pos);
  } else {
    // While scratching, the clock is ignored and the position moves only by jog, which is used up
    // here, and by touch_offset.
    p->manual_frame += p->jog;
    p->frame = p->manual_frame + p->touch_offset;
    p->jog = 0;
  }

  int32_t lo, hi;
  avi_loop_range(p, &lo, &hi);
  // Both ends count, so 0 to 9 is 10 wide; 64 bits keep the difference from overflowing.
  const int64_t width = static_cast<int64_t>(hi) - lo + 1;
  if (p->frame > hi) {
    if (p->stop_export_at_end) {
      p->stop_export_at_end = 0;
      eng_video_export = 2;
    }
    // A named follower goes before looping. The playing clip is left out of the search.
    if (c->next[0]) {
      const int32_t n = avi_clip_find(c->next, p->clip);
      if (n < 0)
        log_fmt("AVIPLAY: next file %s not found", c->next);
      else
        avi_clip_select(p, n);
    } else if (!c->loop) {
      stop_at_end(p);
    } else if (!c->pingpong) {
      p->ref_time = now;
      p->ref_frame = lo;
      // Position 12 in the range 0 to 9 shows 0 + 3 % 10 - 1 = 2 on this tick, while the reference
      // pair restarts from lo.
      p->frame = width >= 2 ? static_cast<int32_t>(lo + (static_cast<int64_t>(p->frame) - hi) % width - 1)
                            : lo;
      if (p->rewind_forward == 0) p->direction = 0;
      if (p->xfade) p->xfade_start = now;
    } else {
      p->ref_time = now;
      p->direction = 1;
      p->ref_frame = p->frame = range_ok(lo, hi) ? hi : lo;
    }
    return;
  }
  if (p->frame < lo) {
    if (p->stop_export_at_end) {
      p->stop_export_at_end = 0;
      eng_video_export = 2;
    }
    if (c->prev[0]) {
      const int32_t n = avi_clip_find(c->prev, p->clip);
      if (n < 0) {
        log_msg("AVIPLAY: prev file %s not found for %s", c->prev, c->path);
      } else {
        avi_clip_select(p, n);
        // The selection can leave the row without a clip. Direction and frame are set after it,
        // because avi_clip_select starts at lo and forwards, while here play goes on backwards
        // from the last position.
        if (p->clip != -1) {
          p->ref_time = now;
          p->direction = 1;
          int32_t l2, h2;
          avi_loop_range(p, &l2, &h2);
          p->ref_frame = p->frame = h2;
        }
      }
    } else if (!c->loop) {
      stop_at_end(p);
    } else if (!c->pingpong) {
      p->ref_time = now;
      // The mirror of the forward wrap: -3 in the range 0 to 9 gives 9 - 3 % 10 + 1 = 7. Here the
      // reference frame takes the wrapped position too.
      p->frame = p->ref_frame =
          width >= 2 ? static_cast<int32_t>(hi - (static_cast<int64_t>(lo) - p->frame) % width + 1) : lo;
      if (p->rewind_backward == 0) p->direction = 1;
      if (p->xfade) p->xfade_start = now;
    } else {
      p->ref_time = now;
      p->direction = 0;
      p->ref_frame = p->frame = range_ok(lo, hi) ? lo + 1 : lo;
    }
  }
}

// Works out what to show without touching p->frame, so jitter and mouse offset never build up from
// one render to the next. The row must hold a valid clip, which avi_render checks first.
void avi_frame_choose(aviplay_params* p, int32_t mouse_x, int32_t* position, int32_t* source) {
  int32_t lo, hi;
  avi_loop_range(p, &lo, &hi);
  // A panel's preview jitters from a sequence of its own: the engine's stays the show's.
  static thread_local uint32_t preview_seed = 1;
  const bool preview = media_preview_rendering() != 0;
  int64_t f = p->frame;
  // The jitter only looks back: a draw of 5 shows the position 21 earlier.
  if (p->rand_frame) f = f - 16 - ((preview ? eng_rand_r(&preview_seed) : eng_rand()) % 32);
  // The middle of the screen adds nothing, the left edge adds about half the range and the right
  // edge takes about half away. The width check keeps the divisor above zero.
  if (p->mouse_pos && screen_width > 1)
    f += static_cast<int64_t>(hi - lo) * (screen_width / 2 - mouse_x) / (screen_width - 1);
  if (range_ok(lo, hi)) {
    // The repeated subtraction by the width, done in one step.
    const int64_t w = static_cast<int64_t>(hi) - lo;
    // This wrap steps by hi - lo, one less than the width in avi_tick: in 0 to 9, position 12
    // becomes 3 and -1 becomes 8.
    if (f > hi) f -= ((f - hi + w - 1) / w) * w;
    if (f < lo) f += ((lo - f + w - 1) / w) * w;
  } else {
    f = lo;
  }
  const int32_t pos = static_cast<int32_t>(f);
  avi_clip* c = &avi_clips[p->clip];
  // Rows of one clip render on different threads: the shared field is written whole.
  if (!preview) std::atomic_ref<int32_t>(c->decoded_frame).store(pos, std::memory_order_relaxed);
  // Two positions share a source frame when de-interlacing: 6 and 7 both read frame 3, and
  // avi_render picks the field from the position's lowest bit.
  const int32_t src = c->deinterlace ? (pos >> 1) : pos;
  *position = pos;
  *source = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(src) + p->clip_start,
                                                     INT32_MIN, INT32_MAX));
}
