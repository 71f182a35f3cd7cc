// OFFSET: every pixel displaced through a map made from a pair of 8-bit offset pictures.
#include "core/mem.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/effects/pe_fx_warp.h"
#include "posteffects/kernels/offset_remap.h"
#include "posteffects/kernels/warp_maps.h"
#include "gfx/pe_kernels.h"

void pe_offset_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  if (stage < 0 || stage > 3 || pe_offset_entry_count < 1 || !*ctx->frame || !pe_work_frame(stage)) return;
  const int32_t lv = pe_mod_value(b, stage, &b->offset_level, b->offset_level_gen, 0, 255);
  if (lv <= 0) return;
  // A pair that is not there (the settings refuse one; a block from elsewhere may still name
  // one) draws nothing rather than another pair's map.
  const int32_t e = b->offset_map;
  if (e < 0 || e >= pe_offset_entry_count) return;
  const pe_offset_entry& o = pe_offsets[e];
  const int32_t* map = nullptr;
  if (lv >= 255) {
    map = o.map;
  } else {
    if (!o.pic1.pixels || !o.pic2.pixels) return;
    // A map made just now holds nothing yet, whatever the block says was built.
    const bool made = !pe_offset_map[stage];
    int32_t* own = pe_stage_map(pe_offset_map[stage]);
    if (!own) return;
    map = own;
    if (made || lv != b->offset_level_built || b->offset_map != b->offset_map_built) {
      pe_offset_map_fill(o.pic1.pixels, o.pic2.pixels, screen_width, screen_height, lv, b->offset_antialias != 0, own, 1);
      b->offset_level_built = lv;
      b->offset_map_built = b->offset_map;
    }
  }
  if (!map) return;
  const int64_t n = static_cast<int64_t>(screen_width) * screen_height;
  pe_offset_remap(*ctx->frame, n, pe_work_frame(stage), map, n);
  pe_exchange(ctx);
}

// An empty offset list leaves the effect with nothing to look up.
bool pe_offset_active(const pe_settings* b) {
  return b->offset && (b->offset_level || b->offset_level_gen) && pe_offset_entry_count > 0;
}
