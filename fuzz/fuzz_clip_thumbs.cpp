// Arbitrary bytes as the clip player's thumbnail cache: the picture decoder, the header row
// check, and the copy of every clip's rows when the cache claims to fit the table.
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/picture.h"
#include "sources/media/aviplay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  log_failed.store(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image cache{};
  if (img_decode_tga_mem(data, size, &cache, 0) != 0) return 0;
  uint32_t hash = 0;
  int32_t count = 0;
  if (avi_thumbcache_accept(&cache, &hash, &count)) {
    // Make the table agree with what the cache claims, so its rows are read.
    avi_table_reset();
    avi_clip_count = count < AVI_MAX_CLIPS ? count : AVI_MAX_CLIPS;
    for (int32_t i = 0; i < avi_clip_count; ++i) avi_clip_clear(&avi_clips[i]);
    avi_list_hash = hash;
    avi_thumbcache_use(&cache);
    avi_table_reset();
  }
  avi_list_hash = hash ^ 1;
  avi_thumbcache_use(&cache);  // a hash that differs: never used
  mem_free(cache.pixels, 0);
  mem_free(cache.palette_channels, 0);
  mem_free(cache.palette_rgb, 0);
  return 0;
}
