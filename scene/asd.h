// The source "asd": brings the demo part into the mixer. In row 0 it turns its demo clock and
// sliders into a scene, times and slider values and has the part render; every row shows the
// picture published at the last tick, and fader map 1 gets that picture's inverted alpha.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

struct asd_params {
  int32_t knob_acc[3];
  int32_t fx;
  int32_t start_ms;
  int32_t slider1, slider2, slider3;
  int32_t time_wrap;   // s, 1..999
  int32_t time_shift;  // ms
  int32_t sld1_per, sld1_amp, sld2_per, sld2_amp, sld3_per, sld3_amp;
  int32_t time_per, time_amp, time2_per, time2_amp;
  int32_t speed, scratch, speed_mul;
  uint8_t keep_time;
  uint8_t pause;
};

extern asd_params asd_live;
extern int32_t asd_last_start;

int asd_proc(int32_t msg, source_ctx* ctx);

// The values row 0 hands the part at engine time now_ms.
struct asd_scene_input {
  int32_t fx;
  int32_t time_ms;  // demo time T
  float t, te, s1, s2, s3;
};
asd_scene_input asd_scene_values(const asd_params* p, int32_t now_ms);
void asd_defaults(asd_params* p);
// One parameter line onto a block; a key over 33 characters ignores the line.
void asd_load_line(asd_params* p, const char* line);
void asd_save(const asd_params* p, src_line_writer write);

// Publishing: the part's picture (w x h, bytes B, G, R, A) becomes the frame every row copies,
// resampled to the screen size, and map 1's mask (when two maps are loaded) with its thumbnail.
void asd_publish(const uint8_t* pixels, int32_t w, int32_t h);
// The published frame (screen_width x screen_height), null before the first tick of a run.
const uint32_t* asd_published();
// Forgets the published picture (run start).
void asd_publish_reset();

void asd_build_panels(source_ctx* ctx);
int32_t asd_fx_get();
void asd_fx_set(int32_t v);
void asd_restart(int32_t index);
