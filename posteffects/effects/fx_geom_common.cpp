// What the geometric effects share: the exchange, the combo transition of the switches and the
// frame sizes they need.
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "gfx/pe_kernels.h"

// The effects get a source and a destination in one of two ways. pe_exchange puts the input in the
// stage's work frame, and pe_work_image, called after it, wraps that buffer as the picture to
// read. pe_switch_pass instead edits the frame in place and cross-fades it with a saved copy.
void pe_exchange(source_ctx* ctx) { mem_swap_ptr(*ctx->frame, pe_work_frame(pe_stage(ctx))); }

void pe_switch_pass(const source_ctx* ctx, uint8_t on, uint8_t delux, pe_frame_pass pass) {
  const int32_t w = screen_width, h = screen_height;
  const int64_t n = static_cast<int64_t>(w) * h;
  // Without a second work frame there is no copy, so the switch takes effect at once, unfaded.
  uint32_t* kept = delux ? pe_work_frame2(pe_stage(ctx)) : nullptr;
  if (kept) std::memcpy(kept, *ctx->frame, static_cast<size_t>(n) * 4);
  if (on) pass(*ctx->frame, w, h);
  if (!kept || (delux != 1 && delux != 2)) return;
  const int32_t p = static_cast<const pe_settings*>(ctx->params)->delux_percent;
  // The two directions mirror each other: percent 55 gives level 55 for delux 1 and 200 for delux
  // 2.
  const int32_t level = delux == 1 ? p : 255 - p;
  mix_blend_frames(*ctx->frame, kept, level < 0 ? 0 : level > 256 ? 256 : level, n);
}

image pe_work_image(int32_t stage) {
  image pic{};
  pic.kind = 2;
  pic.width = screen_width;
  pic.height = screen_height;
  pic.pixels = reinterpret_cast<uint8_t*>(pe_work_frame(stage));
  return pic;
}

// Row W/2 + 18 must exist, so 640 wide with stretch needs 339 rows.
bool pe_rotate90_fits(int32_t w, int32_t h, bool stretch) {
  // With stretch the resampled rectangle reaches row W/2 + 18.
  return h <= w && (!stretch || h >= w / 2 + 19);
}
bool pe_mirror_smooth_fits(int32_t w, int32_t h) { return w >= 256 && h >= 368; }
bool pe_kaleido_fits(int32_t w, int32_t h) { return (w < h ? w : h) >= 32; }

void pe_geom_size_report() {
  const int32_t w = screen_width, h = screen_height;
  // Failing the plain test implies failing the stretch test, so one line is enough.
  if (!pe_rotate90_fits(w, h, false)) log_msg(". posteffects: %s inactive at %dx%d", "ROTATE 90", w, h);
  else if (!pe_rotate90_fits(w, h, true))
    log_msg(". posteffects: %s inactive at %dx%d", "ROTATE 90 stretch", w, h);
  if (!pe_mirror_smooth_fits(w, h)) log_msg(". posteffects: %s inactive at %dx%d", "MIRROR SMOOTH", w, h);
  if (!pe_kaleido_fits(w, h)) log_msg(". posteffects: %s inactive at %dx%d", "KALEIDO", w, h);
}
