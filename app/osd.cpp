/*
 * Paints the mouse cursor and the information panel at fixed positions over a finished frame.
 * osd_draw is the way in: it places the cursor, then goes on to osd_draw_info only if one of the
 * two overlay flags is set. The panel reads engine, mixer, MIDI, input and record state as it
 * stands at that moment, and finishes with the record list, the log and the frame-rate graph. Text
 * and lines go to the frame passed in but icons go to frame_target, so both must be the same
 * picture.
 */
#include "app/osd.h"

#include <cstring>

#include "app/ui.h"
#include "control/control.h"
#include "control/requests.h"
#include "core/midi_controls.h"
#include "control/midi_in.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/blitters.h"
#include "gfx/lines.h"
#include "gui/gui_font.h"
#include "control/mix_control.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/xfade.h"
#include "sources/host/source_host.h"

uint8_t& osd_show_cfg = osd_show;
uint8_t& osd_cursor = osd_mouse_cursor;
// Slots 1 to 6 mark the input focus, 0, 7 and 8 the loop, 9 is the cursor, 10 and 11 a lit and an
// unlit volume step. An empty slot is skipped by icon().
image osd_icons[12] = {};
// Oldest sample first, newest at index 127.
uint8_t osd_fps_history[128] = {};
uint8_t osd_step_disabled = 0;

namespace {
const uint8_t kWhite[3] = {255, 255, 255};
const uint8_t kDarkRed[3] = {128, 0, 0};
const uint8_t kGreen[3] = {0, 255, 0};

// Text printed as it stands (log lines and record values may hold '%').
void text(uint32_t* frame, int32_t x, int32_t y, int32_t font, const char* s) {
  gui_frame_print_text(frame, x, y, font, s);
}

void icon(int slot, int32_t x, int32_t y, uint8_t key) {
  const image& i = osd_icons[slot];
  if (!i.pixels || i.width <= 0 || i.height <= 0 || !frame_target) return;
  gfx_blit_grey8_keyed(frame_target, x, y, i.width, i.height, &i, 0, 0, key);
}

const char* row_name(int r) {
  const int32_t s = source_rows[r].source;
  if (s < 0 || s >= src_registry_count || !source_registry[s].name) return "<none>";
  return source_registry[s].name;
}

// Each call also shifts the history by one sample, so it belongs once in a drawn panel; while the
// panel is hidden the history stands still.
void fps_graph(uint32_t* frame) {
  std::memmove(osd_fps_history, osd_fps_history + 1, 127);
  const float fps = eng_fps_now;
  // A NaN rate fails both comparisons and is stored as 0, so the cast never sees it.
  osd_fps_history[127] = static_cast<uint8_t>(fps > 0 && fps < 2.0e9f ? static_cast<int64_t>(fps) : 0);
  for (int i = 0; i < 128; ++i) {
    // One unit is one pixel up from y 128; samples above 128 are cut at y 0.
    const int32_t top = 128 - osd_fps_history[i];
    gfx_line(frame, 256 + i, 128, 256 + i, top < 0 ? 0 : top, kWhite);
  }
  // The grid has a line every 10 frames per second and is drawn after the bars, so it stays
  // visible across them.
  for (int y = 128; y >= 8; y -= 10) gfx_line(frame, 256, y, 384, y, kDarkRed);
  int32_t px = 0, py = 0;
  // Joins the averages of 8 samples, newest group first. Eight samples of 60 in group 15 give sum
  // 480 and the point (383, 68). The first group only sets the starting point.
  for (int g = 15; g >= 0; --g) {
    int32_t sum = 0;
    for (int i = 0; i < 8; ++i) sum += osd_fps_history[g * 8 + i];
    const int32_t x = 256 + g * 8 + 7, y = 128 - sum / 8;
    if (g < 15) gfx_line(frame, px, py, x, y, kGreen);
    px = x;
    py = y;
  }
}
}  // namespace

void osd_draw(uint32_t* frame) {
  if (!frame) return;
  // Comes before the flag test, so the cursor shows without the panel. The offset puts the mouse
  // position at pixel (5, 5) of the icon.
  if (osd_cursor) icon(9, app_input.mouse_x - 5, app_input.mouse_y - 5, 0);
  if (!overlay_info_on && !osd_show_cfg) return;
  osd_draw_info(frame);
}

void osd_draw_records(uint32_t* frame) {
  text(frame, 0, 416, 0, "^^^ record");
  int shown = 0;
  // From the last line due (a list out of order may hold later ones before it: a bounded look).
  int looked = 0;
  for (const rec_event* e = rec_last_due(eng_time_ms); e && shown < 32 && looked < 4096;
       e = e->prev, ++looked) {
    // Skipped entries take no row but still count in looked, which bounds the walk.
    if (e->time > eng_time_ms || !e->name) continue;
    // rec_format_time is given no size, so its text and terminator must fit in these 16 bytes.
    char t[16];
    rec_format_time(t, e->time);
    if (e->value)
      gui_frame_printf(frame, 0, 400 - 8 * shown, 1, "%s,%s,%s\r\n", t, e->name, e->value);
    else
      gui_frame_printf(frame, 0, 400 - 8 * shown, 1, "%s,%s\r\n", t, e->name);
    ++shown;
  }
}

void osd_draw_log(uint32_t* frame) {
  text(frame, 320, 416, 0, "^^^ log");
  // Copies: the ring may drop a line while another thread logs.
  char lines[32][log_line_max];
  const int n = log_copy_newest(0, 32, lines);
  for (int shown = 0; shown < n; ++shown) text(frame, 320, 400 - 8 * shown, 1, lines[shown]);
}

void osd_draw_volume() {
  // Step i is lit above 10 * i: volume 35 lights four steps, 30 lights three, 0 none.
  for (int i = 0; i < 10; ++i) icon(mix_master_volume > 10 * i ? 10 : 11, 546 + 9 * i, 4, 1);
}

void osd_draw_info(uint32_t* frame) {
  if (!frame) return;
  const rec_range_loop_t& loop = rec_range_loop;
  if (loop.start != 0) icon(7, 144, 464, 0);
  if (loop.end != 0) icon(8, 168, 464, 0);
  if (loop.on) {
    icon(0, 128, 464, 0);
    // Also keeps the division below from a zero or negative length.
    if (loop.end > loop.start) {
      // 64-bit, as 16 times a time in ms can pass the 32-bit range. With start 1000, end 5000 and
      // time 2000, n is 4 of the 16 columns that make a full loop; before the start nothing is
      // drawn.
      const int64_t n = 16 * (int64_t{eng_time_ms} - loop.start) / (int64_t{loop.end} - loop.start);
      for (int64_t i = 0; i < n && i < 640; ++i)
        gfx_line(frame, static_cast<int32_t>(152 + i), 466, static_cast<int32_t>(152 + i), 469, kWhite);
    }
  }
  if (loop.active) gfx_line(frame, 128, 473, 135, 473, kWhite);
  // Indexed by input_focus; -1 marks the values that have no icon.
  static const int kFocusIcon[9] = {1, 2, 4, -1, 3, 5, 6, -1, -1};
  if (input_focus >= 0 && input_focus < 9 && kFocusIcon[input_focus] >= 0) icon(kFocusIcon[input_focus], 632, 464, 0);
  text(frame, 7, 473, 0, row_name(0));
  text(frame, 7, 466, 0, row_name(1));
  text(frame, 7, 449, 0, row_name(2));
  text(frame, 7, 442, 0, row_name(3));
  const mixer_state& m = mix_state;
  gui_frame_printf(frame, 450, 473, 0, "fader 1: %s (%s) %d", m.fader_state[0].name, m.fader_state[0].param, m.fader_seq_index);
  gui_frame_printf(frame, 450, 465, 0, "fader 2: %s (%s) %d", m.fader_state[1].name, m.fader_state[1].param, m.fader2_seq_index);
  for (int i = 0; i < 8; ++i) {
    const int32_t y = 408 + 8 * i;
    text(frame, 432, y, 0, m.fader_seq[i]);
    text(frame, 482, y, 0, m.fader_param_seq[i]);
    text(frame, 532, y, 0, m.fader2_seq[i]);
    text(frame, 582, y, 0, m.fader2_param_seq[i]);
  }
  gfx_line(frame, 0, 479, 0, 464, kWhite);
  gfx_line(frame, 3, 479, 3, 464, kWhite);
  gfx_line(frame, 0, 479, 3, 479, kWhite);
  gfx_line(frame, 0, 464, 3, 464, kWhite);
  // Fills the 16-pixel gauge from below: 0 gives y 479, 255 gives 464, the edge of the box.
  const int32_t top = 479 - m.cross_fade / 16;
  gfx_line(frame, 1, 479, 1, top, kWhite);
  gfx_line(frame, 2, 479, 2, top, kWhite);
  if (eng_state.load() == 1) text(frame, 300, 473, 0, "esc? (y/n)");
  if (!midi_in_open.load()) {
    text(frame, 580, 32, 0, "no midi");
  } else {
    // list_count may exceed the list's size, so it is capped before indexing.
    const int n = midi_monitor.list_count < midi_monitor_list_max ? midi_monitor.list_count : midi_monitor_list_max;
    for (int i = 0; i < n; ++i) text(frame, 580, 32 + 6 * i, 0, midi_monitor.list[i].name);
  }
  // A negative time would print negative remainders, so it shows as zero. 3,725,042 ms prints as
  // 01:02:05.042.
  const int32_t t = eng_time_ms < 0 ? 0 : eng_time_ms;
  gui_frame_printf(frame, 588, 473, 0, "%02d:%02d:%02d.%03d", t / 3600000, t / 60000 % 60, t / 1000 % 60, t % 1000);
  const input_record& in = app_input;
  const uint8_t mods[7] = {in.left_alt, in.right_alt, in.alt, in.shift, in.left_ctrl, in.right_ctrl, in.ctrl};
  static const char* const kMods[7] = {"aleft", "aright", "alt", "shift", "cleft", "cright", "control"};
  // The row follows the index, so a modifier keeps its place whichever others are held.
  for (int i = 0; i < 7; ++i)
    if (mods[i]) text(frame, 0, 8 * i, 0, kMods[i]);
  gui_frame_printf(frame, 0, 80, 0, "vk: %04x - sc: %04x | %04x", app_last_key.load() & 0xFFFF,
                   app_last_scan.load() & 0xFFFF, 0);
  osd_draw_records(frame);
  osd_draw_log(frame);
  gui_frame_printf(frame, 580, 0, 0, "fps=%.1f", static_cast<double>(eng_fps_now));
  // The cursor shows for the first 250 ms of every half second. Adding 500 before the second
  // remainder keeps the phase positive for negative times: -100 becomes 400, a blank.
  if (line_entry_on)
    gui_frame_printf(frame, 0, 432, 1, "> %s%c", line_entry_text, (eng_time_ms % 500 + 500) % 500 < 250 ? '_' : ' ');
  if (key_trigger_mode) text(frame, 290, 473, 0, "CONTROL OFF");
  fps_graph(frame);
}
