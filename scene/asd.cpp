/*
 * Turns a block of settings into time and slider inputs for an animated scene and shows the
 * scene's picture on the rows. Row 0's render starts a picture and collects it, the next tick
 * copies or scales it into one screen-sized buffer, and each row's render copies that buffer out,
 * so what is shown lags the drawing by a tick. The buffer and its flag carry no lock and rely on
 * tick and row renders not overlapping. Settings travel as text lines whose order matters.
 */
#include "scene/asd.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/image.h"
#include "gfx/scale.h"
#include "mixer/xfade/fader_maps.h"
#include "scene/scene.h"

asd_params asd_live{};
// The start time row 0 last rendered with; loading a block that has keep_time set continues from
// it.
int32_t asd_last_start = 0;

namespace {
constexpr double kTwoPi = 6.283185306;
constexpr size_t kKeyMax = 33;
constexpr size_t kValueMax = 119;

// Written at the tick and by row 0's render, both on the engine thread before and after the
// rows run, never while a row copies.
std::vector<uint32_t> published;
int32_t published_w = 0, published_h = 0;
// Set when row 0 hands the scene a frame, cleared by the tick that publishes the picture.
bool fresh = false;

// The remainder is taken in integers, so the phase stays exact however large now grows: at 9000 ms
// with a period of 4000 it is 1000 / 4000, a quarter turn, giving about 1. A period of 1 gives 0
// at any time, which makes its amplitude ineffective.
double wave(int32_t now, int32_t per) {
  if (per < 1) per = 1;  // a period loaded as 0 stands still
  return std::sin(kTwoPi * static_cast<double>(static_cast<float>(now % per)) / per);
}

// Base and amplitude are in 1/1024 units: base 512 with amplitude 256 swings between 0.25 and
// 0.75.
float slider(int32_t base, int32_t amp, int32_t per, int32_t now) {
  return static_cast<float>(static_cast<double>(static_cast<float>(base) / 1024.0f) +
                            static_cast<double>(amp) / 1024.0 * wave(now, per));
}

struct publish_job {
  const uint32_t* src = nullptr;
  int32_t w = 0, h = 0;
  uint8_t* plane = nullptr;
};

// Rows y0 .. y1 - 1 of the published frame and of map 1's mask.
void publish_rows(void* ctx, int32_t y0, int32_t y1) {
  const auto* job = static_cast<const publish_job*>(ctx);
  const int32_t sw = published_w;
  // One offset serves both buffers because a plane is accepted only when its width equals the
  // frame's. Bands cover separate rows, so they write without locking.
  const size_t first = static_cast<size_t>(y0) * static_cast<size_t>(sw);
  const size_t n = static_cast<size_t>(y1 - y0) * static_cast<size_t>(sw);
  uint32_t* f = published.data() + first;
  uint8_t* plane = job->plane ? job->plane + first : nullptr;
  if (job->w == sw && job->h == published_h) {
    const uint32_t* src = job->src + first;
    // One pass: the copy and the mask read the picture once.
    if (plane)
      for (size_t i = 0; i < n; ++i) {
        const uint32_t px = src[i];
        f[i] = px;
        // The mask is inverted alpha: an opaque pixel (255) gives 0, a fully transparent one 255.
        plane[i] = static_cast<uint8_t>(~(px >> 24));
      }
    else
      std::memcpy(f, src, n * 4);
    return;
  }
  // The mask is then taken from the scaled rows, not the source, so it lines up with the pixels
  // shown.
  gfx_scale_bilinear_rgba_rows(published.data(), sw, published_h, job->src, job->w, job->h, 0, 0, y0, y1);
  if (plane)
    for (size_t i = 0; i < n; ++i) plane[i] = static_cast<uint8_t>(~(f[i] >> 24));
}

// After a change of screen size the old buffer no longer fits and a null source is passed until
// the next publish resizes it.
void copy_published(uint32_t* frame) {
  // In row bands: threads of the pass with no row left share the whole-frame copy.
  if (!published.empty() && published_w == screen_width && published_h == screen_height)
    row_bands_copy_pixels(frame, published.data(), screen_width, screen_height);
  else
    row_bands_copy_pixels(frame, nullptr, screen_width, screen_height);
}

void input(const input_record* in, int32_t row) {
  if (in->kind != 4 || row < 0 || row > 3) return;
  // A delta of 3 adds 24, or 48 with shift held.
  for (int k = 0; k < 3; ++k)
    if (in->knob_changed[row][k]) asd_live.knob_acc[k] += in->knob_delta[row][k] * (in->shift ? 16 : 8);
}

void render(asd_params* p, const source_ctx* ctx) {
  uint32_t* frame = ctx->frame ? *ctx->frame : nullptr;
  // The scene advances once per pass, from row 0's settings; the other rows just copy.
  if (ctx->row == 0) {
    const asd_scene_input v = asd_scene_values(p, eng_time_ms);
    if (scene_part_ready()) {
      scene_frame(v.fx, v.t, v.te, v.s1, v.s2, v.s3);
      fresh = true;
    }
    asd_last_start = p->start_ms;
  }
  if (frame) copy_published(frame);
  // The part drew while the copy ran; its pixels are in before the row ends.
  if (ctx->row == 0) scene_collect();
}
}  // namespace

// Sliders, amplitudes, time_shift and pause keep their values. Leftover amplitudes have no effect,
// since the periods set to 1 make their waves 0.
void asd_defaults(asd_params* p) {
  p->knob_acc[0] = p->knob_acc[1] = p->knob_acc[2] = 0;
  p->fx = 0;
  p->start_ms = eng_time_ms;
  p->time_wrap = 60;
  p->sld1_per = p->sld2_per = p->sld3_per = 1;
  p->time_per = p->time2_per = 1;
  p->speed = 1000;
  p->scratch = 0;
  p->speed_mul = 1;
  p->keep_time = 0;
}

asd_scene_input asd_scene_values(const asd_params* p, int32_t now) {
  asd_scene_input v{};
  v.fx = p->fx;
  // While paused, the time is time_shift alone, without waves or elapsed time.
  double T = p->time_shift;
  if (!p->pause) {
    const double a = wave(now, p->time_per), b = wave(now, p->time2_per);
    // 64 bits: in 32 the product wraps after 35.8 minutes at real speed.
    const int64_t wrap = int64_t{p->time_wrap < 1 ? 1 : p->time_wrap} * 1000;
    // Multiplying before dividing keeps the fraction of slow speeds. At speed 500, 130000 ms
    // elapsed become 65000, and a wrap of 60 s leaves 5000. A negative speed gives a remainder
    // from 0 down to just above -wrap.
    const int64_t w =
        (int64_t{now} - p->start_ms) * int64_t{p->speed} * int64_t{p->speed_mul} / 1000 % wrap;
    // Shift and waves are added after the wrap, so T may lie outside the wrap range.
    T = p->time_shift + p->time_amp * a + p->time2_amp * b + static_cast<double>(w);
  }
  // Amplitudes are not bounded on load: keep the conversion defined.
  T = T < -2147483648.0 ? -2147483648.0 : T > 2147483647.0 ? 2147483647.0 : T;
  v.time_ms = static_cast<int32_t>(T);
  v.t = static_cast<float>(v.time_ms) / 1000;
  // Engine time in seconds, neither wrapped nor stopped by pause.
  v.te = static_cast<float>(now) / 1000;
  v.s1 = slider(p->slider1, p->sld1_amp, p->sld1_per, now);
  v.s2 = slider(p->slider2, p->sld2_amp, p->sld2_per, now);
  v.s3 = slider(p->slider3, p->sld3_amp, p->sld3_per, now);
  return v;
}

void asd_load_line(asd_params* p, const char* line) {
  if (!p || !line) return;
  // The key is read whole so an over-long one can't match a cut prefix.
  char key[256], value[kValueMax + 1];
  str_field0(line, key);
  str_field1(line, value);
  if (std::strlen(key) > kKeyMax) return;
  // Keys that need just a clamped store; keep_time and fx have further effects and are handled
  // apart.
  struct plain {
    const char* name;
    int32_t asd_params::*field;
    int32_t lo, hi;
  };
  static const plain plains[] = {
      {"time_wrap", &asd_params::time_wrap, 1, 999},
      {"time_shift", &asd_params::time_shift, 0, 128000},
      {"slider1", &asd_params::slider1, INT32_MIN, INT32_MAX},
      {"slider2", &asd_params::slider2, INT32_MIN, INT32_MAX},
      {"slider3", &asd_params::slider3, INT32_MIN, INT32_MAX},
      {"sld1_per", &asd_params::sld1_per, 1, 10000},
      {"sld1_amp", &asd_params::sld1_amp, INT32_MIN, INT32_MAX},
      {"sld2_per", &asd_params::sld2_per, 1, 10000},
      {"sld2_amp", &asd_params::sld2_amp, INT32_MIN, INT32_MAX},
      {"sld3_per", &asd_params::sld3_per, 1, 10000},
      {"sld3_amp", &asd_params::sld3_amp, INT32_MIN, INT32_MAX},
      {"time_per", &asd_params::time_per, 1, 10000},
      {"time_amp", &asd_params::time_amp, INT32_MIN, INT32_MAX},
      {"time2_per", &asd_params::time2_per, 1, 10000},
      {"time2_amp", &asd_params::time2_amp, INT32_MIN, INT32_MAX},
      {"speed", &asd_params::speed, -2000, 2000},
      {"scratch", &asd_params::scratch, INT32_MIN, INT32_MAX},
      {"speed_mul", &asd_params::speed_mul, 1, 255},
  };
  // The key's presence is the whole setting. It must come before fx, which reads the flag to
  // choose the start time.
  if (std::strcmp(key, "keep_time") == 0) {
    p->keep_time = 1;
  } else if (std::strcmp(key, "fx") == 0) {
    p->fx = str_atoi_clamped(value, 0, 255);
    p->start_ms = p->keep_time ? asd_last_start : eng_time_ms;
    // A new fx resets shift and wrap, so their own lines must follow the fx line to survive.
    p->time_shift = 0;
    p->time_wrap = 60;
  } else {
    for (const plain& f : plains)
      if (std::strcmp(key, f.name) == 0) {
        p->*f.field = str_atoi_clamped(value, f.lo, f.hi);
        return;
      }
  }
}

// Writes keep_time first, then fx, then the rest: the order asd_load_line depends on.
void asd_save(const asd_params* p, src_line_writer write) {
  if (!p || !write) return;
  if (p->keep_time) write("keep_time");
  const struct {
    const char* name;
    int32_t value;
  } lines[] = {{"fx", p->fx},           {"time_wrap", p->time_wrap}, {"time_shift", p->time_shift},
               {"slider1", p->slider1}, {"slider2", p->slider2},     {"slider3", p->slider3},
               {"sld1_per", p->sld1_per}, {"sld1_amp", p->sld1_amp}, {"sld2_per", p->sld2_per},
               {"sld2_amp", p->sld2_amp}, {"sld3_per", p->sld3_per}, {"sld3_amp", p->sld3_amp},
               {"time_per", p->time_per}, {"time_amp", p->time_amp}, {"time2_per", p->time2_per},
               {"time2_amp", p->time2_amp}, {"speed", p->speed},     {"scratch", p->scratch},
               {"speed_mul", p->speed_mul}};
  // Enough room: the longest name has 10 characters, and with comma, an 11-character number and
  // the terminator that makes 23.
  char line[64];
  for (const auto& l : lines) {
    std::snprintf(line, sizeof line, "%s,%d", l.name, static_cast<int>(l.value));
    write(line);
  }
}

void asd_publish(const uint8_t* pixels, int32_t w, int32_t h) {
  const int32_t sw = screen_width, sh = screen_height;
  if (!pixels || w < 1 || h < 1 || sw < 1 || sh < 1) return;
  const size_t n = static_cast<size_t>(sw) * static_cast<size_t>(sh);
  // The buffer is reallocated only when the screen size changes.
  if (published.size() != n || published_w != sw || published_h != sh) {
    published.assign(n, 0);
    published_w = sw;
    published_h = sh;
  }
  // Map 1 exists as a map of its own only when two maps loaded.
  fader_map_entry* m = fader_map_count >= 2 ? &fader_maps[1] : nullptr;
  // The job lives on this stack frame and the thumbnail reads the finished plane, so both need the
  // bands to be done when row_bands_run returns.
  publish_job job;
  job.src = reinterpret_cast<const uint32_t*>(pixels);
  job.w = w;
  job.h = h;
  job.plane = m && m->picture.pixels && m->picture.width == sw && m->picture.height >= sh
                  ? m->picture.pixels
                  : nullptr;
  // The render workers wait for the next pass at the tick: large frames go in row bands.
  row_bands_run(sh, publish_rows, &job);
  if (job.plane && m->thumb.pixels) gfx_thumb32x24_plane8(job.plane, m->thumb.pixels);
}

// Null before the first publish and after a reset. The pointer goes stale when a publish changes
// the size or a reset empties the buffer.
const uint32_t* asd_published() { return published.empty() ? nullptr : published.data(); }

void asd_publish_reset() {
  published.clear();
  published.shrink_to_fit();
  published_w = published_h = 0;
  // Otherwise the next tick would publish a picture from before the reset.
  fresh = false;
}

int32_t asd_fx_get() { return asd_live.fx; }
void asd_fx_set(int32_t v) { asd_live.fx = v; }
void asd_restart(int32_t index) {
  if (index == 0) asd_live.start_ms = eng_time_ms;
}

int asd_proc(int32_t msg, source_ctx* ctx) {
  // Set before the switch, so unknown messages report the block too. Reset and input act on
  // asd_live, while render, save and load use the block in ctx->params.
  ctx->live_block = &asd_live;
  ctx->block_size = sizeof(asd_params);
  auto* p = static_cast<asd_params*>(ctx->params);
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      asd_publish_reset();
      asd_last_start = 0;
      break;
    case SRC_MSG_RESET: asd_defaults(&asd_live); break;
    case SRC_MSG_TICK:
      // A picture finished since the last tick becomes what every row shows this frame.
      if (fresh) {
        // Each finished picture is published once; a tick without a new one leaves the last in
        // place.
        fresh = false;
        asd_publish(scene_pixels(), scene_pixels_width(), scene_pixels_height());
      }
      break;
    case SRC_MSG_INPUT:
      if (ctx->input) input(ctx->input, ctx->row);
      break;
    case SRC_MSG_RENDER:
      if (p) render(p, ctx);
      break;
    case SRC_MSG_SAVE:
      if (p) asd_save(p, ctx->write_line);
      break;
    case SRC_MSG_LOAD_LINE: asd_load_line(p, ctx->line); break;
    case SRC_MSG_BUILD_PANEL: asd_build_panels(ctx); break;
    default: break;
  }
  return 0;
}
