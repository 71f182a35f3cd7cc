// FADER SNAP: the frame's grey written into the mixer's current fader map (and its thumbnail
// when the console GUI shows it); the frame is not changed. Inside the rows' pass the grey goes
// into the stage's own plane, which the engine thread puts in the map once every row is done
// (mixer/xfade/fader_map_writes.h): rows on other threads read the maps meanwhile.
#include "core/globals.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_map_writes.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

void pe_fader_snap_process(source_ctx* ctx) {
  const uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b) return;
  b->fader_snap_take = 0;
  const int slot = fader_map_slot_stage(pe_stage(ctx));
  uint8_t* plane = fader_map_write_begin(slot, mix_state.fader_map);
  if (!plane) return;
  const int64_t n = static_cast<int64_t>(screen_width) * screen_height;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t p = f[i];
    plane[i] = pe_grey_of_sum[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)];
  }
  fader_map_write_end(slot, gui_present != 0);
}

bool pe_fader_snap_active(const pe_settings* b) { return b->fader_snap_take != 0; }
