// Message 0: the per-stage buffers, shared tables, lists and pictures of the chain.
#include "posteffects/chain/pe_startup.h"

#include <cstring>
#include <mutex>
#include <thread>

#include "core/cfg.h"
#include "core/file.h"
#include "core/globals.h"
#include "core/listfile.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gui/gui_widgets.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/resample.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/effects/pe_fx_warp.h"
#include "posteffects/kernels/warp_maps.h"
#include "posteffects/kernels/mesh.h"
#include "posteffects/posteffects.h"

// Allocates, fills and frees what the four post-effect stages draw on: per-stage buffers, lookup
// tables, fonts, offset picture pairs and the overlay list. pe_startup runs pe_release before
// anything else, so it can be called again after the frame size changes. Blocks needed from the
// start go through alloc_owned, while frame-sized ones are made when pe_stage_frame or
// pe_stage_map first meets an empty slot. Both kinds are recorded by address, and pe_release frees
// from those records, then clears the slots. The loaders skip entries that fail and count only
// complete ones, so the counts bound what may be read.
uint32_t* pe_shot_buf[4];
uint32_t* pe_feedback_buf[4];
uint32_t* pe_merge_buf[4];
uint32_t* pe_gapper_bufs[4][2];
int32_t* pe_zoom_map[4];
uint8_t* pe_emboss_table[4];
int32_t* pe_offset_map[4];
int32_t* pe_lens_map[4];
int32_t* pe_twirl_map[4];
uint8_t pe_buffers_ok = 0;

uint8_t pe_grey_of_sum[768];
int32_t* pe_row_bytes = nullptr;
uint8_t* pe_sat_diff = nullptr;
image pe_emboss_light{};
pe_font pe_fonts[pe_font_max];
pe_offset_entry pe_offsets[pe_offset_max];
// Read when read_offsets runs, so a new value takes effect at the next start-up.
int64_t pe_offset_budget_bytes = int64_t{256} << 20;
int32_t pe_overlay_list[pe_overlay_max];
int32_t pe_overlay_count = 0;
uint8_t pe_gens_all = 0;
uint8_t pe_bilinear_weights[4][256];

namespace {
// What start-up allocated, freed by block: the exchanged frames change stages by pointer
// exchange, so the slots no longer say which block is whose.
struct owned_block {
  void* p;
  int64_t bytes;
};
// Start-up asks for at most 46 blocks when all requests succeed: 4 emboss tables, 8 lens and twirl
// maps, 2 shared tables and 32 offset maps. Raise this limit together with pe_offset_max.
constexpr int32_t owned_max = 64;
owned_block owned[owned_max];
int32_t owned_count = 0;

template <typename T>
bool alloc_owned(T** out, int64_t bytes) {
  *out = nullptr;
  // The list is checked before allocating, so a block that could not be recorded, and so never
  // freed, is not created. On failure the slot stays null.
  if (owned_count >= owned_max || !mem_alloc(out, bytes, 1)) return false;
  owned[owned_count++] = {*out, bytes};
  return true;
}

// Stage buffers made on first use, freed by block like the rest: merge swaps and blends
// exchange them with pool frames. Every slot gets at most one, so the list never fills.
constexpr int32_t made_blocks_max = 4 * 7;
void* made_blocks[made_blocks_max];
int32_t made_block_count = 0;
int64_t made_block_bytes = 0;  // W x (H + 1) x 4 of the start-up that set up the slots
std::mutex made_blocks_lock;

void* made_block() {
  const std::lock_guard<std::mutex> hold(made_blocks_lock);
  void* p = nullptr;
  // The size is zero before start-up and after a release, so a request at those times gets null
  // instead of a block of unknown size.
  if (made_block_bytes <= 0 || made_block_count >= made_blocks_max || !mem_alloc(&p, made_block_bytes, 1))
    return nullptr;
  made_blocks[made_block_count++] = p;
  return p;
}

void made_blocks_free() {
  const std::lock_guard<std::mutex> hold(made_blocks_lock);
  // All blocks share one size, which must still be the one they were allocated with; that is why
  // it is cleared only after this loop.
  for (int32_t i = 0; i < made_block_count; ++i) mem_free(made_blocks[i], made_block_bytes);
  made_block_count = 0;
  made_block_bytes = 0;
}

// Gives up the processor for at least a millisecond. It runs once per accepted offset pair, so a
// full list of 32 adds at least 32 ms to start-up.
void startup_pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Weights for a position between four pixels in sixteenths, indexed by fy * 16 + fx. At fx = fy =
// 8 each weight is 63.75 cut to 63, so the four add up to 252, not 255; at 0, 0 the first is 255
// and the others are 0.
void build_weights() {
  for (int fy = 0; fy < 16; ++fy)
    for (int fx = 0; fx < 16; ++fx) {
      const int i = (fy << 4) | fx;
      const float ax = static_cast<float>(fx) / 16.0f, ay = static_cast<float>(fy) / 16.0f;
      pe_bilinear_weights[0][i] = static_cast<uint8_t>(255.0f * (1.0f - ax) * (1.0f - ay));
      pe_bilinear_weights[1][i] = static_cast<uint8_t>(255.0f * ax * (1.0f - ay));
      pe_bilinear_weights[2][i] = static_cast<uint8_t>(255.0f * (1.0f - ax) * ay);
      pe_bilinear_weights[3][i] = static_cast<uint8_t>(255.0f * ax * ay);
    }
}

void alloc_stage_buffers() {
  // The frame-sized ones (a frame each, 7 a stage) wait for their first user: pe_stage_frame.
  made_block_bytes = frame_bytes();  // W x (H + 1), like the pool's
  bool ok = true;
  for (int s = 0; s < 4; ++s) ok &= alloc_owned(&pe_emboss_table[s], 512 * 512);
  // Speaks only for the four emboss tables; a frame buffer that cannot be made later shows up as a
  // null from pe_stage_frame.
  pe_buffers_ok = ok ? 1 : 0;
}

void alloc_lens_maps() {
  for (int s = 0; s < 4; ++s) {
    alloc_owned(&pe_lens_map[s], static_cast<int64_t>(pe_lens_pixels) * 4);
    alloc_owned(&pe_twirl_map[s], static_cast<int64_t>(pe_lens_pixels) * 4);
  }
}

// The schema points into these two buffers, so each row read overwrites the last one and a value
// must be used before the next read.
char font_file[260];
char font_size_word[256];
const list_field font_schema[] = {
    {list_quoted, "file", font_file, 0, 0, sizeof font_file},
    {list_text, "size", font_size_word, 0, 0, sizeof font_size_word},
    {list_end, nullptr, nullptr, 0, 0, 0},
};

void read_fonts() {
  pe_font_face_count = 0;
  list_file list{"POSTEFFECTS-FONT", "sormandelix/posteffects/font/", "list.txt", nullptr, pe_font_max, 0, nullptr, 0, {}};
  if (!cfg_list_open(&list)) return;
  while (pe_font_face_count < pe_font_max) {
    // Cleared before each row so that a field the row lacks does not keep the previous row's text.
    font_file[0] = font_size_word[0] = 0;
    if (!cfg_list_read(&list, font_schema)) break;
    char path[320];
    std::snprintf(path, sizeof path, "sormandelix/posteffects/font/%s", font_file);
    uint8_t* data = nullptr;
    const int32_t n = file_load_max(path, &data, 0, file_max_font);
    if (n < 0) continue;
    pe_font& f = pe_fonts[pe_font_face_count];
    // On success the record keeps the file's bytes until pe_release; otherwise they are freed here
    // and the same record is tried with the next row.
    if (pe_font_from_bytes(&f, font_file, font_size_word, data, n)) ++pe_font_face_count;
    else file_free(data, n);
  }
  cfg_list_close(&list);
}

char off_file1[260];
char off_file2[260];
const list_field offset_schema[] = {
    {list_quoted, "file1", off_file1, 0, 0, sizeof off_file1},
    {list_quoted, "file2", off_file2, 0, 0, sizeof off_file2},
    {list_end, nullptr, nullptr, 0, 0, 0},
};

// Ends with either a screen-sized 8-bit plane in img or false with nothing left to free.
bool load_plane(const char* file, image* img) {
  char path[320];
  std::snprintf(path, sizeof path, "sormandelix/posteffects/offset/%s", file);
  *img = image{};
  if (img_load(path, img, screen_width, screen_height) != 0) return false;
  if (pe_plane8_screen(img)) return true;
  img_free(img);
  return false;
}

// The entries the budget holds at this frame size (at most the list's 32).
int32_t offset_entries_fitting() {
  // 64-bit arithmetic keeps the product from overflowing. At 1920x1080 an entry takes 12,441,600
  // bytes, so the 268,435,456 byte budget holds 21.
  const int64_t each = static_cast<int64_t>(screen_width) * screen_height * pe_offset_entry_bytes_per_pixel;
  if (each <= 0) return 0;
  const int64_t n = pe_offset_budget_bytes / each;
  return n < pe_offset_max ? static_cast<int32_t>(n) : pe_offset_max;
}

void read_offsets() {
  pe_offset_entry_count = 0;
  pe_offset_cut_for_room = 0;
  const int32_t room = offset_entries_fitting();
  list_file list{"POSTEFFECTS-OFFSET", "sormandelix/posteffects/offset/", "list.txt", nullptr, pe_offset_max, 0, nullptr, 0, {}};
  if (cfg_list_open(&list)) {
    while (pe_offset_entry_count < pe_offset_max) {
      off_file1[0] = off_file2[0] = 0;
      if (!cfg_list_read(&list, offset_schema)) break;
      // Tested after a row has been read, so the flag and the log line appear only when the list
      // really has another pair, not when it ends exactly at the limit.
      if (pe_offset_entry_count >= room) {
        pe_offset_cut_for_room = 1;
        log_msg(". posteffects: offset pairs past the first %d left out at %dx%d: no room for their maps", room,
                screen_width, screen_height);
        break;
      }
      pe_offset_entry& e = pe_offsets[pe_offset_entry_count];
      if (!load_plane(off_file1, &e.pic1)) continue;
      if (!load_plane(off_file2, &e.pic2)) {
        img_free(&e.pic1);
        continue;
      }
      // The full-level map is filled by the warps' start-up, before any render asks for it.
      if (!alloc_owned(&e.map, static_cast<int64_t>(screen_width) * screen_height * 4) ||
          !img_alloc8(&e.thumb, 32, 24)) {
        img_free(&e.pic1);
        img_free(&e.pic2);
        // The map's block belongs to the owned list, so only the pointer is dropped here;
        // pe_release frees it.
        e.map = nullptr;
        continue;
      }
      pe_offset_thumb(&e.pic1, &e.pic2, &e.thumb);
      ++pe_offset_entry_count;
      startup_pause();
    }
    cfg_list_close(&list);
  }
  if (pe_offset_entry_count == 0) log_msg("Warning! Zero offsets defined for posteffects!");
}
}  // namespace

bool pe_font_from_bytes(pe_font* f, const char* file_name, const char* size_word, uint8_t* data, int32_t bytes) {
  int32_t w, h;
  if (!std::strcmp(size_word, "8x8")) w = 8, h = 8;
  else if (!std::strcmp(size_word, "16x16")) w = 16, h = 16;
  else if (!std::strcmp(size_word, "8x16")) w = 8, h = 16;
  else return false;
  // Bytes in one glyph at one bit a pixel: 8 for 8x8, 16 for 8x16 and 32 for 16x16. Bytes after
  // the last whole glyph are ignored.
  const int32_t b = (w / 8) * h;
  const int32_t n = data && bytes > 0 ? bytes / b : 0;
  if (n < 1) return false;  // not one whole glyph
  *f = pe_font{};
  f->glyphs = data;
  f->size = bytes;
  f->width = w;
  f->height = h;
  const char* dot = std::strchr(file_name, '.');
  size_t len = std::strlen(file_name);
  // The name ends at the first dot if that lies within the first nine characters, otherwise after
  // eight: "font8x16.bin" gives "font8x16".
  if (dot && dot - file_name <= 8) len = static_cast<size_t>(dot - file_name);
  if (len > 8) len = 8;
  std::memcpy(f->name, file_name, len);
  f->name[len] = 0;
  int32_t t[256] = {};
  int32_t lo = 255, hi = 0;
  for (int32_t g = 0; g < n; ++g) {
    int32_t sum = 0;
    for (int32_t i = 0; i < b; ++i) sum += data[g * b + i];
    // Brightness is the mean of the byte values, not a count of set bits. An 8x8 glyph with four
    // bytes of 255 and four of 0 gives 1020 / 8 = 127.
    const int32_t a = sum / b;
    if (t[a] == 0) t[a] = g;
    if (a > hi) hi = a;
    if (a != 0 && a < lo) lo = a;
  }
  int32_t c = 0;
  // Levels that no glyph has take the glyph of the nearest filled level below, so the map can look
  // up any level up to hi.
  for (int32_t k = 0; k < hi; ++k) {
    if (t[k] == 0) t[k] = c;
    else c = t[k];
  }
  for (int32_t m = 0; m < 256; ++m) {
    // Stretches 0..255 over the font's own range, so full contrast uses its darkest non-blank and
    // brightest glyphs. With lo 20 and hi 200, brightness 128 looks up level 20 + 90 = 110.
    int32_t idx = lo + (m * (hi - lo)) / 255;
    idx = idx < 0 ? 0 : idx > 255 ? 255 : idx;
    f->map[m] = static_cast<uint8_t>(t[idx]);
  }
  return true;
}

bool pe_plane8_screen(image* img) {
  const int32_t w = screen_width, h = screen_height;
  if (!img->pixels || img->width <= 0 || img->height <= 0) return false;
  // A grey picture already at frame size is kept as it is, without a copy.
  if (img->kind == 1 && img->width == w && img->height == h) return true;
  image out{};
  if (!img_alloc8(&out, w, h)) return false;
  const bool grey = img->kind == 1;
  for (int32_t y = 0; y < h; ++y) {
    // Rounding down keeps samples inside the source: with 640 source columns on a 1280 wide frame,
    // column 1279 reads 639.
    const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * img->height / h);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(x) * img->width / w);
      const int64_t i = static_cast<int64_t>(sy) * img->width + sx;
      uint8_t v;
      if (grey) {
        v = img->pixels[i];
      } else {
        const uint8_t* p = img->pixels + i * 4;
        // The weights add up to 255 and the shift divides by 256, so white becomes 254.
        v = static_cast<uint8_t>((p[0] * 28 + p[1] * 151 + p[2] * 76) >> 8);
      }
      out.pixels[static_cast<int64_t>(y) * w + x] = v;
    }
  }
  // The old pixels are freed only once the new plane is complete; when its allocation fails, img
  // is still the caller's to free.
  img_free(img);
  *img = out;
  return true;
}

void pe_offset_thumb(const image* p1, const image* p2, image* thumb) {
  // Both pictures are read with the first one's size, so the second must be at least as large.
  const int32_t w = p1->width, h = p1->height;
  auto at = [w, h](const image* p, int32_t x, int32_t y) -> int32_t {
    x = x < w ? x : w - 1;
    y = y < h ? y : h - 1;
    return p->pixels[static_cast<int64_t>(y) * w + x];
  };
  for (int32_t v = 0; v < 24; ++v)
    for (int32_t g = 0; g < 32; ++g) {
      // Averages two samples per 20-pixel cell, so the thumbnail covers the top left 640x480 of
      // the pair. Each picture's level is folded into a triangle wave, 0..7 for the first and
      // 0..11 for the second, and the two halves add up to at most 255. A first picture of 255
      // gives m = 62, then 15, folded to 0; a second of 128 gives f = 11, so the pixel is 127.
      const int32_t m = (31 * at(p1, 20 * g, 20 * v)) / 255 + (31 * at(p1, 20 * g + 10, 20 * v + 10)) / 255;
      const int32_t f = ((23 * at(p2, 20 * g, 20 * v)) / 255 + (23 * at(p2, 20 * g + 10, 20 * v + 10)) / 255) / 2;
      int32_t a = (m / 2) % 16;
      if (a >= 8) a = 15 - a;
      int32_t b = f;
      if (b >= 12) b = 23 - b;
      thumb->pixels[v * 32 + g] = static_cast<uint8_t>((128 * a) / 7 + (127 * b) / 11);
    }
}

void pe_release() {
  pe_warp_release();
  // Freed by recorded address and size, never through the stage slots, which may by now hold
  // another owner's block.
  for (int32_t i = 0; i < owned_count; ++i) mem_free(owned[i].p, owned[i].bytes);
  owned_count = 0;
  made_blocks_free();
  for (int s = 0; s < 4; ++s) {
    pe_shot_buf[s] = pe_feedback_buf[s] = pe_merge_buf[s] = nullptr;
    pe_gapper_bufs[s][0] = pe_gapper_bufs[s][1] = nullptr;
    pe_zoom_map[s] = pe_offset_map[s] = pe_lens_map[s] = pe_twirl_map[s] = nullptr;
    pe_emboss_table[s] = nullptr;
  }
  pe_row_bytes = nullptr;
  pe_sat_diff = nullptr;
  pe_buffers_ok = 0;
  for (int32_t i = 0; i < pe_font_face_count; ++i) file_free(pe_fonts[i].glyphs, pe_fonts[i].size);
  pe_font_face_count = 0;
  for (int32_t i = 0; i < pe_offset_entry_count; ++i) {
    img_free(&pe_offsets[i].pic1);
    img_free(&pe_offsets[i].pic2);
    img_free(&pe_offsets[i].thumb);
    // The map itself went with the owned blocks above, so freeing it here would be a second free.
    pe_offsets[i].map = nullptr;
  }
  pe_offset_entry_count = 0;
  pe_offset_cut_for_room = 0;
  img_free(&pe_emboss_light);
  pe_overlay_count = 0;
  pe_vectorize_mesh_free();
}

// Returns the slot's buffer, making it on first use. A failure leaves the slot null, so the next
// call tries again. The lock inside made_block guards the block list and not the slot, so a slot
// must be used by one thread at a time.
uint32_t* pe_stage_frame(uint32_t*& slot) {
  if (!slot) slot = static_cast<uint32_t*>(made_block());
  return slot;
}

// A map holds one 4-byte entry a pixel, so the same block size as a frame's fits it.
int32_t* pe_stage_map(int32_t*& slot) {
  if (!slot) slot = static_cast<int32_t*>(made_block());
  return slot;
}

namespace {
int32_t overlay_count() { return pe_overlay_count; }
const char* overlay_name(int32_t i) {
  if (i < 0 || i >= pe_overlay_count) return nullptr;
  image* p = imgcache_get(pe_overlay_list[i]);
  return p ? imgcache_name_of(p) : nullptr;
}
// The first list position holding the picture of that name.
int32_t overlay_find(const char* name) {
  image* p = imgcache_find(name);
  if (!p) return -1;
  // Compares picture addresses, not names. A cached picture beyond the list's 512 entries also
  // gives -1.
  for (int32_t i = 0; i < pe_overlay_count; ++i)
    if (imgcache_get(pe_overlay_list[i]) == p) return i;
  return -1;
}
}  // namespace

void (*pe_picture_list_hook)() = nullptr;

void pe_refresh_picture_list() {
  pe_overlay_pictures = {overlay_count, overlay_name, overlay_find};
  pe_overlay_count = 0;
  const int32_t n = imgcache_count();
  // The list holds cache indices in cache order, so it must be refreshed when the cache's contents
  // change.
  for (int32_t i = 0; i < n && pe_overlay_count < pe_overlay_max; ++i) pe_overlay_list[pe_overlay_count++] = i;
  if (gui_present && pe_picture_list_hook) pe_picture_list_hook();
}

void pe_startup() {
  pe_release();
  build_weights();  // first: the display previews use the weights without the rest
  alloc_stage_buffers();
  // The sum of three 8-bit channels is at most 765, which gives 255; the last two entries only
  // round the table up to 768.
  for (int32_t s = 0; s < 768; ++s) pe_grey_of_sum[s] = static_cast<uint8_t>(s / 3);
  alloc_lens_maps();
  read_fonts();
  // One entry more than there are rows, so the offset just past the last row can be looked up too.
  if (alloc_owned(&pe_row_bytes, static_cast<int64_t>(screen_height + 1) * 4))
    for (int32_t y = 0; y <= screen_height; ++y) pe_row_bytes[y] = y * screen_width * 4;
  img_load("sormandelix/posteffects/emboss_light.tga", &pe_emboss_light, -1, -1);
  startup_pause();
  if (alloc_owned(&pe_sat_diff, 65536))
    for (int32_t a = 0; a < 256; ++a)
      for (int32_t b = 0; b < 256; ++b) pe_sat_diff[256 * a + b] = static_cast<uint8_t>(a > b ? a - b : 0);
  startup_pause();
  read_offsets();
  // Must follow alloc_lens_maps and read_offsets, because it fills the maps they allocated.
  pe_warp_startup();  // lens, twirl and offset maps, sphere tables
  // The graphics library's division tables of the square box average (built once a process).
  gfx_build_average_tables();
  // One mesh state per stage over one shared pool: stages on different threads never share
  // the triangulation arrays.
  pe_vectorize_mesh_init(1000, 0, 0, screen_width - 1, screen_height - 1);
  pe_refresh_picture_list();
  for (int32_t s = 0; s < 4; ++s) pe_combo_state_reset(s);
  startup_pause();
  pe_gens_all = cfg_has("posteffects_gens_all") ? 1 : 0;
  gui_modsrc_all = pe_gens_all;
  pe_geom_size_report();
  pe_retro_size_check();
}
