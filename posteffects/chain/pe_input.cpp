// Message 3: the stage's keyboard shortcuts, relative knobs and the outline control.
#include "posteffects/chain/pe_input.h"

#include <cstring>

#include "core/midi_controls.h"
#include "core/mem.h"
#include "core/rng.h"
#include "core/str.h"

namespace {
using B = pe_settings;
using byte_field = uint8_t B::*;

// Pairs a key with a member pointer, so one loop can flip any byte switch of the block. The fields
// must hold 0 or 1, since the flip is an exclusive or with 1.
struct toggle_row {
  char key;
  byte_field field;
};

// Keys that only toggle one switch, per bank.
constexpr toggle_row bank1_toggles[] = {
    {'B', &B::blur}, {'C', &B::vectorize}, {'F', &B::font}, {'G', &B::gray},
    {'H', &B::flip_hor}, {'V', &B::flip_ver}, {'N', &B::mirror_hor}, {'M', &B::mirror_ver},
    {'K', &B::mirror_hor_cross}, {'L', &B::mirror_ver_cross}, {'O', &B::mosaic816},
    {'P', &B::mosaic}, {'Z', &B::zoom},
};
constexpr toggle_row bank2_toggles[] = {
    {'3', &B::vertical3d}, {'F', &B::feedback}, {'G', &B::gausian}, {'H', &B::hue},
    {'O', &B::offset}, {'T', &B::offset}, {'Q', &B::luma_blur}, {'R', &B::pixelate_interpol},
    {'S', &B::saturation}, {'V', &B::emboss_blur},
};
constexpr toggle_row bank3_toggles[] = {
    {'0', &B::anaglyph}, {'3', &B::plane3d}, {'8', &B::kaleido}, {'9', &B::kaleido_type},
    {'A', &B::gamma}, {'B', &B::copper_shade}, {'C', &B::copper}, {'F', &B::gapper_xfd},
    {'G', &B::gapper}, {'H', &B::histodistort}, {'L', &B::luma_pixel}, {'M', &B::merge},
    {'O', &B::countour}, {'Q', &B::stretch}, {'R', &B::rotate_90}, {'U', &B::modulo},
    {'X', &B::tile},
};

// Cycles an option byte forward by one within n choices.
struct cycle_row {
  char key;
  byte_field field;
  int32_t n;
};
// The counts equal the number of items in the matching option lists of the settings-key table; a
// longer list there needs a larger count here.
constexpr cycle_row bank1_cycles[] = {{'U', &B::mosaic816_type, 6}};
constexpr cycle_row bank2_cycles[] = {{'2', &B::vertical3d_type, 5}, {'D', &B::feedback_fader, 10}, {'P', &B::mosaic_type, 3}};
constexpr cycle_row bank3_cycles[] = {{'V', &B::copper_type, 7}, {'N', &B::merge_fader, 10}, {'P', &B::countour_type, 6}, {'W', &B::stretch_type, 4}};

// Tells the caller whether the key was found, so that the bank's own switch statement sees only
// the keys that no table holds.
template <size_t N>
bool run_toggles(const toggle_row (&rows)[N], char k, B* b) {
  for (const toggle_row& r : rows)
    if (r.key == k) {
      b->*r.field ^= 1;
      return true;
    }
  return false;
}

template <size_t N>
bool run_cycles(const cycle_row (&rows)[N], char k, B* b) {
  for (const cycle_row& r : rows)
    if (r.key == k) {
      // Wraps at the end: with six choices, 4 becomes 5 and 5 becomes 0.
      b->*r.field = static_cast<uint8_t>((b->*r.field + 1) % r.n);
      return true;
    }
  return false;
}

// A typed effect: off -> on with the type; on with the type -> off; on with another -> type.
void typed_switch(uint8_t* on, uint8_t* type, uint8_t t) {
  if (!*on) {
    *on = 1;
    *type = t;
  } else if (*type == t) {
    *on = 0;
  } else {
    *type = t;
  }
}

void tonal(B* b, uint8_t B::*keep) {
  // The three tonal effects exclude each other here: the chosen one flips and the other two go
  // off, so pressing the same key twice leaves all three off.
  b->*keep ^= 1;
  for (byte_field f : {&B::posterize, &B::trashhold, &B::dither})
    if (f != keep) b->*f = 0;
}

void bank1(source_ctx* ctx, B* b, char k) {
  if (run_toggles(bank1_toggles, k, b) || run_cycles(bank1_cycles, k, b)) return;
  switch (k) {
    case '0':
      // lens_or_twirl is 0 for the lens and 1 for the twirl, and lens_twirl is the common switch.
      // With the twirl selected this key changes to the lens and turns it on; with the lens
      // selected it toggles. Key J mirrors this for the twirl.
      b->lens_twirl = b->lens_or_twirl ? 1 : b->lens_twirl ^ 1;
      b->lens_or_twirl = 0;
      return;
    case 'J':
      b->lens_twirl = b->lens_or_twirl ? b->lens_twirl ^ 1 : 1;
      b->lens_or_twirl = 1;
      return;
    case '1': case '2': case '3': case '4': case '5':
      // Keys 1 to 5 give types 0 to 4, and only while dither is on.
      if (b->dither) b->dither_type = static_cast<uint8_t>(k - '1');
      return;
    case '6': case '7': case '8':
      // Gives the odd sizes 1, 3 and 5; the same keys in the second bank give 2, 4 and 6.
      b->blur_size = 1 + 2 * (k - '6');
      return;
    case '9':
      // The count is tested first because a remainder by zero is undefined.
      if (pe_font_face_count > 0) b->font_face = static_cast<uint8_t>((b->font_face + 1) % pe_font_face_count);
      return;
    case 'A': tonal(b, &B::posterize); return;
    case 'D': tonal(b, &B::dither); return;
    case 'T': tonal(b, &B::trashhold); return;
    case 'E': b->shift_x = 0; return;
    case 'R': b->shift_y = 0; return;
    case 'Q': b->pos_x = 0; return;
    case 'W': b->pos_y = 0; return;
    case 'S':
      if (b->screenshot_held) b->screenshot_held = 0;
      else b->screenshot_take = 1;
      return;
    case 'X':
      b->zoom2x ^= 1;
      b->zoom2x_target = b->zoom2x;
      return;
    case 'I':
      // Takes the same path as an "init" line, so the block gets the defaults and the stage's
      // feedback, merge and offset memories are cleared.
      pe_parse_line("init", b, pe_stage(ctx));
      return;
    default: return;
  }
}

void bank2(B* b, char k) {
  if (run_toggles(bank2_toggles, k, b) || run_cycles(bank2_cycles, k, b)) return;
  switch (k) {
    // Steps back through the five types that key 2 steps forward through, from 0 round to 4.
    case '1': b->vertical3d_type = static_cast<uint8_t>(b->vertical3d_type == 0 ? 4 : b->vertical3d_type - 1); return;
    case '4': typed_switch(&b->sphere3d, &b->sphere3d_type, 0); return;
    case '5': typed_switch(&b->sphere3d, &b->sphere3d_type, 1); return;
    case '6': case '7': case '8': b->blur_size = 2 + 2 * (k - '6'); return;
    case 'B': typed_switch(&b->emboss, &b->emboss_type, 0); return;
    case 'N': typed_switch(&b->emboss, &b->emboss_type, 1); return;
    case 'M': typed_switch(&b->emboss, &b->emboss_type, 2); return;
    case 'J': typed_switch(&b->difference, &b->difference_type, 0); return;
    case 'K': typed_switch(&b->difference, &b->difference_type, 1); return;
    case 'L': typed_switch(&b->difference, &b->difference_type, 2); return;
    // Keys E and W stop at the ends 3 and 0 instead of wrapping.
    case 'E': if (b->luma_blur_type < 3) ++b->luma_blur_type; return;
    case 'W': if (b->luma_blur_type > 0) --b->luma_blur_type; return;
    case 'U':
      if (pe_offset_entry_count > 0) b->offset_map = b->offset_map + 1 >= pe_offset_entry_count ? 0 : b->offset_map + 1;
      return;
    case 'Y':
      if (pe_offset_entry_count > 0) b->offset_map = b->offset_map <= 0 ? pe_offset_entry_count - 1 : b->offset_map - 1;
      return;
    case 'X':
      for (byte_field f : {&B::flip_hor, &B::flip_ver, &B::mirror_hor_cross, &B::mirror_ver_cross})
        if (eng_rand() & 1) b->*f ^= 1;
      return;
    default: return;
  }
}

void bank3(B* b, char k) {
  if (run_toggles(bank3_toggles, k, b) || run_cycles(bank3_cycles, k, b)) return;
  switch (k) {
    case 'J': if (b->luma_pixel_type > 0) --b->luma_pixel_type; return;
    case 'K': if (b->luma_pixel_type < 3) ++b->luma_pixel_type; return;
    case 'S': b->fader_snap_take = 1; return;
    default: return;
  }
}

void keys(source_ctx* ctx, B* b, const input_record& in) {
  const char k = static_cast<char>(in.key);
  if (k == ' ') {
    // Space is tested before the banks and reacts to either control key; with both held, nega and
    // strobo flip together.
    if (in.left_ctrl) b->nega ^= 1;
    if (in.right_ctrl) {
      b->strobo ^= 1;
      b->strobo2 = b->strobo;
    }
    return;
  }
  if (!in.right_ctrl) return;
  // Alt is asked before shift, so holding both selects the third bank.
  if (in.alt) bank3(b, k);
  else if (in.shift) bank2(b, k);
  else bank1(ctx, b, k);
}

// Every bounded knob change goes through here, so a large delta ends at the limit.
void add(int32_t* v, int32_t d, int32_t lo, int32_t hi) { *v = eng_clamp(*v + d, lo, hi); }

void colour(B* b, int channel, int32_t d, bool low) {
  // trash_color: high R, low R, high G, low G, high B, low B.
  add(&b->trash_color[channel * 2 + (low ? 1 : 0)], 16 * d, 0, 255);
}

void knob(B* b, int k, int32_t d, const input_record& in) {
  const bool rc = in.right_ctrl, sh = in.shift, al = in.alt, la = in.left_alt, ct = in.ctrl, ra = in.right_alt;
  // Left control makes a step four times as large, in the branches that use d4.
  const int32_t d4 = in.left_ctrl ? 4 * d : d;
  switch (k) {
    case 5:
      // The first branch that fits wins, so the narrow key combinations must stay above the wider
      // ones: the plain right-control test for knob 2 would otherwise catch them.
      if (rc && sh && !al) add(&b->countour_step, d, 16, 255);
      else if (la && !ct) colour(b, 2, d, sh);
      else if (rc && !sh && !al) add(&b->blue_level, 4 * d, 0, 255);
      else if (sh && !ct && !al) add(&b->sphere3d_size, d, 0, 255);
      else add(&b->zoom_size, d, 0, 640);
      return;
    case 4:
      if (rc && sh && !al) add(&b->luma_pixel_size, 2 * d, 0, 127);
      else if (la && !ct) colour(b, 1, d, sh);
      else if (rc && !sh && !al) add(&b->green_level, 4 * d, 0, 255);
      else if (sh && !ct && !al) add(&b->vertical3d_size, d, 0, 255);
      else b->mosaic_size = b->mosaic_size + d4 < 0 ? 0 : b->mosaic_size + d4;
      return;
    case 3:
      if (rc && sh && !al) add(&b->pixelate_interpol_size, 2 * d, 0, 255);
      else if (sh && !ct && !al) add(&b->shift_y, -d, -64, 64);
      else if (la && !ct) colour(b, 0, d, sh);
      else if (rc) add(&b->red_level, 4 * d, 0, 255);
      else b->pos_y -= d4;
      return;
    case 2:
      if (rc && sh && !al) add(&b->luma_blur_size, d, 0, 127);
      else if (rc && sh && al) add(&b->shift_x, d4, -64, 64);
      else if (rc && !sh) add(&b->saturation_level, 2 * d, 0, 127);
      else if (sh) add(&b->shift_x, d4, -64, 64);
      else if (ra) add(&b->gausian_size, d, 0, 239);
      else b->pos_x += d4;
      return;
    case 1:
      if (rc && sh && !al) {
        add(&b->emboss_blur_size, d, 0, 255);
      } else if (rc) {
        // Hue is a circle of 384 steps: 382 with a delta of 1 gives 386, which wraps to 2. The
        // other levels clamp.
        int32_t h = b->hue_level + 4 * d;
        if (h < 0) h += 384;
        else if (h >= 384) h -= 384;
        b->hue_level = h;
      } else if (sh) {
        // Each tonal level is tested by itself, because settings lines can switch on more than one
        // of these effects even though the keys cannot.
        if (b->trashhold) add(&b->trashhold_level, d4, 0, 255);
        if (b->posterize) add(&b->posterize_level, d4, 2, 255);
        if (b->dither) add(&b->dither_level, d4, 0, 128);
      } else {
        add(&b->feedback_level, 2 * d, 0, 255);
      }
      return;
    default: return;
  }
}
}  // namespace

// Kind 2 is a key and kind 4 the knobs; other kinds change nothing. The stage is checked before
// the knob branch because it indexes the knob arrays, while the key branch does not use it that
// way.
void pe_chain_input(source_ctx* ctx, pe_settings* b) {
  if (!ctx->input) return;
  const input_record& in = *ctx->input;
  const int32_t stage = pe_stage(ctx);
  if (in.kind == 2) {
    keys(ctx, b, in);
    return;
  }
  if (in.kind != 4 || stage < 0 || stage > 3) return;
  for (int k = 5; k >= 1; --k)
    if (in.knob_changed[stage][k - 1]) knob(b, k, in.knob_delta[stage][k - 1], in);
  // A negative value leaves the step as the knobs set it.
  const int32_t v = midi_control_value("midi_posteffects_outline");
  // The knob path keeps the step at 16 or more; the control does too.
  if (v >= 0) b->countour_step = eng_clamp(v, 16, 255);
}
