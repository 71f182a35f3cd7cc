/*
 * Builds and serves each source's array of picture pointers. Pictures come from a list file as
 * records the array owns, or from the image cache and the browser as borrowed pointers; the owned
 * flag set on entry decides what release frees. Indices into the array are then stepped by keys
 * and buttons, fetched for rendering and saved as cache names, because a position depends on what
 * was loaded before it. A negative index bypasses the array and goes to the mixer inputs. All list
 * state lives in the caller's structure.
 */
#include "sources/pictures/pic_pool.h"

#include <cstdio>
#include <cstring>

#include "core/cfg.h"
#include "core/file.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "mixer/xfade/xfade.h"

namespace {
// A null picture or a full list is dropped without a report, so a caller handing over an owned
// picture must check for room first, as the loop in pic_list_load does.
void append(source_picture_list* list, image* img, uint8_t owned) {
  if (!img || list->count >= pic_list_max) return;
  list->owned[list->count] = owned;
  list->items[list->count++] = img;
}

// A fresh record of its own for a loaded picture; null when memory ran out.
image* keep(image* loaded) {
  image* copy = nullptr;
  if (!mem_alloc(&copy, sizeof(image), 1)) {
    // The caller has given the picture up by now, so its pixels are freed here and not by the
    // caller.
    img_free(loaded);
    return nullptr;
  }
  *copy = *loaded;
  // The copy shares the pixel pointer with the loaded record and takes over its ownership; the
  // caller must not free both.
  return copy;
}
}  // namespace

bool pic_passes(const image* img, pic_filter filter) {
  if (!img || img->kind != 2 || !img->pixels) return false;
  switch (filter) {
    case pic_filter_screen_size: return img->width == screen_width && img->height == screen_height;
    case pic_filter_screen_wide: return img->width >= screen_width && img->height > 8;
    default: return true;
  }
}

bool pic_fit_screen_width(image* img, const char* path) {
  if (img->width >= screen_width && img->height >= screen_height) {
    // A picture of 8 rows or fewer leaves the scroll no range to run in.
    if (img->height > 8) return true;
    log_fmt("can't load %s to noise source", path);
    return false;
  }
  // The 64-bit product cannot overflow. With a screen 1280 wide, a 640 x 480 picture gives 1280 *
  // 480 / 640 = 960 rows; a width of 0 gives 0 rows and is refused below.
  const int64_t scaled_h = img->width > 0 ? int64_t{screen_width} * img->height / img->width : 0;
  // A narrow picture would grow without end (1 x 400 pixels to 1280 x 512,000).
  if (scaled_h < screen_height || img->kind != 2 || scaled_h <= 8 || scaled_h > img_max_side) {
    log_fmt("can't load %s to noise source", path);
    return false;
  }
  image scaled{};
  // On failure the picture is left as it was, and the caller still has to free it.
  if (!img_alloc32(&scaled, screen_width, static_cast<int32_t>(scaled_h))) return false;
  gfx_scale_bilinear(reinterpret_cast<uint32_t*>(scaled.pixels), scaled.width, scaled.height,
                     reinterpret_cast<const uint32_t*>(img->pixels), img->width, img->height, 0, 0);
  // The old pixels are the scaler's source, so they can go only after the scaling is done.
  img_free(img);
  *img = scaled;
  return true;
}

void pic_list_load(source_picture_list* list, const pic_list_file& file, const char* group) {
  char list_path[600];
  // A missing key, an unset key and an empty value all lead to "list.txt".
  const char* named = file.list_key && cfg_has(file.list_key) ? cfg_get(file.list_key) : "";
  std::snprintf(list_path, sizeof list_path, "%s/%s", file.folder, named[0] ? named : "list.txt");
  uint8_t* text = nullptr;
  const int32_t size = file_load_max(list_path, &text, 0, file_max_text);
  if (size < 0 || !text) {
    if (file.access_error) log_fmt(file.access_error, list_path);
    return;
  }
  int32_t pos = 0;
  char line[511];
  // The room test comes first, so a full list ends the reading before another picture is loaded,
  // and the append below cannot drop an owned record.
  while (list->count < pic_list_max &&
         file_read_line_mem(reinterpret_cast<const char*>(text), size, &pos, line, sizeof line, 1)) {
    if (file.comments && (line[0] == 0 || line[0] == '#' || line[0] == ';')) continue;
    char path[600];
    std::snprintf(path, sizeof path, "%s/%s", file.folder, line);
    image loaded{};
    const int failed = file.rgb32 ? img_load32(path, &loaded) : img_load(path, &loaded, -1, -1);
    if (failed != 0 || !loaded.pixels) {
      img_free(&loaded);
      log_fmt(file.load_error, path);
      continue;
    }
    if (file.fit_screen_width && !pic_fit_screen_width(&loaded, path)) {
      img_free(&loaded);
      continue;
    }
    image* copy = keep(&loaded);
    // The pixels were already released inside keep, so there is nothing to free on this path.
    if (!copy) continue;
    append(list, copy, 1);
    // A full cache keeps the picture in the list; it is then saved as "unknown".
    imgcache_add(copy, path, group);
  }
  file_free(text, size);
}

void pic_list_collect(source_picture_list* list, const char* group, pic_filter filter) {
  // There is no test for duplicates: a second call without a release between would append the same
  // pictures again.
  const int32_t n = imgcache_count_except(group);
  for (int32_t i = 0; i < n && list->count < pic_list_max; ++i) {
    image* img = imgcache_get_except(i, group);
    if (pic_passes(img, filter)) append(list, img, 0);
  }
}

void pic_list_pool_add(source_picture_list* list, const source_ctx* ctx, pic_filter filter) {
  if (!ctx || ctx->pool_kind != 0 || !pic_passes(ctx->pool_item, filter)) return;
  append(list, ctx->pool_item, 0);
}

void pic_list_release(source_picture_list* list) {
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->owned[i] && list->items[i]) {
      // The pixels go first, since their pointer is inside the record that the next line frees.
      // Borrowed entries skip both calls and are only forgotten.
      img_free(list->items[i]);
      mem_free(list->items[i], sizeof(image));
    }
    list->items[i] = nullptr;
    list->owned[i] = 0;
  }
  list->count = 0;
}

int pic_fetch(const source_picture_list* list, int32_t row, int32_t index, image* out) {
  // For a negative index the entry stays null and the row's mixer input is asked for instead.
  const image* entry = index >= 0 && index < list->count ? list->items[index] : nullptr;
  if (index >= 0 && !entry) return 0;  // past the end (a loaded sequence slot): nothing
  if (!mix_input_frame(row, index, out, entry, list->count)) return 0;
  return out->pixels && out->width > 0 && out->height > 0;
}

void pic_index_save(const source_picture_list* list, int32_t index, const char* key,
                    src_line_writer write) {
  if (!write) return;
  char line[600];
  // Mixer inputs are written as numbers, as they are not entries with a cache name.
  if (index < 0) {
    std::snprintf(line, sizeof line, "%s,%d", key, index);
  } else {
    const image* img = index < list->count ? list->items[index] : nullptr;
    std::snprintf(line, sizeof line, "%s,%s", key, imgcache_name_of(img));
  }
  write(line);
}

void pic_index_load(const source_picture_list* list, const char* value, int32_t low,
                    int32_t* index, const char* not_found) {
  if (str_is_int(value)) {
    // Keeps the range valid for a short list: with no pictures and low 0, count - 1 is -1, so hi
    // becomes 0. With low -4 the range is -4..-1.
    const int32_t hi = list->count - 1 < low ? low : list->count - 1;
    *index = str_atoi_clamped(value, low, hi);
    return;
  }
  const image* img = imgcache_find(value);
  if (img)
    for (int32_t i = 0; i < list->count; ++i)
      if (list->items[i] == img) {
        *index = i;
        return;
      }
  // Also reached when the name is cached but its picture is not in this list.
  log_fmt(not_found, value);
}

void pic_index_load_name_first(const source_picture_list* list, const char* value, int32_t* index,
                               const char* not_found) {
  if (const image* img = imgcache_find(value)) {
    for (int32_t i = 0; i < list->count; ++i)
      if (list->items[i] == img) {
        *index = i;
        return;
      }
    return;
  }
  if (not_found) log_fmt(not_found, value);
  const int32_t n = str_atoi(value);
  // Unlike the number-first rule nothing is clamped: a negative or too large number leaves the
  // index unchanged.
  if (n >= 0 && n < list->count) *index = n;
}

int32_t pic_step_down(int32_t index, int32_t count) {
  // From -4 the step gives -5, which wraps to the last picture; with an empty list that is -1, so
  // the keys still go round the four inputs.
  return index - 1 < -4 ? count - 1 : index - 1;
}
int32_t pic_step_up(int32_t index, int32_t count) {
  // With 3 pictures, 2 goes to -4 and -1 goes to 0; with none, -1 goes straight back to -4.
  return index + 1 >= count ? -4 : index + 1;
}
int32_t pic_list_step_down(int32_t index, int32_t count) {
  if (count <= 0) return index;
  return index <= 0 ? count - 1 : index - 1;
}
int32_t pic_list_step_up(int32_t index, int32_t count) {
  if (count <= 0) return index;
  return index < 0 || index + 1 >= count ? 0 : index + 1;
}

int pic_pair_keys(uint8_t key, int32_t* first, int32_t* second, int32_t count) {
  switch (key) {
    case 'Q': *first = pic_step_down(*first, count); return 1;
    case 'W': *first = pic_step_up(*first, count); return 1;
    case 'A': *second = pic_step_down(*second, count); return 1;
    case 'S': *second = pic_step_up(*second, count); return 1;
    // The assignment runs from right to left, so the second index takes the first's new value and
    // loses its own.
    case 'Z': *second = *first = pic_step_down(*first, count); return 1;
    case 'X': *second = *first = pic_step_up(*first, count); return 1;
    default: return 0;
  }
}

int pic_pair_input(const source_ctx* ctx, int32_t* first, int32_t* second, int32_t count) {
  if (!ctx->input || ctx->input->kind != 2 || ctx->input->ctrl) return 0;
  return pic_pair_keys(ctx->input->key, first, second, count);
}

int32_t pic_button_step(int32_t index, int32_t button, int32_t count) {
  if (button == 0) return index - 1 < 0 ? count - 1 : index - 1;
  // The remainder keeps the sign: with 5 pictures, 4 goes to 0 but -4 goes to -3.
  return count > 0 ? (index + 1) % count : index;
}

int pic_list_message(source_picture_list* list, int32_t msg, const char* group, pic_filter filter) {
  switch (msg & 0xff) {
    case SRC_MSG_SHUTDOWN: pic_list_release(list); return 1;
    case SRC_MSG_POOL_READY: pic_list_collect(list, group, filter); return 1;
    default: return 0;
  }
}
