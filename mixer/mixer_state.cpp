/*
 * Holds the mixer's one shared state record and its lookup tables, key-source texts, mask image
 * and blur buffer, and brings them to their starting values. The fader access function turns a
 * fader number into pointers into that record, so code such as the cross-fade step can treat the
 * three faders alike in a loop. The reset rewrites the record alone, while the init step builds
 * the buffers and tables beside it. Both read the configuration and the screen size, so these must
 * be set before either runs.
 */
#include "mixer/mixer_state.h"

#include <cstdio>
#include <cstring>

#include "core/cfg.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "gfx/picture.h"

mixer_state mix_state;

uint32_t* mix_blur_buffer = nullptr;
uint8_t mix_grey_lut[768];
uint8_t mix_sat_table[512];
char mix_fkey_sources[11][64];
char mix_ctrl_fkey_sources[11][64];
image mix_mask;

namespace {

void set_text(char* dst, const char* src) {
  std::snprintf(dst, mix_text_len, "%s", src);
}

// A configured height clamped to 1..screen_height/2, else 60.
int32_t blank_height(const char* key) {
  if (!cfg_has(key)) return 60;
  int32_t hi = screen_height / 2;
  if (hi < 1) hi = 1;
  return cfg_get_int_clamped(key, 1, hi);
}

}  // namespace

// Any f other than 1 or 2 gets the first fader, so a bad index is not reported. The initialisers
// are positional: their order must match the fields of fader_refs, and two swapped pointers of the
// same type would compile unnoticed. The pointers lead into mix_state itself, so writes through
// them change the live record.
fader_refs mix_fader(int f) {
  mixer_state& s = mix_state;
  if (f == 1)
    return {&s.cross_fade2, &s.cross_fade2_work, &s.fader2_map, &s.fader2_mix, &s.fader2_invert,
            &s.fader2_outline, &s.fader2_outline_fade, &s.fader2_outline_fade_dir,
            &s.fader2_rotate, &s.fader2_rotate_dir, &s.fader2_rotate_accum,
            &s.fader2_rotate_pos, &s.fader2_rotate_gen, &s.fader2_rotate_add, s.fader2_seq,
            s.fader2_param_seq, &s.fader2_seq_index, &s.fader2_seq_play, &s.fader2_seq_pos,
            &s.fader2_seq_delay, &s.fader2_key_level, &s.fader2_outline_r,
            &s.fader2_outline_g, &s.fader2_outline_b, &s.fader2_outline_colour,
            &s.cross_fade2_gen, &s.fader_state[1]};
  if (f == 2)
    return {&s.cross_fade3, &s.cross_fade3_work, &s.fader3_map, &s.fader3_mix, &s.fader3_invert,
            &s.fader3_outline, &s.fader3_outline_fade, &s.fader3_outline_fade_dir,
            &s.fader3_rotate, &s.fader3_rotate_dir, &s.fader3_rotate_accum,
            &s.fader3_rotate_pos, &s.fader3_rotate_gen, &s.fader3_rotate_add, s.fader3_seq,
            s.fader3_param_seq, &s.fader3_seq_index, &s.fader3_seq_play, &s.fader3_seq_pos,
            &s.fader3_seq_delay, &s.fader3_key_level, &s.fader3_outline_r,
            &s.fader3_outline_g, &s.fader3_outline_b, &s.fader3_outline_colour,
            &s.cross_fade3_gen, &s.fader_state[2]};
  return {&s.cross_fade, &s.cross_fade_work, &s.fader_map, &s.fader_mix, &s.fader_invert,
          &s.fader_outline, &s.fader_outline_fade, &s.fader_outline_fade_dir, &s.fader_rotate,
          &s.fader_rotate_dir, &s.fader_rotate_accum, &s.fader_rotate_pos, &s.fader_rotate_gen,
          &s.fader_rotate_add, s.fader_seq, s.fader_param_seq, &s.fader_seq_index,
          &s.fader_seq_play, &s.fader_seq_pos, &s.fader_seq_delay, &s.fader_key_level,
          &s.fader_outline_r, &s.fader_outline_g, &s.fader_outline_b, &s.fader_outline_colour,
          &s.cross_fade_gen, &s.fader_state[0]};
}

void mix_reset() {
  mixer_state& s = mix_state;
  // Must come first, as it wipes the whole record; whatever is not set below starts at zero,
  // including the parameter histories.
  std::memset(&s, 0, sizeof s);
  s.cross_fade = 0;
  s.cross_fade2 = 0;
  s.brightness = 64;
  for (int f = 0; f < 3; ++f) {
    fader_refs r = mix_fader(f);
    *r.rotate_add = 32;
    *r.rotate_dir = 1;
    *r.outline_fade_dir = 1;
  }
  gen_init(&s.cross_fade_gen);
  gen_init(&s.cross_fade2_gen);
  gen_init(&s.cross_fade3_gen);
  gen_init(&s.mix_gen);
  gen_init(&s.mouse_gen);
  // Set after gen_init so that the init cannot undo it. mix_apply_xfade_gens adds a generator's
  // out1 to the fader position only while its on flag is set.
  s.cross_fade_gen.on = s.cross_fade2_gen.on = s.cross_fade3_gen.on = 1;
  for (int f = 0; f < 3; ++f) {
    fader_refs r = mix_fader(f);
    set_text(r.state->name, "cross");
    r.state->param[0] = 0;
    for (int i = 0; i < mix_history_len; ++i) set_text(r.seq[i], "cross");
  }
  set_text(s.blur_method, "motion");
  for (auto& h : s.blur_method_history) set_text(h, "motion");
  // The key's presence alone switches this on; its value is not read.
  s.mix_scanline_blank = cfg_has("output_scanline_blank") ? 1 : 0;
  s.mix_scanline_blank_top = blank_height("output_scanline_blank_top_hei");
  s.mix_scanline_blank_bottom = blank_height("output_scanline_blank_bottom_hei");
  s.mix_gen_master_level = 127;
  s.mix_master_level = 255;
  s.midi_note = 255;
}

int mix_init_ok() { return mix_blur_buffer != nullptr; }

void mix_init() {
  log_msg("> mixer < init");
  img_free(&mix_mask);
  // A nonzero result counts as failure, and the mask is then left freed.
  if (img_load("sormandelix/motionblur/mask.tga", &mix_mask, screen_width, screen_height))
    img_free(&mix_mask);
  // One block of our own, made again only when the screen size changed. The buffer changes
  // roles with pool frames by exchange; the pool is made anew before this runs, so no role
  // holds our block now, and the pool block mix_blur_buffer may hold was freed with the old
  // pool: start again from our own, cleared, so every run begins alike.
  static int64_t blur_bytes = 0;
  static uint32_t* blur_own = nullptr;
  if (blur_own && blur_bytes != frame_bytes()) {
    // blur_bytes still holds the size the block was allocated with, so it may only be updated
    // after this call.
    mem_free(blur_own, blur_bytes);
    blur_own = nullptr;
  }
  blur_bytes = frame_bytes();
  if (!blur_own && !mem_alloc(&blur_own, blur_bytes, 1)) blur_own = nullptr;
  if (blur_own) std::memset(blur_own, 0, static_cast<size_t>(blur_bytes));
  mix_blur_buffer = blur_own;
  if (!blur_own) log_msg("> mixer < init: no memory for the blur buffer, master blur off");
  // Saturating lookup: index 200 gives 200 and index 300 gives 255, so the sum of two bytes, at
  // most 510, needs no separate clamp.
  for (int i = 0; i < 512; ++i) mix_sat_table[i] = static_cast<uint8_t>(i < 256 ? i : 255);
  for (int i = 0; i < 256; ++i)
    mix_grey_lut[3 * i] = mix_grey_lut[3 * i + 1] = mix_grey_lut[3 * i + 2] =
        static_cast<uint8_t>(i);
  // Slots run from 1 to 10 to match the key names; slot 0 is not written here. Each text is
  // emptied first, so a key missing on a later init leaves no old text, and longer values are cut
  // to 63 characters.
  for (int n = 1; n <= 10; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "f%d", n);
    mix_fkey_sources[n][0] = 0;
    if (cfg_has(key) && cfg_get(key)) std::snprintf(mix_fkey_sources[n], 64, "%s", cfg_get(key));
    std::snprintf(key, sizeof key, "cf%d", n);
    mix_ctrl_fkey_sources[n][0] = 0;
    if (cfg_has(key) && cfg_get(key))
      std::snprintf(mix_ctrl_fkey_sources[n], 64, "%s", cfg_get(key));
  }
  mix_transitions_init();
  overlay_gen_init();
}

