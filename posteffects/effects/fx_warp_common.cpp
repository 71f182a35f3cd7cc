// Start-up of the warp effects: their size gates and the maps and tables they look up.
#include <cstring>
#include <thread>

#include "core/eng_settings.h"
#include "core/log.h"
#include "core/mem.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx_warp.h"
#include "posteffects/kernels/sphere.h"
#include "posteffects/kernels/warp_maps.h"
#include "posteffects/posteffects.h"

uint8_t pe_fits_lens = 1, pe_fits_plane3d = 1;
int32_t pe_lens_built[4] = {64, 64, 64, 64};
int32_t pe_twirl_built[4] = {64, 64, 64, 64};

void pe_lens_map_build(int32_t stage, double s) {
  if (stage >= 0 && stage < 4 && pe_lens_map[stage]) pe_lens_map_fill(pe_lens_map[stage], s);
}
void pe_twirl_map_build(int32_t stage, double k) {
  if (stage >= 0 && stage < 4 && pe_twirl_map[stage]) pe_twirl_map_fill(pe_twirl_map[stage], k);
}

namespace {
uint8_t gate(bool fits, const char* label) {
  if (!fits) log_msg(". posteffects: %s inactive at %dx%d", label, screen_width, screen_height);
  return fits ? 1 : 0;
}

// One map per kind, copied to the stages that have theirs.
void build_square(int32_t** maps, void (*fill)(int32_t*, double), double v) {
  int32_t first = -1;
  for (int32_t s = 0; s < 4; ++s) {
    if (!maps[s]) continue;
    if (first < 0) {
      fill(maps[s], v);
      first = s;
    } else {
      std::memcpy(maps[s], maps[first], static_cast<size_t>(pe_lens_pixels) * 4);
    }
  }
}
}  // namespace

void pe_warp_startup() {
  const int64_t w = screen_width, h = screen_height;
  pe_fits_lens = gate(w * (h + 1) >= static_cast<int64_t>(pe_lens_pixels), "LENS/TWIRL");
  pe_fits_plane3d = gate(h > 0 && h <= w, "3D PLANE");
  for (int32_t s = 0; s < 4; ++s) pe_lens_built[s] = pe_twirl_built[s] = 64;
  // The squares and the sphere tables are independent: three side threads, the offset entries'
  // full-level maps here. Each side thread flushes denormals as the engine thread does, so the
  // tables are the same whichever thread builds them.
  std::thread lens([] {
    eng_fp_setup();
    build_square(pe_lens_map, pe_lens_map_fill, 1.0);
  });
  std::thread twirl([] {
    eng_fp_setup();
    build_square(pe_twirl_map, pe_twirl_map_fill, 2.0);
  });
  std::thread sphere([] {
    eng_fp_setup();
    pe_sphere_tables_init();
  });
  for (int32_t e = 0; e < pe_offset_entry_count; ++e) {
    pe_offset_entry& o = pe_offsets[e];
    if (o.map && o.pic1.pixels && o.pic2.pixels)
      pe_offset_map_fill(o.pic1.pixels, o.pic2.pixels, screen_width, screen_height, 255, true, o.map,
                         pe_build_threads());
  }
  lens.join();
  twirl.join();
  sphere.join();
}

void pe_warp_release() { pe_sphere_tables_free(); }
