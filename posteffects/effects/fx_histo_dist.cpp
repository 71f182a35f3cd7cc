// HISTO DIST: every row of each channel slid sideways, with wrap-around, by the smoothed
// histogram height of the row's position; the level is the largest slide.
#include "core/mem.h"
#include "gfx/histogram.h"
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/channel_rows.h"
#include "posteffects/kernels/row_shift.h"
#include "gfx/pe_kernels.h"

namespace {
int32_t histograms[4][histogram_bins];
constexpr int64_t rows_max = 4096;
int32_t slides[4][3][rows_max];  // per stage: the slide of every row of every channel
}

void pe_histo_dist_process(source_ctx* ctx) {
  uint32_t** frame = ctx->frame;
  if (!frame || !*frame) return;
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  const int64_t W = screen_width, H = screen_height;
  uint32_t*& work = pe_work_frame(stage);
  if (stage < 0 || stage > 3 || !work || work == *frame || W < 160 || H < 120) return;
  const int32_t L = pe_mod_value(b, stage, &b->histodistort_level, b->histodistort_level_gen, 0, 320);
  if (L <= 0) return;
  int32_t* h = histograms[stage];
  gfx_histogram_rgb(h, *frame);
  gfx_histogram_scale(h, L);
  if (H > rows_max) {
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(work);
    int32_t e = 0;
    for (int64_t c = 0; c < 3; ++c)
      for (int64_t j = 0; j < H; ++j) {
        e = (e + h[c * 256 + j * 255 / (H - 1)]) / 2;
        pe_row_channel_rotate(src + j * W * 4 + c, dst + j * W * 4 + c, e);
      }
  } else {
    // The running value goes on from blue's last row into green and red.
    int32_t e = 0;
    for (int64_t c = 0; c < 3; ++c)
      for (int64_t j = 0; j < H; ++j) slides[stage][c][j] = e = (e + h[c * 256 + j * 255 / (H - 1)]) / 2;
    const int32_t* const rows[3] = {slides[stage][0], slides[stage][1], slides[stage][2]};
    pe_channel_rows_rotate(work, *frame, rows);
  }
  mem_swap_ptr(*frame, work);
}

bool pe_histo_dist_active(const pe_settings* b) {
  return b->histodistort != 0 && (b->histodistort_level_gen != 0 || b->histodistort_level != 0) && pe_fits_histo_dist;
}
