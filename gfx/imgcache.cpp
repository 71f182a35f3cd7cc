/*
 * Registers pictures in a fixed array of heap-allocated entries and answers lookups by index,
 * name, group or picture pointer with linear scans. Adding builds an entry completely, thumbnail
 * included, before it joins the array, so the scans meet finished entries only. Finding by name
 * also sets the mark that the unused-picture log later reads. Clearing resets the count, after
 * which the noise picture can be generated again.
 */
#include "gfx/imgcache.h"

#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/random.h"
#include "gfx/resample.h"

image imgcache_noise_image;

namespace {
imgcache_entry* entries[imgcache_max];
int32_t entry_count = 0;

constexpr int32_t thumb_w = 32, thumb_h = 24;

char* copy_text(const char* text) {
  const int64_t size = static_cast<int64_t>(std::strlen(text)) + 1;
  char* out = nullptr;
  if (!mem_alloc(&out, size, 1)) return nullptr;
  std::memcpy(out, text, static_cast<size_t>(size));
  return out;
}

// The size to release is measured again from the text, so a stored copy must keep its length:
// "abc" was allocated as 4 bytes and is given back as 4.
void free_text(char* text) {
  if (text) mem_free(text, static_cast<int64_t>(std::strlen(text)) + 1);
}

// Also takes a half-built entry, since a null text or pixel block is skipped. The picture itself
// is left alone because it belongs to whoever added it.
void free_entry(imgcache_entry* e) {
  if (!e) return;
  free_text(e->name);
  free_text(e->group);
  img_free(&e->thumb);
  mem_free(e, sizeof(imgcache_entry));
}

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The n-th entry whose group is (or is not) the one named.
template <bool SameGroup>
image* nth_by_group(int32_t n, const char* group) {
  if (!group || n < 0) return nullptr;
  // n drops only on a matching entry, as && stops before n-- otherwise. With groups A, B, A and n
  // = 1 for A, entry 0 lowers n to 0, entry 1 is passed over and entry 2 is returned.
  for (int32_t i = 0; i < entry_count; ++i)
    if (same(entries[i]->group, group) == SameGroup && n-- == 0) return entries[i]->picture;
  return nullptr;
}

template <bool SameGroup>
int32_t count_by_group(const char* group) {
  if (!group) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < entry_count; ++i) n += same(entries[i]->group, group) == SameGroup;
  return n;
}

// Needs at least one entry: on an empty cache index 0 would become -1, so callers test the count
// first. With 3 entries, 7 gives 2.
int32_t clamp_index(int32_t index) {
  return index < 0 ? 0 : (index >= entry_count ? entry_count - 1 : index);
}
}  // namespace

int imgcache_add(image* picture, const char* name, const char* group) {
  if (entry_count >= imgcache_max || !picture || !name || !group) return 0;
  imgcache_entry* e = nullptr;
  if (!mem_alloc(&e, sizeof(imgcache_entry), 1)) return 0;
  e->picture = picture;
  e->name = copy_text(name);
  e->group = copy_text(group);
  const bool wide = picture->kind == 2;
  const int ok = wide ? img_alloc32(&e->thumb, thumb_w, thumb_h)
                      : img_alloc8(&e->thumb, thumb_w, thumb_h);
  if (!e->name || !e->group || !ok) {
    free_entry(e);
    return 0;
  }
  // A picture without pixels keeps a black thumbnail.
  if (picture->pixels && picture->width > 0 && picture->height > 0) {
    if (wide)
      img_downscale_box4(reinterpret_cast<uint32_t*>(e->thumb.pixels), thumb_w, thumb_h,
                         reinterpret_cast<const uint32_t*>(picture->pixels), picture->width,
                         picture->height, 0);
    else
      img_downscale_box4_8(e->thumb.pixels, thumb_w, thumb_h, picture->pixels, picture->width,
                           picture->height, 0);
  }
  entries[entry_count++] = e;
  return 1;
}

void imgcache_init_noise() {
  if (entry_count > 0 || screen_width <= 0 || screen_height <= 0) return;
  // With no entries, nothing in the cache points at an earlier noise picture, so its pixels can
  // go.
  img_free(&imgcache_noise_image);
  if (!img_alloc32(&imgcache_noise_image, screen_width, screen_height)) return;
  uint32_t* p = reinterpret_cast<uint32_t*>(imgcache_noise_image.pixels);
  const int64_t n = int64_t{screen_width} * screen_height;
  for (int64_t i = 0; i < n; ++i) p[i] = static_cast<uint32_t>(gfx_rand() % 0xFFFFFF);
  imgcache_add(&imgcache_noise_image, "<generated>", "<engine>");
}

int32_t imgcache_count() { return entry_count; }
int32_t imgcache_count_except(const char* group) { return count_by_group<false>(group); }
image* imgcache_get_except(int32_t n, const char* group) { return nth_by_group<false>(n, group); }
int32_t imgcache_count_group(const char* group) { return count_by_group<true>(group); }
image* imgcache_get_in_group(int32_t n, const char* group) { return nth_by_group<true>(n, group); }

image* imgcache_get(int32_t index) {
  return entry_count > 0 ? entries[clamp_index(index)]->picture : nullptr;
}

image* imgcache_thumb(int32_t index) {
  return entry_count > 0 ? &entries[clamp_index(index)]->thumb : nullptr;
}

image* imgcache_find(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < entry_count; ++i)
    if (same(entries[i]->name, name)) {
      // Access by index or group leaves this mark unset, so a picture reached only that way is
      // still logged as unused.
      entries[i]->used = 1;
      return entries[i]->picture;
    }
  return nullptr;
}

const char* imgcache_name_of(const image* picture) {
  for (int32_t i = 0; i < entry_count; ++i)
    if (entries[i]->picture == picture) return entries[i]->name;
  return "unknown";
}

void imgcache_log_unreferenced() {
  for (int32_t i = 0; i < entry_count; ++i)
    if (!entries[i]->used) log_fmt("img cache: %s is unused", entries[i]->name);
}

void imgcache_clear() {
  for (int32_t i = 0; i < entry_count; ++i) {
    free_entry(entries[i]);
    entries[i] = nullptr;
  }
  entry_count = 0;
  img_free(&imgcache_noise_image);
}
