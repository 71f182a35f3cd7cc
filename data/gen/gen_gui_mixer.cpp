#include "data/gen/gen_gui_mixer.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "data/gen/gen_writers.h"
#include "gfx/image.h"
#include "console/mixer_art.h"

bool gen_gui_mixer(const std::string& pack_dir) {
  bool ok = true;
  for (const gui_art_entry& e : gui_mixer_art) {
    image pic{};
    if (!gui_art_make(e, &pic)) return false;
    // Pixels are words r << 16 | g << 8 | b; the writer takes the bytes R, G, B, A.
    const auto* px = reinterpret_cast<const uint32_t*>(pic.pixels);
    std::vector<uint8_t> out;
    out.reserve(size_t(e.w) * size_t(e.h) * 4);
    for (int64_t i = 0; i < int64_t{e.w} * e.h; ++i)
      for (const int shift : {16, 8, 0, 24}) out.push_back(static_cast<uint8_t>(px[i] >> shift));
    img_free(&pic);
    ok &= gen_write_file(pack_dir + "/sormandelix/gui/" + e.name, gen_tga(out.data(), e.w, e.h, 4));
  }
  return ok;
}
