// Loading the fader maps and the rest of the faders' start-up.
#include "mixer/xfade/fader_maps.h"

#include <cstdio>
#include <cstring>

#include "core/cfg.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/picture.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/xfade/fader_map_writes.h"
#include "mixer/xfade/xfade.h"

fader_map_entry fader_maps[fader_maps_max];
std::atomic<uint32_t> fader_thumb_serial{0};
int32_t fader_map_count = 0;
uint32_t* mix_input_buffers[mix_input_buffer_count] = {};

namespace {
constexpr const char* kFolder = "sormandelix/fadermaps/";
// Size the input blocks were allocated with, kept because mem_free is given it again.
int64_t input_buffer_bytes = 0;
// The blocks allocated here: rows and faders exchange the pointers in mix_input_buffers with
// frame_target, so the release frees this list, never the table.
uint32_t* input_blocks[mix_input_buffer_count] = {};

// The pictures are freed before the reset, which would otherwise lose their pointers.
void clear_entry(fader_map_entry& e) {
  img_free(&e.picture);
  img_free(&e.thumb);
  e = fader_map_entry{};
}

// The map must cover the screen as one byte per pixel. A colour picture becomes its luma
// rather than being read as four levels per pixel.
bool make_plane(image& pic) {
  if (!pic.pixels) return false;
  if (pic.kind != 1) {
    image grey{};
    if (!img_alloc8(&grey, pic.width, pic.height)) return false;
    const int64_t n = static_cast<int64_t>(pic.width) * pic.height;
    const uint32_t* src = reinterpret_cast<const uint32_t*>(pic.pixels);
    for (int64_t i = 0; i < n; ++i) grey.pixels[i] = static_cast<uint8_t>(mix_luma(src[i]));
    // The colour pixels go first, then pic takes over grey's pixels. From there pic owns them, so
    // grey must not be freed here.
    img_free(&pic);
    pic = grey;
  }
  img_fit_screen_width(&pic);
  return pic.pixels && pic.kind == 1 && pic.width == screen_width && pic.height >= screen_height;
}

bool make_thumb(fader_map_entry& e) {
  if (!img_alloc8(&e.thumb, 32, 24)) return false;
  fader_map_thumb_redraw(e);
  return true;
}

// The result says whether to go on with the list, not whether the map loaded: a bad line returns
// true. The entry is filled at fader_map_count, which advances only at the end, so map numbers
// have no gaps: of three lines with a bad second one, the third becomes map 1.
bool load_line(void*, uint8_t key, const char* name) {
  if (fader_map_count >= fader_maps_max) return false;
  fader_map_entry& e = fader_maps[fader_map_count];
  clear_entry(e);
  std::snprintf(e.path, sizeof e.path, "%s%s", kFolder, name);
  // An empty name would load the folder itself; the loader logs its own failures. A map the
  // painter saved under dat/ is read before the pack's copy of the same name.
  char saved[4096 + sizeof e.path + 8];
  const char* from = e.path;
  if (*name && file_exists_disk(e.path, 1)) {
    char cwd[4096];
    file_current_dir(cwd, sizeof cwd);
    if (cwd[0]) {
      std::snprintf(saved, sizeof saved, "%s/dat/%s", cwd, e.path);
      from = saved;
    }
  }
  if (!*name || img_load(from, &e.picture, screen_width, screen_height) != 0) {
    clear_entry(e);
    return true;
  }
  // Taken now because make_plane may replace or free the picture, and the log line should give the
  // size as loaded.
  const int32_t w = e.picture.width, h = e.picture.height;
  if (!make_plane(e.picture) || !make_thumb(e)) {
    // The picture was read but can't be a map (no pixels, or not covering the screen).
    log_msg("faders: map %s refused (%dx%d)", e.path, w, h);
    clear_entry(e);
    return true;
  }
  e.key = key;
  std::snprintf(e.name, sizeof e.name, "%s", name);
  ++fader_map_count;
  // False once the 64th map is in, which ends the parse.
  return fader_map_count < fader_maps_max;
}

// If an allocation fails the count stays at the 0 left by the release, and the lookups then return
// null or -1.
void add_missing_map() {
  fader_map_entry& e = fader_maps[0];
  clear_entry(e);
  if (!img_alloc8(&e.picture, screen_width, screen_height) || !make_thumb(e)) {
    clear_entry(e);
    return;
  }
  e.key = 'q';
  std::snprintf(e.name, sizeof e.name, "missing-fader");
  std::snprintf(e.path, sizeof e.path, "missing-fader");
  fader_map_count = 1;
}
}  // namespace

void fader_map_thumb_redraw(fader_map_entry& e) {
  if (!e.picture.pixels || !e.thumb.pixels) return;
  gfx_thumb32x24_plane8(e.picture.pixels, e.thumb.pixels);
  // The release order comes after the thumbnail's pixels are written, so a panel that reads the
  // new serial with acquire also sees the new pixels.
  fader_thumb_serial.fetch_add(1, std::memory_order_release);
}

const fader_map_entry* fader_map_get(int32_t index) {
  if (index < 0 || index >= fader_map_count) return nullptr;
  return fader_maps[index].picture.pixels ? &fader_maps[index] : nullptr;
}

// With three maps, index 200 gives entry 2 and index -5 gives entry 0.
const fader_map_entry* fader_map_get_clamped(int32_t index) {
  if (fader_map_count <= 0) return nullptr;
  return fader_map_get(index < 0 ? 0 : index >= fader_map_count ? fader_map_count - 1 : index);
}

uint8_t* fader_map_plane(int32_t index) {
  const fader_map_entry* e = fader_map_get(index);
  return e ? e->picture.pixels : nullptr;
}

int32_t fader_map_find_name(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < fader_map_count; ++i)
    if (std::strcmp(fader_maps[i].name, name) == 0) return i;
  return -1;
}

// Keys from a list are stored with a..z raised, so a search for 'a' misses an entry stored as 'A'.
// The substitute map's 'q' is stored small.
int32_t fader_map_find_key(int32_t key) {
  for (int32_t i = 0; i < fader_map_count; ++i)
    if (fader_maps[i].key == key) return i;
  return -1;
}

// A line "a clouds" calls fn with key 65 ('A', from 97 - 32) and name "clouds". The field buffers
// are as large as the line buffer, so a field cut from a line fits.
void fader_list_parse(const char* text, int32_t size, fader_list_fn fn, void* ctx) {
  if (!text || size <= 0 || !fn) return;
  char line[fader_list_line_max + 1];
  char field[fader_list_line_max + 1];
  char name[fader_list_line_max + 1];
  int32_t pos = 0;
  while (file_read_line_mem(text, size, &pos, line, sizeof line, 1)) {
    if (!line[0] || line[0] == '#' || line[0] == ';') continue;
    str_field(line, field, 0, ' ', 1);
    str_field(line, name, 1, ' ', 1);
    const uint8_t c = static_cast<uint8_t>(field[0]);
    const uint8_t key = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
    if (!fn(ctx, key, name)) return;
  }
}

void fader_maps_release() {
  // Kept writes name their map by index only, so they go before the table changes. Otherwise a
  // plane kept for map 3 could land on whatever map is loaded as 3 next.
  fader_map_writes_release();
  for (fader_map_entry& e : fader_maps) clear_entry(e);
  fader_map_count = 0;
}

bool fader_maps_load(const char* list_name) {
  fader_maps_release();
  uint8_t* text = nullptr;
  const int32_t size = list_name ? file_load_max(list_name, &text, 0, file_max_text) : -1;
  if (size < 0 || !text) {
    log_msg("faders: load error");
    add_missing_map();
    return false;
  }
  fader_list_parse(reinterpret_cast<const char*>(text), size, load_line, nullptr);
  // The text can go now, since load_line copied the names into the entries.
  file_free(text, size);
  return true;
}

void faders_release() {
  fader_maps_release();
  for (uint32_t*& b : input_blocks) {
    // The size is 0 for a null block, as on the first start-up, where faders_init calls this
    // before anything was allocated.
    mem_free(b, b ? input_buffer_bytes : 0);
    b = nullptr;
  }
  // These pointers may have been exchanged or replaced since start-up, so they are only cleared,
  // after the blocks themselves are freed.
  for (uint32_t*& b : mix_input_buffers) b = nullptr;
}

void faders_init() {
  log_msg("> faders < init");
  xfade_fetch_a = xfade_fetch_none;
  xfade_fetch_b = xfade_fetch_none;
  faders_release();
  char list[200];
  if (cfg_has("fader_list"))
    std::snprintf(list, sizeof list, "%s%s", kFolder, cfg_get("fader_list"));
  else
    std::snprintf(list, sizeof list, "%slist.txt", kFolder);
  // The result is not needed: when the list can't be read, start-up goes on with the substitute
  // map.
  fader_maps_load(list);
  // Set only after faders_release, which frees the earlier blocks with their old size.
  input_buffer_bytes = frame_bytes();
  for (int i = 0; i < mix_input_buffer_count; ++i) {
    mem_alloc(&input_blocks[i], input_buffer_bytes, 1);
    mix_input_buffers[i] = input_blocks[i];
  }
  for (int s = 0; s < 4; ++s) mix_lumakey_table_build(s, 0);
}
