// Arbitrary bytes as a geoplay video: indexed, then every frame drawn as its grid and as its
// strokes (filled, blended) on a small frame, so short grids and odd elements are walked.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "sources/media/geoplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    screen_width = 48;
    screen_height = 32;
    if (!coltab) gfx_init();
    ready = true;
  }
  if (size > (1u << 20)) return 0;
  // An exact-size copy, so any read past the data is caught.
  std::vector<uint8_t> copy(data, data + size);
  static geoplay_video v;
  v.data = copy.empty() ? nullptr : copy.data();
  v.size = static_cast<int32_t>(size);
  geoplay_index_frames(&v);
  std::memcpy(&geoplay_videos[0], &v, sizeof v);
  geoplay_video_count = 1;
  std::vector<uint32_t> frame(48 * 32);
  geoplay_params p{};
  p.fill = 1;
  p.fill_freq = size ? data[0] % 4 : 1;  // 0 included: the draw must not divide by it
  p.fill_alfa = size > 1 ? data[1] : 255;
  for (int32_t k = 0; k < v.frame_count && k < 64; ++k) {
    p.cur_frame = k;
    p.disp_type = 0;
    geoplay_draw(&p, frame.data(), 0);
    p.disp_type = 1;
    geoplay_draw(&p, frame.data(), 0);
  }
  geoplay_video_count = 0;
  return 0;
}
