/*
 * Has painter_blob_make fill a square one-byte-per-pixel buffer and saves it as a single-channel
 * TGA, returning whether the write succeeded.
 */
#include "data/gen/gen_paintblob.h"

#include <vector>

#include "data/gen/gen_writers.h"
#include "tools/painter.h"

bool gen_paintblob(const std::string& pack_dir) {
  std::vector<uint8_t> px(size_t(painter_blob_side) * painter_blob_side);
  painter_blob_make(px.data());
  return gen_write_file(pack_dir + "/sormandelix/tools/paintblob.tga",
                        gen_tga(px.data(), painter_blob_side, painter_blob_side, 1));
}
