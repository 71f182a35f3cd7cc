// Start-up of the clip player: the lists into the table, the three defaults, and the clip
// thumbnails kept beside the clips and in one cache picture per list.
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/cfg.h"
#include "core/eng_settings.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "gfx/tga_writer.h"
#include "platform/plat_file.h"
#include "sources/media/aviplay.h"

uint8_t eng_gui_shown = 0;
// Counts attempts, not successes: avi_thumb_make raises it before avi_open, and aviplay_init sets
// it back to 0.
int32_t avi_thumb_opens = 0;

namespace {
constexpr int32_t kThumbBytes = avi_thumb_w * avi_thumb_h * 4;

// Blocks from the decoders are not counted in the memory total.
void drop_decoded(image* img) {
  mem_free(img->pixels, 0);
  mem_free(img->palette_channels, 0);
  mem_free(img->palette_rgb, 0);
  *img = image{};
}

bool read_list(const char* name) {
  uint8_t* text = nullptr;
  const int32_t n = file_load_max(name, &text, 0, file_max_text);
  // A negative size means the load failed; an empty file still counts as a list that was read.
  if (n < 0) return false;
  avi_list_read_mem(reinterpret_cast<const char*>(text), n);
  file_free(text, n);
  return true;
}

// True when the file may be (re)written as a thumbnail: absent, or itself a thumbnail-sized
// TGA. Anything else beside a clip is the user's picture.
bool thumb_file_replaceable(const char* path) {
  if (!plat_exists(path)) return true;
  const int fd = plat_open_read(path);
  // A file that exists but can't be opened is kept, as its content is unknown.
  if (fd < 0) return false;
  uint8_t h[18] = {};
  int64_t got = 0;
  // A read may return fewer bytes than asked for, so it repeats until the 18-byte TGA header is
  // complete or the file ends.
  while (got < 18) {
    const int64_t n = plat_read(fd, h + got, 18 - got);
    if (n <= 0) break;
    got += n;
  }
  plat_close(fd);
  if (got < 18) return false;
  // Clearing bit 3 folds the types 9, 10 and 11 onto 1, 2 and 3, so one range check covers both
  // forms.
  const int type = h[2] & ~8;  // run-length forms too
  const int w = h[12] | h[13] << 8, ht = h[14] | h[15] << 8;
  return h[1] <= 1 && type >= 1 && type <= 3 && w == avi_thumb_w && ht == avi_thumb_h;
}

// Fills the thumbnail of each clip in the table: from its own file when that is a 32-bit picture
// of exactly the thumbnail size, otherwise from the clip's middle frame, which also writes the
// file where that is allowed.
void make_or_load_thumbs() {
  for (int32_t i = 0; i < avi_clip_count; ++i) {
    avi_clip* c = &avi_clips[i];
    image t{};
    if (img_load_tga_file(c->thumb_path, 0, &t) == 0 && t.kind == 2 && t.width == avi_thumb_w &&
        t.height == avi_thumb_h && t.pixels) {
      // The pixels are copied into a block from img_alloc32 because the clip's thumbnail is later
      // released with img_free, while the decoder's block has to go through drop_decoded.
      if (img_alloc32(&c->thumb, avi_thumb_w, avi_thumb_h))
        std::memcpy(c->thumb.pixels, t.pixels, kThumbBytes);
      drop_decoded(&t);
      continue;
    }
    // A picture that loaded but has the wrong kind or size still owns its blocks, so they are
    // released here too.
    drop_decoded(&t);
    avi_thumb_make(i, -1);
  }
}

// Where thumbnail i stands in a cache of `per_column` thumbnails a column: its first pixel.
size_t cache_offset(int32_t i, int32_t per_column, int32_t width) {
  // Columns fill from top to bottom: with 3 a column, thumbnail 4 lands in column 1, slot 1. The +
  // 1 below skips row 0, which holds the hash and the count. An empty cache has 0 a column, hence
  // the guard against dividing by zero.
  const int32_t col = per_column ? i / per_column : 0;
  const int32_t slot = per_column ? i % per_column : 0;
  return (static_cast<size_t>(slot) * avi_thumb_h + 1) * static_cast<size_t>(width) +
         static_cast<size_t>(col) * avi_thumb_w;
}
}  // namespace

void avi_thumbcache_layout(int32_t count, int32_t* columns, int32_t* per_column) {
  // A TGA header stores the height in 16 bits, and one row is taken by the hash and count. If 500
  // fitted in a column, 1200 clips would need (1200 + 499) / 500 = 3 columns of 400. A count of 0
  // gives one column with nothing in it.
  constexpr int32_t max_per_column = (65535 - 1) / avi_thumb_h;
  const int32_t n = count < 0 ? 0 : count;
  const int32_t cols = n <= max_per_column ? 1 : (n + max_per_column - 1) / max_per_column;
  *columns = cols;
  *per_column = (n + cols - 1) / cols;
}

void avi_thumbcache_save(const char* cache_name) {
  image cache{};
  const int32_t n = avi_clip_count;
  int32_t cols = 1, per_col = 0;
  avi_thumbcache_layout(n, &cols, &per_col);
  const int32_t width = avi_thumb_w * cols;
  if (!img_alloc32(&cache, width, avi_thumb_h * per_col + 1)) return;
  uint8_t* row0 = cache.pixels;
  // Row 0 carries one data byte per pixel, in the pixel's first byte: the hash in pixels 0 to 3,
  // low byte first, and the count in pixels 4 and 5. A count of 2600 is stored as 0x28 and 0x0A.
  // avi_thumbcache_accept reads the same positions, so the two must change together.
  for (int k = 0; k < 4; ++k) row0[k * 4] = static_cast<uint8_t>(avi_list_hash >> (8 * k));
  row0[16] = static_cast<uint8_t>(n);
  row0[20] = static_cast<uint8_t>(n >> 8);
  auto* px = reinterpret_cast<uint32_t*>(cache.pixels);
  for (int32_t i = 0; i < n; ++i) {
    const image& t = avi_clips[i].thumb;
    // A clip without a usable thumbnail is passed over but keeps its slot, so the positions of the
    // later ones still match their table index.
    if (!t.pixels || t.width != avi_thumb_w || t.height != avi_thumb_h) continue;
    const auto* src = reinterpret_cast<const uint32_t*>(t.pixels);
    uint32_t* dst = px + cache_offset(i, per_col, width);
    for (int32_t y = 0; y < avi_thumb_h; ++y)
      std::memcpy(dst + static_cast<size_t>(y) * width, src + y * avi_thumb_w, avi_thumb_w * 4);
  }
  file_delete(cache_name, 1);
  const bool saved = tga_save(cache_name, cache.pixels, cache.width, cache.height, 2, true) == 0;
  img_free(&cache);
  if (saved) log_msg("aviplay: thumb cache saving");
  else log_msg("aviplay: thumb cache %s not saved", cache_name);
}

// Checks a cache picture by itself, without looking at the table. hash and count are written only
// when it returns 1.
int avi_thumbcache_accept(const image* cache, uint32_t* hash, int32_t* count) {
  if (!cache || !cache->pixels || cache->kind != 2 || cache->width < avi_thumb_w ||
      cache->height < 1)
    return 0;
  const uint8_t* row0 = cache->pixels;
  const int32_t stored = row0[16] | row0[20] << 8;
  int32_t cols = 1, per_col = 0;
  avi_thumbcache_layout(stored, &cols, &per_col);
  // The layout is worked out again from the stored count and must match the picture's real size;
  // otherwise cache_offset could point outside the pixels.
  if (cache->width != avi_thumb_w * cols || (cache->height - 1) / avi_thumb_h != per_col) return 0;
  *hash = 0;
  for (int k = 0; k < 4; ++k) *hash |= static_cast<uint32_t>(row0[k * 4]) << (8 * k);
  *count = stored;
  return 1;
}

int avi_thumbcache_use(const image* cache) {
  uint32_t stored_hash = 0;
  int32_t stored = 0;
  // A cache that holds fewer clips than the table (patterns matching more files now) would
  // be read past its end: it is rebuilt instead.
  if (!avi_thumbcache_accept(cache, &stored_hash, &stored) || stored_hash != avi_list_hash ||
      stored != avi_clip_count)
    return 0;
  log_msg("aviplay: thumb cache loading");
  int32_t cols = 1, per_col = 0;
  avi_thumbcache_layout(stored, &cols, &per_col);
  const auto* px = reinterpret_cast<const uint32_t*>(cache->pixels);
  for (int32_t i = 0; i < avi_clip_count; ++i) {
    image& t = avi_clips[i].thumb;
    // A failed allocation leaves that one clip without a thumbnail; the rest are still copied and
    // the cache counts as used.
    if (!img_alloc32(&t, avi_thumb_w, avi_thumb_h)) continue;
    const uint32_t* src = px + cache_offset(i, per_col, cache->width);
    auto* dst = reinterpret_cast<uint32_t*>(t.pixels);
    for (int32_t y = 0; y < avi_thumb_h; ++y)
      std::memcpy(dst + y * avi_thumb_w, src + static_cast<size_t>(y) * cache->width, avi_thumb_w * 4);
  }
  return 1;
}

// Takes the given frame, or the middle one for -1 (frame 50 of 100), scales it into the clip's
// thumbnail and saves that beside the clip. On failure the old thumbnail is released as well, so
// the clip shows none rather than a stale one.
void avi_thumb_make(int32_t i, int32_t frame) {
  if (i < 0 || i >= avi_clip_count) return;
  avi_clip* c = &avi_clips[i];
  avi_reader r{};
  ++avi_thumb_opens;
  if (avi_open(c->path, &r) != 0) {
    img_free(&c->thumb);
    log_fmt("AVI %s CORRUPTED ? can't create thumbnail..", c->path);
    return;
  }
  const int32_t k = frame == -1 ? r.length / 2 : frame;
  const uint8_t* bm = nullptr;
  {
    // Held across fetching, scaling and flipping, so another holder of avi_clip_lock can't meet a
    // half-written thumbnail. The file is written after it is let go.
    std::lock_guard<std::mutex> hold(avi_clip_lock);
    if (k >= 0 && k < r.length) bm = avi_get_frame(&r, k);
    if (bm && img_alloc32(&c->thumb, avi_thumb_w, avi_thumb_h)) {
      auto* px = reinterpret_cast<uint32_t*>(c->thumb.pixels);
      img_scale_bilinear_opaque(px, avi_thumb_w, avi_thumb_h, avi_bitmap_pixels(bm), r.width,
                                r.height, 0);
      // The clip's rows come bottom-up.
      for (int32_t y = 0; y < avi_thumb_h / 2; ++y) {
        uint32_t* a = px + y * avi_thumb_w;
        uint32_t* b = px + (avi_thumb_h - 1 - y) * avi_thumb_w;
        for (int32_t x = 0; x < avi_thumb_w; ++x) std::swap(a[x], b[x]);
      }
    } else {
      // A failed allocation is turned into the same sign as a missing frame, so one path below
      // cleans up after both.
      bm = nullptr;
    }
  }
  if (!bm) {
    img_free(&c->thumb);
    log_fmt("AVI %s CORRUPTED ? can't create thumbnail..", c->path);
    avi_close(&r);
    return;
  }
  // The thumbnail never takes the clip's own name, whatever the clip file is called.
  const size_t tl = std::strlen(c->thumb_path);
  // The length test comes before the suffix compare, which would otherwise start ahead of a short
  // string.
  if (std::strcmp(c->thumb_path, c->path) != 0 && tl > 4 &&
      !std::strcmp(c->thumb_path + tl - 4, ".tga")) {
    if (thumb_file_replaceable(c->thumb_path))
      tga_save(c->thumb_path, c->thumb.pixels, avi_thumb_w, avi_thumb_h, 2, false);
    else
      log_msg("AVI thumbnail %s is not a thumbnail - file kept, thumbnail not saved", c->thumb_path);
  }
  avi_close(&r);
}

// The order matters: the table is emptied before the lists fill it, and the lists are read before
// the thumbnails, because the cache is checked against the finished clip count and list hash.
void aviplay_init() {
  avi_library_init();
  avi_table_reset();
  avi_thumb_opens = 0;
  char name[160];
  // name holds at most 159 characters and ".thumbcache" adds 11, so 176 bytes take the whole cache
  // name.
  char cache_name[176] = "";
  if (cfg_has("aviplay_hd_list") && !cfg_value_equals("aviplay_hd_list", "<none>")) {
    std::snprintf(name, sizeof name, "aviplay/%s", cfg_get("aviplay_hd_list"));
    log_fmt("AVIPLAY loading HD list %s", name);
    if (!read_list(name)) log_fmt("AVIPLAY_HD_LIST file %s NOT found!", name);
    // Without a main list the cache follows the second one.
    std::snprintf(cache_name, sizeof cache_name, "%s.thumbcache", name);
  }
  if (!cfg_has("aviplay_list") || !cfg_value_equals("aviplay_list", "<none>")) {
    if (cfg_has("aviplay_list"))
      std::snprintf(name, sizeof name, "aviplay/%s", cfg_get("aviplay_list"));
    else
      str_copy(name, "aviplay/list.txt");
    if (!read_list(name)) log_fmt("AVIPLAY_LIST file %s NOT found!", name);
    std::snprintf(cache_name, sizeof cache_name, "%s.thumbcache", name);
  }
  if (disp_has_gui) eng_gui_shown = 1;
  // Thumbnails are prepared just for a shown interface, and with both lists off there is no cache
  // name and nothing to do.
  if (eng_gui_shown && cache_name[0]) {
    image cache{};
    bool used = false;
    if (file_exists(cache_name)) {
      char disk[200];
      std::snprintf(disk, sizeof disk, "dat/%s", cache_name);
      if (img_load_tga_file(disk, 0, &cache) == 0) {
        used = avi_thumbcache_use(&cache) != 0;
        drop_decoded(&cache);
      }
    }
    // Reached with no cache file, one that didn't load, or one that doesn't fit the current lists;
    // the fresh cache then replaces it.
    if (!used) {
      make_or_load_thumbs();
      avi_thumbcache_save(cache_name);
    }
  }
  avi_bank_start = cfg_has("aviplay_bank_start") ? cfg_get_int("aviplay_bank_start") : 0;
  // The presence of the setting turns the crossfade on, whatever its value.
  avi_xfade_default = cfg_has("aviplay_xfd") ? 1 : 0;
  avi_xfade_time_default =
      cfg_has("aviplay_xfd_time") ? cfg_get_int_clamped("aviplay_xfd_time", 0, 5000) : 1000;
}
