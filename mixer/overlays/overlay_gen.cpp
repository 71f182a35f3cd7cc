// The overlay-generator table, its start / show / hide / end operations, the envelope and the
// two steps the mixer frame runs: the snapshot at the top and the pass in the master stage.
#include "mixer/overlays/overlay_gen.h"

#include <cstring>
#include <string>

#include "core/bands.h"
#include "core/script_define.h"
#include "core/clock.h"
#include "core/mem.h"

overlay_gen overlay_gens[overlay_gen_kinds + 1] = {
    {"fade", overlay_gen_fade, nullptr, 0, 0, 0, nullptr, 0, -1, 0, 0, 0, 0, 0, 0},
    {"rgb_split", overlay_gen_rgb_split, overlay_gen_rgb_split_parse, 0, 0, 0, nullptr, 0, -1, 0,
     0, 0, 0, 0, 0},
    {"fft_osci", overlay_gen_fft_osci, overlay_gen_fft_osci_parse, 0, 0, 0, nullptr, 0, -1, 0, 0,
     0, 0, 0, 0},
    {"fft_hex", overlay_gen_fft_hex, overlay_gen_fft_xy_parse, 0, 0, 0, nullptr, 0, -1, 0, 0, 0,
     0, 0, 0},
    {"fft_lines", overlay_gen_fft_lines, overlay_gen_fft_xy_parse, 0, 0, 0, nullptr, 0, -1, 0, 0,
     0, 0, 0, 0},
    {"flash", overlay_gen_flash, nullptr, 0, 0, 0, nullptr, 0, -1, 0, 0, 0, 0, 0, 0},
    {"pic", overlay_gen_pic, overlay_gen_pic_parse, 0, 0, 0, nullptr, 0, -1, 0, 0, 0, 0, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, -1, 0, 0, 0, 0, 0, 0},
};
// Number of rows with `active` set. Snapshot and pass return at once when it is 0, so the flag and
// the count must change together.
uint8_t mix_overlay_count = 0;
image* overlay_gen_pic_image = nullptr;

namespace {
int32_t clamp32(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

}  // namespace

int32_t overlay_text_int(const char* s) {
  if (!s) return 0;
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  int64_t v = 0;
  // Digits past 2^40 are read but not added. That keeps v inside 64 bits, and a number that large
  // is already beyond the 32-bit range, so the clamp below still gives the right limit.
  for (; *s >= '0' && *s <= '9'; ++s)
    if (v < (int64_t{1} << 40)) v = v * 10 + (*s - '0');
  return clamp32(neg ? -v : v, INT32_MIN, INT32_MAX);
}

int32_t overlay_trunc_sat(double v) {
  constexpr double lim = 268435456.0;
  // Only NaN differs from itself. It and out-of-range values must be caught before the cast, which
  // is undefined for them.
  if (!(v == v)) return 0;
  if (v > lim) return static_cast<int32_t>(lim);
  if (v < -lim) return -static_cast<int32_t>(lim);
  return static_cast<int32_t>(v);
}

float overlay_spectrum_at(int32_t i) {
  const float* s = eng_spectrum();
  if (!s) return 0.0f;
  return s[i < 0 ? 0 : i >= sound_spectrum_size ? sound_spectrum_size - 1 : i];
}

namespace {

// Every single-row stop goes through here to keep the count in step; the test keeps the unsigned
// byte from wrapping from 0 to 255. Times and buffer stay as they are, since a new start sets the
// times again.
void stop(overlay_gen& g) {
  g.active = 0;
  if (mix_overlay_count) --mix_overlay_count;
}

// Its first pass lies after the clock's time.
bool started_ahead(const overlay_gen& g) { return g.start_ms != -1 && g.start_ms > eng_time_ms; }

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n'))
    --b;
  return s.substr(a, b - a);
}

// Up to `n` trimmed parts split at `sep`; missing parts stay empty.
void split(const std::string& s, char sep, std::string* out, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    // Once the text is used up, `at` is size + 1, where substr would throw. A text that ends in
    // the separator leaves `at` equal to size and still yields one empty part. Parts beyond n are
    // dropped.
    if (at > s.size()) {
      out[i].clear();
      continue;
    }
    size_t end = s.find(sep, at);
    if (end == std::string::npos) end = s.size();
    out[i] = trim(s.substr(at, end - at));
    at = end + 1;
  }
}
}  // namespace

overlay_gen* overlay_gen_find(const char* name) {
  if (!name) return nullptr;
  for (overlay_gen* g = overlay_gens; g->name; ++g)
    if (std::strcmp(g->name, name) == 0) return g;
  return nullptr;
}

// With times 100-200-100 and levels 0-100, t = 50 gives 1023, t = 150 gives 2047, t = 350 gives
// 1024 and t = 400 sets *ended. A phase of length 0 is never entered, so neither division can be
// by zero. The products are 64-bit because a long fade times 2047 exceeds 32 bits.
int32_t overlay_gen_level(int32_t t, int32_t fade_in_ms, int32_t hold_ms, int32_t fade_out_ms,
                          int32_t base_level, int32_t peak_level, bool* ended) {
  if (ended) *ended = false;
  const int64_t B = int64_t{base_level} * overlay_level_max / 100;
  const int64_t P = int64_t{peak_level} * overlay_level_max / 100;
  const int64_t in = fade_in_ms, hold = hold_ms, out = fade_out_ms;
  if (t < 0) return static_cast<int32_t>(B);
  if (t < in) return static_cast<int32_t>(B + int64_t{t} * (P - B) / in);
  if (t < in + hold) return static_cast<int32_t>(P);
  if (t < in + hold + out) return static_cast<int32_t>(P - (t - in - hold) * (P - B) / out);
  if (ended) *ended = true;
  return static_cast<int32_t>(B);
}

// `bytes` remembers the size the present buffers were made with, because mem_free needs the old
// size after the frame size has changed. A failed allocation leaves the row's buffer null, and the
// snapshot then skips that row.
void overlay_gen_init() {
  // Rows with `snapshot` get a frame of their own; made again only when the size changed.
  static int64_t bytes = 0;
  const int64_t want = frame_bytes();
  for (overlay_gen* g = overlay_gens; g->name; ++g) {
    if (g->buffer && bytes != want) {
      mem_free(g->buffer, bytes);
      g->buffer = nullptr;
    }
    if (g->snapshot && !g->buffer && want > 0 && !mem_alloc(&g->buffer, want, 1))
      g->buffer = nullptr;
  }
  bytes = want;
}

// A start for a kind that is already running is ignored, so repeating the event neither restarts
// the envelope nor changes its parameter. An unknown name does nothing. The clamps keep the total
// within 29,999,997 ms, which fits 32 bits.
void overlay_gen_start(const char* name, int32_t fade_in_ms, int32_t hold_ms,
                       int32_t fade_out_ms, int32_t base_level, int32_t peak_level,
                       const char* param_text) {
  overlay_gen* g = overlay_gen_find(name);
  if (!g) return;
  // One the clock has gone back before (a loop's pass) is over: its line starts it anew.
  if (g->active && !started_ahead(*g)) return;
  // Stopping first takes the old run out of the count, so the increment below does not count the
  // row twice.
  if (g->active) stop(*g);
  g->active = 1;
  ++mix_overlay_count;
  g->fade_in_ms = clamp32(fade_in_ms, 0, overlay_time_max);
  g->hold_ms = clamp32(hold_ms, 0, overlay_time_max);
  g->fade_out_ms = clamp32(fade_out_ms, 0, overlay_time_max);
  g->total_ms = g->fade_in_ms + g->hold_ms + g->fade_out_ms;
  g->base_level = clamp32(base_level, 0, 100);
  g->peak_level = clamp32(peak_level, 0, 100);
  // -1 marks a row still waiting for its first pass: the snapshot copies only for such rows, and
  // the pass then puts the clock's time here. The envelope therefore runs from the first pass, not
  // from this call.
  g->start_ms = -1;
  const char* text = param_text ? param_text : "";
  // Parsing happens once per start, not per frame. For "pic" it also looks up the picture and
  // stores it in overlay_gen_pic_image.
  g->param_value = g->parse ? g->parse(text) : overlay_text_int(text);
}

void overlay_gen_set_visible(const char* name, int32_t visible) {
  overlay_gen* g = overlay_gen_find(name);
  // Hiding only skips the drawing; the envelope runs on and the row still ends at its total time.
  if (g && g->active) g->visible = visible ? 1 : 0;
}

void overlay_gen_end(const char* name) {
  overlay_gen* g = overlay_gen_find(name);
  if (g && g->active) stop(*g);
}

// Buffers are kept, so a generator can start again without another overlay_gen_init.
void overlay_gen_reset() {
  for (overlay_gen* g = overlay_gens; g->name; ++g) {
    g->active = 0;
    g->visible = 0;
    g->start_ms = -1;
  }
  mix_overlay_count = 0;
}

// Has to run before mix_overlay_pass in a frame: the pass replaces the -1 in start_ms, and after
// that the row no longer qualifies for a copy.
void overlay_gen_snapshot() {
  if (!mix_overlay_count || !frame_output) return;
  const size_t bytes = static_cast<size_t>(frame_bytes());
  for (overlay_gen* g = overlay_gens; g->name; ++g)
    if (g->active && g->snapshot && g->buffer && g->start_ms == -1)
      bands_copy_pixels(g->buffer, frame_output, static_cast<int64_t>(bytes / 4));
}

void mix_overlay_pass() {
  if (!mix_overlay_count) return;
  // Rows draw in table order on the same frame, so a later kind works on what the earlier ones
  // left: "flash" brightens a frame "fade" has already darkened.
  for (overlay_gen* g = overlay_gens; g->name; ++g) {
    if (!g->active) continue;
    if (g->start_ms == -1) {
      g->start_ms = eng_time_ms;
      g->visible = 1;
    }
    // The clock went back before its start (a seek back, a loop's next pass): it ends, and the
    // line that started it starts it again when the clock comes to it.
    if (started_ahead(*g)) {
      stop(*g);
      continue;
    }
    const int64_t t64 = int64_t{eng_time_ms} - g->start_ms;
    const int32_t t = clamp32(t64, INT32_MIN, INT32_MAX);
    bool ended = false;
    const int32_t level = overlay_gen_level(t, g->fade_in_ms, g->hold_ms, g->fade_out_ms,
                                            g->base_level, g->peak_level, &ended);
    // Tested before drawing, so the pass that reaches the total time leaves the frame without this
    // overlay.
    if (ended) {
      stop(*g);
      continue;
    }
    if (g->visible && frame_output && screen_width > 0 && screen_height > 0)
      g->render(frame_output, g->buffer, level, g->param_value);
  }
}

// Commas are split first and dashes only inside the first two fields, so a parameter keeps its own
// dashes: "200-500-300,0-80,fft_osci,640-360-circ" hands "640-360-circ" to the kind's parser. A
// comma inside the parameter would cut it off there.
void overlay_event(const char* value) {
  std::string f[4];
  split(value ? value : "", ',', f, 4);
  if (f[0] == "on" || f[0] == "off") {
    overlay_gen_set_visible(f[1].c_str(), f[0] == "on");
    return;
  }
  if (f[0] == "end") {
    overlay_gen_end(f[1].c_str());
    return;
  }
  std::string times[3], levels[2];
  split(f[0], '-', times, 3);
  split(f[1], '-', levels, 2);
  overlay_gen_start(f[2].c_str(), script_define_value(times[0].c_str(), 0, overlay_time_max),
                    script_define_value(times[1].c_str(), 0, overlay_time_max),
                    script_define_value(times[2].c_str(), 0, overlay_time_max),
                    script_define_value(levels[0].c_str(), 0, 100),
                    script_define_value(levels[1].c_str(), 0, 100), f[3].c_str());
}
