// The mtadist source: a picture of group "mtadist", or the live frame of another mixer row,
// cut into one-pixel columns; each output column shows a window of one picture column,
// stretched over the screen height, chosen by time and the sound spectrum.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"

struct mtadist_params {
  int32_t div1_add, div1_mul, div2_add, div2_mul;
  int32_t time1, time1_mul, time1_amp;
  int32_t time2, time2_amp, time2_fft_mul;
  int32_t hor_shift_speed, hor_fft_mul;
  int32_t pic;
};

extern mtadist_params mtadist_live;

int mtadist_proc(int32_t msg, source_ctx* ctx);
// The pictures the source shows (filled on message 13) and their count.
int32_t mtadist_picture_count();
// Tests: empties the picture list and releases the pictures its list file brought in.
void mtadist_pool_release();
