// The clip player's procedure: the message switch, the parameter lines that save and restore
// a row, and the row-closed and row-copied messages.
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/log.h"
#include "core/rng.h"
#include "core/str.h"
#include "gfx/raster.h"
#include "sources/media/aviplay.h"
#include "sources/media/aviplay_panel.h"
#include "sources/media/vec_file.h"

namespace {
// Writes the row as text lines that load_line takes back one at a time. The file line goes first
// because loading it selects the clip, and the loop and pingpong lines then act on the clip the
// row holds.
void save_lines(const aviplay_params* p, src_line_writer out) {
  // A clip path holds at most 127 characters, so "file," and the path fit; snprintf would cut
  // anything longer.
  char line[192];
  auto put = [&](const char* fmt, auto v) {
    std::snprintf(line, sizeof line, fmt, v);
    out(line);
  };
  if (p->clip < 0 || p->clip >= avi_clip_count) {
    out("nofile");
  } else {
    const avi_clip* c = &avi_clips[p->clip];
    put("file,%s", c->path);
    put("frame,%d", p->frame);
    // The range is written only where the row differs from its clip, so an unchanged row follows
    // the clip's own range when it is loaded.
    if (p->frame_start != c->start_frame) put("frame_start,%d", p->frame_start);
    if (p->frame_end != c->end_frame) put("frame_end,%d", p->frame_end);
    if (p->direction == 0) out("dir_forward");
    out(c->loop ? "loop" : "noloop");
    if (c->pingpong) out("pingpong");
    if (c->deinterlace) out("deinterlace");
  }
  if (p->rewind_forward) put("rewind_forward,%d", p->rewind_forward);
  if (p->rewind_backward) put("rewind_backward,%d", p->rewind_backward);
  if (p->rand_frame) out("rand_frame");
  if (p->mouse_pos) out("mouse_pos");
  put("fps_scale,%d", p->fps_scale);
  put("bank,%d", p->bank);
}

void load_line(aviplay_params* p, const char* text) {
  char name[64], value[512], third[64];
  str_field0(text, name);
  str_field1(text, value);
  str_field2(text, third);
  // Taken before the line is carried out: for a file line this is still the clip being replaced.
  // Lines that change clip settings do nothing when the row has no clip.
  const bool has_clip = p->clip >= 0 && p->clip < avi_clip_count;
  avi_clip* c = has_clip ? &avi_clips[p->clip] : nullptr;
  const int32_t number = str_atoi(value);
  if (!std::strcmp(name, "nofile")) {
    // Dropping the index alone would leave the clip counted as played and its reader open.
    avi_clip_release(p);
  } else if (!std::strcmp(name, "file")) {
    const int32_t n = avi_clip_named(value);
    // An unknown or refused name leaves the current clip playing.
    if (n < 0) return;
    if (avi_clips[n].open_failed) {
      log_fmt("aviplay: clip %s did not open before - not played", avi_clips[n].path);
      return;
    }
    const bool prev = !std::strcmp(third, "prev");
    // Read before the switch so that it belongs to the old clip. With "prev" as third field the
    // new clip continues there: a row that had asked for frame 120 starts the new clip at 120.
    const int32_t kept = p->frame_asked;
    avi_clip_select(p, n);
    if (prev) p->ref_frame = p->frame = kept;
  } else if (!std::strcmp(name, "frame")) {
    // The frame number and the current time are stored together as a new reference pair, so the
    // position counts from this moment.
    p->ref_time = eng_time_ms;
    p->ref_frame = number;
  } else if (!std::strcmp(name, "frame_start")) {
    p->frame_start = number;
  } else if (!std::strcmp(name, "frame_end")) {
    p->frame_end = number;
  } else if (!std::strcmp(name, "frame_rate")) {
    if (has_clip) p->stream.fps = std::atof(value);
  } else if (!std::strcmp(name, "dir_forward")) {
    p->direction = 0;
  } else if (!std::strcmp(name, "dir_backward")) {
    p->direction = 1;
  } else if (!std::strcmp(name, "loop")) {
    if (c) c->loop = 1;
  } else if (!std::strcmp(name, "noloop")) {
    if (c) c->loop = 0;
  } else if (!std::strcmp(name, "pingpong")) {
    if (c) c->pingpong = 1;
  } else if (!std::strcmp(name, "rewind_forward")) {
    p->rewind_forward = number;
  } else if (!std::strcmp(name, "rewind_backward")) {
    p->rewind_backward = number;
  } else if (!std::strcmp(name, "rand_frame")) {
    p->rand_frame = 1;
  } else if (!std::strcmp(name, "rand_seek")) {
    if (!c) return;
    int32_t lo, hi;
    avi_loop_range(p, &lo, &hi);
    // Both ends count, so a range of 10..19 has width 10, and a remainder of 3 gives frame 13. The
    // subtraction is done in 64 bits because extreme ends could overflow 32; an empty range falls
    // back to its low end.
    const int64_t width = static_cast<int64_t>(hi) - lo + 1;
    p->frame = p->ref_frame = width >= 1 ? static_cast<int32_t>(lo + eng_rand() % width) : lo;
    p->ref_time = eng_time_ms;
  } else if (!std::strcmp(name, "mouse_pos")) {
    p->mouse_pos = 1;
  } else if (!std::strcmp(name, "fps_scale")) {
    p->fps_scale = str_atoi_clamped(value, -128, 128);
  } else if (!std::strcmp(name, "bank")) {
    // The bank is clamped to 0..99, so 250 becomes 99.
    p->bank = str_atoi_clamped(value, 0, AVI_BANKS - 1);
  } else if (!std::strcmp(name, "load")) {
    // Parameter lines may arrive from outside (event lines over OSC): the file stays inside
    // the data folders.
    if (avi_clip_count < AVI_MAX_CLIPS) avi_clip_parse_line(value, nullptr, 1);
  }
}

// Turns a byte copy of another row into a row of its own. The copied handles are forgotten without
// closing, since the source row still uses them, and the clip is then opened afresh for this row.
void row_copied(aviplay_params* p) {
  p->frame_bits = nullptr;
  if (p->clip < 0 || p->clip >= avi_clip_count) {
    p->clip = -1;
    std::memset(&p->stream, 0, sizeof p->stream);
    return;
  }
  avi_clip* c = &avi_clips[p->clip];
  // The copied reader is the other row's: this row never closes or reads it.
  std::memset(&p->stream, 0, sizeof p->stream);
  // The copy is one more user of the clip, so it is counted before the open; the failure path
  // below can then go through the ordinary release.
  std::atomic_ref<int32_t>(c->users).fetch_add(1);
  if (c->open_failed || avi_row_open(p, p->clip) != 0) {
    // A row without an open reader must not keep the clip (it would render from nothing).
    c->opened = 0;
    avi_clip_release(p);
  }
}
// The host does not close rows before the shutdown: the readers and buffers rows still hold go
// here, before the library ends. The exchange buffer only ever holds another row's copy.
void shutdown_rows() {
  const int32_t self = src_registry_find("aviplay");
  // The last row is left out because it is the exchange buffer, whose handles belong to another
  // row.
  for (int32_t r = 0; r < source_row_count - 1; ++r) {
    if (source_rows[r].source != self || self < 0 || !source_rows[r].params) continue;
    auto* p = reinterpret_cast<aviplay_params*>(source_rows[r].params);
    if (p->clip != -1) avi_clip_release(p);
  }
  if (avi_vec_file.load() >= 0) aviplay_vec_close();
  avi_render_rows_release();
  // The table is emptied last, because releasing a row still needs its clip's record.
  avi_table_reset();
}
}  // namespace

// Handles one message for the row in the context, or for the live block when the context carries
// no parameters. Only the low byte of the message selects the case, and the result is 0 for every
// message.
int aviplay_proc(int32_t msg, source_ctx* ctx) {
  aviplay_params* p = ctx->params ? static_cast<aviplay_params*>(ctx->params) : &aviplay_live;
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      aviplay_init();
      break;
    case SRC_MSG_RESET:
      // Resets the live block even when the context points at another row's parameters.
      aviplay_reset(&aviplay_live);
      break;
    case SRC_MSG_TICK:
      if (p->clip != -1) avi_tick(p, ctx->time_step);
      break;
    case SRC_MSG_INPUT:
      avi_input(ctx, p);
      break;
    case SRC_MSG_RENDER:
      if (!ctx->frame || !*ctx->frame) break;
      if (p->clip == -1)
        gfx_clear(*ctx->frame);
      else
        avi_render(ctx, p);
      // Stored after either branch, so a row without a clip gets a black preview and not its last
      // picture.
      media_preview_store(&avi_row_previews, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_SAVE:
      if (ctx->write_line) save_lines(p, ctx->write_line);
      break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load_line(p, ctx->line);
      break;
    case SRC_MSG_CLOSE:
      if (p->clip != -1) avi_clip_release(p);
      // The vector file is not tied to one row: closing any row of this source closes it if it is
      // open.
      if (avi_vec_file.load() >= 0) aviplay_vec_close();
      break;
    case SRC_MSG_ROW_COPIED:
      row_copied(p);
      break;
    case SRC_MSG_SHUTDOWN:
      // Rows first, library second: their readers must be closed while the library is still up.
      shutdown_rows();
      avi_library_exit();
      break;
    case SRC_MSG_BUILD_PANEL:
      aviplay_build_panels(ctx);
      break;
    default:
      break;
  }
  // Published after every message, unknown ones included, and taken from the live block even when
  // the message was for another row.
  ctx->solo_request = aviplay_live.solo;
  ctx->live_block = &aviplay_live;
  ctx->block_size = sizeof aviplay_live;
  return 0;
}
