// The two-picture overlay source: two picture layers on timed paths, optionally rotated and
// zoomed, drawn plainly or into two frames mixed by one of ten kernels.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"

struct alfapic_params {
  uint8_t clear_bg;
  uint8_t on1, on2;
  int32_t level;
  int32_t pic1, pic2;
  int32_t x1, x2, y1, y2;
  int32_t xx1, yy1, xx1s, yy1s, xx1e, yy1e;
  int32_t xx2, yy2, xx2s, yy2s, xx2e, yy2e;
  int32_t time1_start, time2_start;  // engine time of the path start; not saved
  int32_t time1_dur, time2_dur;
  int32_t time1_still, time2_still;
  int32_t time1_fade, time2_fade;
  uint8_t int1_lin, int2_lin;
  int32_t x1add, x2add, y1add, y2add;
  int32_t x1addt, x2addt, y1addt, y2addt;
  int32_t blend;
  uint8_t blend_mode;
  int32_t alfa1, alfa2;
  uint8_t roto1, roto2;
  int32_t roto1_time, roto2_time;
  int32_t roto1_angle, roto2_angle;
  int32_t roto1_angle_add, roto2_angle_add;
  int32_t roto1_time_angle, roto2_time_angle;
  int32_t roto1_scale, roto2_scale;
  uint8_t overlay;
};

constexpr int32_t alfapic_max_pictures = 1024;
// Shared by every row; grows only, on the engine thread.
extern image* alfapic_pictures[alfapic_max_pictures];
extern int32_t alfapic_picture_count;
extern alfapic_params alfapic_live;

int alfapic_proc(int32_t msg, source_ctx* ctx);
void alfapic_load_list(source_ctx* ctx);
void alfapic_collect_pictures(source_ctx* ctx);
void alfapic_load_param(source_ctx* ctx);
// Empties the list and releases the pictures the list file brought in. The image cache still
// points at them: clear it first (end of a run, tests).
void alfapic_pictures_release();

// The two panels (message 11): windows titled "BLACK" over the live block.
struct gui_window;
extern gui_window alfapic_panels[2];
void alfapic_build_panel(int32_t k);
void alfapic_build_panels(source_ctx* ctx);
