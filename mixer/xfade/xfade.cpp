// The cross-fade mode table and the protocol around it: lookups, selection with its history,
// the input path, the render message and the input copies for sources.
#include "mixer/xfade/xfade.h"

#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "mixer/mix_routing.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"

// Routes the messages of three faders to mode procedures found in this table by name or key.
// Selection and input let a mode edit the parameter text in a context on the stack, then copy it
// into the fader's state and its history ring; a render takes name, text and position from its
// caller and stores no text back. Modes read their settings under fader 1's names, so the input
// path swaps those of faders 2 and 3 in and out around the call. The getters and the result
// pointer are globals that must be set before a render.
xfade_mode xfade_modes[xfade_mode_count + 1] = {
    {xfade_cross_proc, "cross", '1'},
    {xfade_strobo_proc, "strobo", '2'},
    {xfade_stripe_proc, "stripe", '3'},
    {xfade_fatstripe_proc, "fatstripe", '4'},
    {xfade_shift1_proc, "shift1", '5'},
    {xfade_shift2_proc, "shift2", '6'},
    {xfade_map_proc, "map", '7'},
    {xfade_lumakey_proc, "lumakey", '8'},
    {xfade_lumashade_proc, "lumashade", '9'},
    {xfade_1hstripe_proc, "1hstripe", 'Q'},
    {xfade_1vstripe_proc, "1vstripe", 'W'},
    {xfade_mapalfa_proc, "mapalfa", 'E'},
    {xfade_mapalfarot_proc, "mapalfarot", 'R'},
    {xfade_movebox_proc, "movebox", 'T'},
    {xfade_hstripes_proc, "hstripes", 'Y'},
    {xfade_vstripes_proc, "vstripes", 'U'},
    {xfade_flash_proc, "flash", 'S'},
    {xfade_lumacut_proc, "lumacut", 'G'},
    {xfade_lumacutinv_proc, "lumacutinv", 'H'},
    {xfade_add_proc, "add", 'I'},
    {xfade_addsatur_proc, "addsatur", 'O'},
    {xfade_dif_proc, "dif", 'P'},
    {xfade_offset_proc, "offset", 'F'},
    {xfade_colorkey_proc, "colorkey", 'K'},
    {xfade_colorize_proc, "colorize", 'L'},
    {xfade_alfa_proc, "alfa", 'A'},
    {nullptr, "", 0},
};

uint32_t* xfade_fetch_none() { return nullptr; }
// Until the mixer sets them both getters give null, so xfade_fetch_both fails and modes relying on
// it draw nothing.
xfade_getter xfade_fetch_a = xfade_fetch_none;
xfade_getter xfade_fetch_b = xfade_fetch_none;
uint32_t** xfade_result = &frame_target;
uint8_t osd_mouse_cursor = 0;

int xfade_ends_only(int32_t position) {
  if (position <= 0) {
    // The returned pointer is dropped: the fetch is made for what the getter leaves in the result
    // frame.
    xfade_fetch_a();
    return 1;
  }
  if (position >= 255) {
    xfade_fetch_b();
    return 1;
  }
  return 0;
}

bool xfade_fetch_both(uint32_t** a, const uint32_t** b) {
  *a = xfade_fetch_a();
  *b = xfade_fetch_b();
  // B has been fetched even when A gave null, so both getters have run by now whatever the
  // outcome.
  return *a != nullptr && *b != nullptr;
}

namespace {
// Scratch frames of the modes that fetch B aside: one for the current frame, one for the
// result frame's variable when that is another (fader 3 after the master stage, whose getter
// at 255 also copies B into the output frame).
uint32_t* aside_frame[2] = {};
// Size of the block held now, which mem_free needs after frame_bytes() has already moved on; 0
// when there is none.
int64_t aside_bytes[2] = {};
int64_t aside_tried[2] = {};  // a failed allocation is not retried (and logged) every frame

uint32_t* aside(int i) {
  const int64_t bytes = frame_bytes();
  // The size is noted before the allocation, so a failed one gives null until the frame size
  // changes. A new size frees the old block, so pointers from earlier calls end there.
  if (aside_tried[i] != bytes) {
    if (aside_frame[i]) mem_free(aside_frame[i], aside_bytes[i]);
    aside_frame[i] = nullptr;
    aside_bytes[i] = 0;
    aside_tried[i] = bytes;
    if (bytes > 0 && mem_alloc(&aside_frame[i], bytes, 1)) aside_bytes[i] = bytes;
  }
  return aside_frame[i];
}
}  // namespace

const uint32_t* xfade_fetch_b_aside() {
  uint32_t** const result = xfade_result;
  const bool other = result && result != &frame_target;
  uint32_t* const t = aside(0);
  uint32_t* const r = other ? aside(1) : nullptr;
  // Both scratch frames are secured before a global is touched, so the fallback runs with the real
  // pointers in place.
  if (!t || (other && !r)) return xfade_fetch_b();
  uint32_t* const saved_target = frame_target;
  uint32_t* const saved_result = other ? *result : nullptr;
  frame_target = t;
  if (other) *result = r;
  const uint32_t* b = xfade_fetch_b();
  // Restored whatever the getter left in the two variables, so A's frame is the target again. The
  // returned B may lie in scratch memory that the next aside fetch overwrites.
  if (other) *result = saved_result;
  frame_target = saved_target;
  return b;
}

void xfade_select_empty(int32_t msg, xfade_ctx* ctx) {
  if ((msg & 0xff) == XFADE_MSG_SELECT) ctx->param[0] = 0;
}

int fader_mode_find(const char* name) {
  if (!name) return -1;
  // The loop stops at the null procedure before comparing, so the end row's empty name never
  // matches and an empty text gives -1.
  for (int i = 0; xfade_modes[i].proc; ++i)
    if (std::strcmp(xfade_modes[i].name, name) == 0) return i;
  return -1;
}

int fader_mode_find_key(uint32_t key) {
  // Here too the end row is not compared, so key 0 finds nothing.
  for (int i = 0; xfade_modes[i].proc; ++i)
    if (xfade_modes[i].key == key) return i;
  return -1;
}

namespace {

// Copies at most 29 characters; a null text gives the empty one.
void text_copy(char* dst, const char* src) {
  if (!src) src = "";
  // Cuts longer texts and terminates the result; dst must have room for xfade_text_len characters.
  std::snprintf(dst, xfade_text_len, "%s", src);
}

int fader_valid(int fader) { return fader >= 1 && fader <= 3; }
// Mouse view of the select and input messages, and of the render message.
int fader_view(int fader) { return fader == 3 ? 0 : fader; }
int fader_render_view(int fader) { return fader == 3 ? 6 : fader; }
const char* fader_param_event(int fader) {
  return fader == 1 ? "fader_param" : fader == 2 ? "fader2_param" : "fader3_param";
}
const char* fader_event(int fader) { return fader == 1 ? "fader" : fader == 2 ? "fader2" : "fader3"; }
// A history index from a state line may lie outside 0..7: read it modulo 8.
int32_t history_slot(int32_t i) { return ((i % xfade_history_len) + xfade_history_len) % xfade_history_len; }

}  // namespace

void fader_set_mode_n(int fader, const char* name) {
  if (!fader_valid(fader)) return;
  fader_refs f = mix_fader(fader - 1);
  xfade_ctx ctx{};
  ctx.fader_slot = fader == 3 ? 2 : 1;
  const int cur = fader_mode_find(f.state->name);
  if (cur >= 0) {
    text_copy(ctx.param, f.state->param);
    // Leave is sent before the new name is looked up. What the old mode writes into param is lost,
    // as the text is emptied before select.
    xfade_modes[cur].proc(XFADE_MSG_LEAVE, &ctx);
  }
  const int next = fader_mode_find(name);
  if (next < 0) return;
  ctx.param[0] = 0;
  app_ctx_set_mouse(&app_input, fader_view(fader));
  ctx.input = &app_input;
  xfade_modes[next].proc(XFADE_MSG_SELECT, &ctx);
  // Guards the copies below against a mode that filled the whole array without a terminator.
  ctx.param[xfade_text_len - 1] = 0;
  // Taken from the table row, so it stays correct even if `name` points into the state being
  // overwritten.
  text_copy(f.state->name, xfade_modes[next].name);
  text_copy(f.state->param, ctx.param);
  // The index names the entry to write next: 7 fills entry 7 and wraps to 0, and a stray -1 is
  // read as (-1 + 8) % 8 = 7.
  const int32_t h = history_slot(*f.seq_index);
  text_copy(f.seq[h], f.state->name);
  text_copy(f.param_seq[h], f.state->param);
  *f.seq_index = (h + 1) % xfade_history_len;
}

void fader_set_mode(const char* name) { fader_set_mode_n(1, name); }
void fader2_set_mode(const char* name) { fader_set_mode_n(2, name); }
void fader3_set_mode(const char* name) { fader_set_mode_n(3, name); }

void xfade_settings_present(int fader, xfade_fader1_settings* keep) {
  mixer_state& s = mix_state;
  *keep = {s.fader_map,         s.fader_map_3rd,  s.fader_mix,
           s.fader_outline,     s.fader_outline_fade, s.fader_outline_fade_dir,
           s.fader_rotate,      s.fader_rotate_pos,   s.fader_key_level,
           {s.fader_outline_colour.r, s.fader_outline_colour.g, s.fader_outline_colour.b}};
  // `keep` is filled for every fader, but fader 1 already works on the live fields, so a key level
  // its mode changes simply stays.
  if (fader != 2 && fader != 3) return;
  const fader_refs f = mix_fader(fader - 1);
  s.fader_map = *f.map;
  s.fader_map_3rd = 0;
  s.fader_mix = *f.mix;
  s.fader_outline = *f.outline;
  s.fader_outline_fade = *f.outline_fade;
  s.fader_outline_fade_dir = *f.outline_fade_dir;
  s.fader_rotate = *f.rotate;
  s.fader_rotate_pos = *f.rotate_pos;
  s.fader_key_level = *f.key_level;
  s.fader_outline_colour = *f.outline_colour;
}

void xfade_settings_restore(int fader, const xfade_fader1_settings* keep) {
  if (fader != 2 && fader != 3) return;
  // The key level must be written back first, while mix_state still holds the mode's value. If
  // fader 1 has 64 and a key sets 48 for fader 2, fader 2's field gets 48 and fader 1 returns to
  // 64. Changes a mode makes to the other swapped settings are dropped.
  mixer_state& s = mix_state;
  *mix_fader(fader - 1).key_level = s.fader_key_level;
  s.fader_map = keep->map;
  s.fader_map_3rd = keep->map_3rd;
  s.fader_mix = keep->mix;
  s.fader_outline = keep->outline;
  s.fader_outline_fade = keep->outline_fade;
  s.fader_outline_fade_dir = keep->outline_fade_dir;
  s.fader_rotate = keep->rotate;
  s.fader_rotate_pos = keep->rotate_pos;
  s.fader_key_level = keep->key_level;
  s.fader_outline_colour = {keep->outline_colour[0], keep->outline_colour[1], keep->outline_colour[2]};
}

void fader_mode_input_n(int fader) {
  if (!fader_valid(fader)) return;
  fader_refs f = mix_fader(fader - 1);
  const int cur = fader_mode_find(f.state->name);
  if (cur < 0) return;
  char before[xfade_text_len];
  // The old text is kept apart because the mode edits ctx.param in place and the comparison below
  // decides whether anything is stored.
  text_copy(before, f.state->param);
  xfade_ctx ctx{};
  ctx.fader_slot = fader == 3 ? 2 : 1;
  text_copy(ctx.param, before);
  app_ctx_set_mouse(&app_input, fader_view(fader));
  ctx.input = &app_input;
  xfade_fader1_settings keep;
  xfade_settings_present(fader, &keep);
  xfade_modes[cur].proc(XFADE_MSG_INPUT, &ctx);
  xfade_settings_restore(fader, &keep);
  ctx.param[xfade_text_len - 1] = 0;
  // A key that changed only the key level ends here: restore has already saved the level, and no
  // parameter event is recorded.
  if (std::strcmp(ctx.param, before) == 0) return;
  text_copy(f.state->param, ctx.param);
  if (mix_record_hook) mix_record_hook(eng_time_ms, fader_param_event(fader), f.state->param);
  // The index points past the newest entry, so one step back is taken modulo 8: index 3 gives 10 %
  // 8 = 2, index 0 gives 7.
  text_copy(f.param_seq[history_slot(*f.seq_index + xfade_history_len - 1)], f.state->param);
}

void fader1_mode_input() { fader_mode_input_n(1); }
void fader2_mode_input() { fader_mode_input_n(2); }
void fader3_mode_input() { fader_mode_input_n(3); }

int fader_mode_key(int fader, uint32_t key) {
  if (!fader_valid(fader)) return 0;
  const int i = fader_mode_find_key(key);
  if (i < 0) return 0;
  fader_set_mode_n(fader, xfade_modes[i].name);
  // Recorded after selection so that the mode's default text is included: key G on the lumacut row
  // yields "lumacut,luma".
  fader_mode_record(fader);
  return 1;
}

void fader_mode_record(int fader) {
  if (!fader_valid(fader)) return;
  const fader_mode_state* st = mix_fader(fader - 1).state;
  // Two texts of 29 characters, the comma and the terminator need 60 bytes; this holds 62.
  char value[2 * xfade_text_len + 2];
  if (st->param[0])
    std::snprintf(value, sizeof value, "%s,%s", st->name, st->param);
  else
    std::snprintf(value, sizeof value, "%s", st->name);
  if (mix_record_hook) mix_record_hook(eng_time_ms, fader_event(fader), value);
}

int xfade_render(int fader, const char* mode_name, const char* param, int32_t position) {
  if (!fader_valid(fader)) return 0;
  const int i = fader_mode_find(mode_name);
  if (i < 0) return 0;
  xfade_ctx ctx{};
  // Positions outside the range count as the ends: -5 becomes 0 and 300 becomes 255.
  ctx.position = position < 0 ? 0 : position > 255 ? 255 : position;
  text_copy(ctx.param, param);
  ctx.fader_slot = fader == 3 ? 2 : 1;
  app_ctx_set_mouse(&app_input, fader_render_view(fader));
  ctx.input = &app_input;
  // The mode's own result is ignored, so the 1 below means that the mode was found, even if it
  // drew nothing for lack of a frame.
  xfade_modes[i].proc(XFADE_MSG_RENDER, &ctx);
  return 1;
}

int mix_input_frame(int32_t row, int32_t input, image* out, const image* other, int32_t copy) {
  if (input >= 0) {
    if (!copy || !out || !other) return 0;
    *out = *other;
    return 1;
  }
  if (input < -4) return 0;
  // Input -1 gives k 0 and -4 gives k 3, hence entries 4 to 7 of the buffers below.
  const int32_t k = -1 - input;
  if (row == k) return 0;  // a row never reads itself
  // Only rows 0..3 have request flags; another caller still gets the frame.
  if (row >= 0 && row < 4) mix_state.mix_input_requests[row][k] = 1;
  // The request flag is already raised, so a call that finds no buffer returns 0 but its request
  // stands.
  uint32_t* frame = mix_input_buffers[4 + k];
  if (!frame || !out) return 0;
  out->kind = 2;
  out->width = screen_width;
  out->height = screen_height;
  // `out` borrows the mixer's buffer without copying pixels, so later writes to that buffer show
  // through it.
  out->pixels = reinterpret_cast<uint8_t*>(frame);
  return 1;
}

// The mixer views' input dispatch: view 1 is fader 1's, 2 fader 2's, 0 fader 3's.
void fader_mode_input(int32_t view) {
  // Other views are ignored, including 6, which stands for fader 3 only while rendering.
  if (view == 1) fader1_mode_input();
  else if (view == 2) fader2_mode_input();
  else if (view == 0) fader3_mode_input();
}
