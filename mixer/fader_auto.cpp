// Fader settings that move on their own every normal-path frame: map rotation, one-shot map
// inversion, the mode sequencers and the outline colours.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"

namespace {

const char* frame_mode[3] = {nullptr, nullptr, nullptr};
const char* frame_param[3] = {nullptr, nullptr, nullptr};

void rotate(const fader_refs& r, int32_t d) {
  float a = *r.rotate_accum;
  // Multiplying by the direction keeps direction 0 still instead of dividing by it.
  if (*r.rotate)
    a += static_cast<float>(*r.rotate_add) * (1.0f / 256.0f) * static_cast<float>(d) *
         static_cast<float>(*r.rotate_dir);
  if (*r.rotate_gen)
    a += static_cast<float>(mix_state.mix_gen.out1) * (1.0f / 256.0f) * static_cast<float>(d);
  if (!std::isfinite(a)) a = 0.0f;
  // Steps of 255, so 0 and 255 both stay reachable and meet at the wrap.
  if (a < 0.0f) {
    a = std::fmod(a, 255.0f);
    if (a < 0.0f) a += 255.0f;
  } else if (a > 255.0f) {
    a = std::fmod(a, 255.0f);
    if (a == 0.0f) a = 255.0f;
  }
  *r.rotate_accum = a;
  *r.rotate_pos = static_cast<int32_t>(a) % 256;
}

void invert_map(int32_t index) {
  const fader_map_entry* e = fader_map_get(index);
  if (!e) return;  // map numbers reach 255 from the parameters; only loaded maps invert
  const image* pics[2] = {&e->picture, &e->thumb};
  for (const image* im : pics) {
    if (!im->pixels) continue;
    // 255 - v is ~v for a byte: whole words at a time, the tail byte by byte.
    const int64_t n = img_bytes(im);
    uint8_t* p = im->pixels;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      w = ~w;
      std::memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
  }
}

void sequence(int f) {
  fader_refs r = mix_fader(f);
  if (!*r.seq_play) {
    frame_mode[f] = r.state->name;
    frame_param[f] = r.state->param;
    return;
  }
  float pos = *r.seq_pos;
  if (!(pos >= 0.0f)) pos = 0.0f;
  int i = static_cast<int>(pos);
  if (i > mix_history_len - 1) i = mix_history_len - 1;
  r.seq[i][mix_text_len - 1] = 0;
  r.param_seq[i][mix_text_len - 1] = 0;
  frame_mode[f] = r.seq[i];
  // Fader 3 plays the names of its history with its current parameter text.
  frame_param[f] = f == 2 ? r.state->param : r.param_seq[i];
  pos += 1.0f - static_cast<float>(*r.seq_delay) / 127.0f;
  if (pos > 7.0f) pos -= 7.0f;
  *r.seq_pos = pos;
}

}  // namespace

void fader_auto_prepare(int32_t delta_ms) {
  for (int f = 0; f < 3; ++f) rotate(mix_fader(f), delta_ms);
  for (int f = 0; f < 3; ++f) {
    fader_refs r = mix_fader(f);
    if (!*r.invert) continue;
    invert_map(*r.map);
    *r.invert = 0;
  }
  for (int f = 0; f < 3; ++f) sequence(f);
}

void fader_auto_outline_colours() {
  for (int f = 0; f < 3; ++f) {
    fader_refs r = mix_fader(f);
    mix_rgb& c = *r.outline_colour;
    if (*r.outline_fade) {
      int32_t x = *r.work;
      x = x < 0 ? 0 : x > 255 ? 255 : x;
      // Direction -1 fades the other way: full colour at position 0, black at 255.
      if (*r.outline_fade_dir < 0) x = 255 - x;
      c.r = static_cast<uint8_t>(x * (*r.outline_r & 255) / 255);
      c.g = static_cast<uint8_t>(x * (*r.outline_g & 255) / 255);
      c.b = static_cast<uint8_t>(x * (*r.outline_b & 255) / 255);
    } else {
      c.r = static_cast<uint8_t>(*r.outline_r);
      c.g = static_cast<uint8_t>(*r.outline_g);
      c.b = static_cast<uint8_t>(*r.outline_b);
    }
  }
}

const char* fader_frame_mode(int f) {
  if (f < 0 || f > 2) return "";
  return frame_mode[f] ? frame_mode[f] : mix_fader(f).state->name;
}

const char* fader_frame_param(int f) {
  if (f < 0 || f > 2) return "";
  return frame_param[f] ? frame_param[f] : mix_fader(f).state->param;
}
