// Overlay generators: timed effects laid over the finished output frame, each with a rise,
// hold and fall envelope. The table's row index is the kind number; everything runs on the
// engine thread.
#pragma once
#include <cstdint>

struct image;

// (frame of screen_width x screen_height pixels, the row's buffer, level 0..2047, parameter).
using overlay_render_proc = void (*)(uint32_t* frame, uint32_t* buffer, int32_t level,
                                     int32_t param_value);
using overlay_parse_proc = int32_t (*)(const char* text);

struct overlay_gen {
  const char* name;
  overlay_render_proc render;
  overlay_parse_proc parse;
  uint8_t active;
  uint8_t snapshot;   // wants the previous output frame in `buffer` when it begins
  uint8_t visible;
  uint32_t* buffer;   // only for rows with `snapshot`
  int32_t param_value;
  int32_t start_ms;   // -1 until the first pass
  int32_t total_ms;
  int32_t fade_in_ms, hold_ms, fade_out_ms;
  int32_t base_level, peak_level;  // percent 0..100
};

constexpr int overlay_gen_kinds = 7;
constexpr int32_t overlay_level_max = 2047;
constexpr int32_t overlay_time_max = 9999999;
constexpr int32_t OVERLAY_RGB_SPLIT_RANDOM = 32;
constexpr int32_t OVERLAY_OSCI_LINES = 1 << 24;
constexpr int32_t OVERLAY_OSCI_RINGS = 1 << 25;

// Seven kinds, then an end row whose name is null.
extern overlay_gen overlay_gens[overlay_gen_kinds + 1];
extern uint8_t mix_overlay_count;
extern image* overlay_gen_pic_image;

void overlay_gen_init();
void overlay_gen_start(const char* name, int32_t fade_in_ms, int32_t hold_ms,
                       int32_t fade_out_ms, int32_t base_level, int32_t peak_level,
                       const char* param_text);
void overlay_gen_set_visible(const char* name, int32_t visible);
void overlay_gen_end(const char* name);
void overlay_gen_snapshot();
void mix_overlay_pass();
// Stops every generator and clears the count (engine shutdown, tests).
void overlay_gen_reset();
// Row of that exact name, or null.
overlay_gen* overlay_gen_find(const char* name);

// The "fx_overlay" event value: "on|off|end,kind" or "in-hold-out,base-peak,kind,parameter".
void overlay_event(const char* value);

// Envelope at t ms after the first pass: level 0..2047 between base and peak; sets *ended when
// t has reached the total (the level is then meaningless).
int32_t overlay_gen_level(int32_t t, int32_t fade_in_ms, int32_t hold_ms, int32_t fade_out_ms,
                          int32_t base_level, int32_t peak_level, bool* ended);
// Opacity or byte value of a level: level x 255 / 2047.
inline int32_t overlay_level_byte(int32_t level) { return level * 255 / overlay_level_max; }

// Kinds.
void overlay_gen_fade(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param_value);
void overlay_gen_flash(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param_value);
int32_t overlay_gen_pic_parse(const char* text);
void overlay_gen_pic(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param_value);
int32_t overlay_gen_rgb_split_parse(const char* text);
void overlay_gen_rgb_split(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param_value);
int32_t overlay_gen_fft_xy_parse(const char* text);
int32_t overlay_gen_fft_osci_parse(const char* text);
void overlay_gen_fft_osci(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param_value);
void overlay_gen_fft_hex(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param_value);
void overlay_gen_fft_lines(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param_value);
void overlay_gen_fft_branch(uint32_t* frame, int32_t x0, int32_t y0, float angle, int32_t size,
                            int32_t level, int32_t depth);

// Decimal integer at the start of the text (blanks and one sign allowed; 0 without digits),
// saturated to 32 bits.
int32_t overlay_text_int(const char* text);
// A float distance truncated toward zero, kept within +-2^28 (NaN gives 0) so that the
// coordinates built from it cannot overflow.
int32_t overlay_trunc_sat(double v);

// Spectrum value i of the engine's spectrum, the index clamped to the array.
float overlay_spectrum_at(int32_t i);
// Text printer of fft_hex (the GUI printer in font `font`); tests put a recorder here.
using overlay_print_fn = void (*)(uint32_t* frame, int32_t x, int32_t y, int32_t font,
                                  const char* text);
extern overlay_print_fn overlay_hex_print;
