// The engine's shared list of named pictures. Adders keep their pictures for the whole run;
// the cache holds pointers to them, plus its own copies of names and groups and a 32 x 24
// thumbnail of each. At most 1024 entries, in order of adding, never reordered.
#pragma once
#include <cstdint>

#include "gfx/image.h"

constexpr int32_t imgcache_max = 1024;

struct imgcache_entry {
  image* picture;
  image thumb;    // 32 x 24, of the picture's kind; a 32-bit one keeps 0 in its fourth bytes
  uint8_t used;   // set the first time the entry is found by name
  char* name;
  char* group;
};

extern image imgcache_noise_image;

// 1 added; 0 when the cache is full, the picture or a text is missing, or memory ran out.
// Adding a name twice makes two entries.
int imgcache_add(image* picture, const char* name, const char* group);
// On an empty cache: a screen-size picture of random colours, "<generated>" in "<engine>".
void imgcache_init_noise();
int32_t imgcache_count();
// Pictures of every group other than the one named.
int32_t imgcache_count_except(const char* group);
image* imgcache_get_except(int32_t n, const char* group);
// Pictures of the group named.
int32_t imgcache_count_group(const char* group);
image* imgcache_get_in_group(int32_t n, const char* group);
// Index beyond the last gives the last, below 0 the first; null on an empty cache.
image* imgcache_get(int32_t index);
image* imgcache_thumb(int32_t index);
// First entry of that exact name, now marked used; null when none.
image* imgcache_find(const char* name);
// Name of the first entry holding that picture; "unknown" when none does.
const char* imgcache_name_of(const image* picture);
void imgcache_log_unreferenced();
// Releases every entry and the noise picture (the engine never does; tests and shutdown do).
void imgcache_clear();
