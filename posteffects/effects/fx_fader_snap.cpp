// FADER SNAP: the frame's grey written into the mixer's current fader map (and its thumbnail
// when the console GUI shows it); the frame is not changed.
#include <mutex>

#include "core/globals.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

void pe_fader_snap_process(source_ctx* ctx) {
  const uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b) return;
  b->fader_snap_take = 0;
  const int32_t index = mix_state.fader_map;
  uint8_t* plane = pe_fx_map_plane(index);
  if (!plane) return;
  // Stages rendering on two workers may snap in the same frame: one writes after the other.
  static std::mutex snap_lock;
  const std::lock_guard<std::mutex> hold(snap_lock);
  const int64_t n = static_cast<int64_t>(screen_width) * screen_height;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t p = f[i];
    plane[i] = pe_grey_of_sum[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)];
  }
  if (gui_present) fader_map_thumb_redraw(fader_maps[index]);
}

bool pe_fader_snap_active(const pe_settings* b) { return b->fader_snap_take != 0; }
