// geoplay's loading side: the list file, the whole .vec files, and their frame records.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cfg.h"
#include "core/file.h"
#include "core/log.h"
#include "core/str.h"
#include "sources/media/geoplay.h"
#include "sources/media/vec_file.h"

// Only the first geoplay_video_count entries are in use. A listed file that could not be read
// still takes an entry, with null data and size -1, so users of the table must check the data.
geoplay_video geoplay_videos[geoplay_max_videos];
int32_t geoplay_video_count = 0;

// Each block goes back with the size it was loaded with, so size must stay untouched while data is
// held. Resetting the count makes a second call do nothing.
void geoplay_free_all() {
  for (int32_t i = 0; i < geoplay_video_count; ++i) {
    geoplay_video& v = geoplay_videos[i];
    std::free(v.name);
    if (v.data) file_free(v.data, v.size);
    v.name = nullptr;
    v.data = nullptr;
    v.size = -1;
    v.frame_count = 0;
  }
  geoplay_video_count = 0;
}

// Turns the offsets found by vec_split_lines into pointers inside v->data. Nothing is copied, so
// the frames are valid only as long as that block is. The count is zeroed first and set last, so
// an empty or missing file ends with no frames.
void geoplay_index_frames(geoplay_video* v) {
  if (!v) return;
  v->frame_count = 0;
  if (!v->data || v->size <= 0) return;
  // Static storage keeps this large table off the stack, and one per thread lets several threads
  // index at once.
  static thread_local vec_frame found[geoplay_max_frames];
  // The shared line reader counts a frame only when its whole grid lies in the file, so a
  // cut-off last grid is never read past the data.
  const int32_t n = vec_split_lines(v->data, v->size, found, geoplay_max_frames);
  for (int32_t k = 0; k < n; ++k) {
    geoplay_frame& f = v->frames[k];
    f.lines = v->data + found[k].start;
    f.line_bytes = found[k].length;
    f.grid = v->data + found[k].thumb;
    f.grid_cells = int32_t{found[k].thumb_w} * found[k].thumb_h;
  }
  v->frame_count = n;
}

// Replaces the whole table: the old videos are freed before the list is opened, so an unreadable
// list leaves no videos at all.
void geoplay_load_list(source_ctx* ctx) {
  geoplay_free_all();
  char list_name[160];
  if (cfg_has("geoplay_list")) {
    const char* v = cfg_get("geoplay_list");
    std::snprintf(list_name, sizeof list_name, "geoplay/%s", v ? v : "");
  } else {
    std::snprintf(list_name, sizeof list_name, "geoplay/list.txt");
  }
  uint8_t* text = nullptr;
  const int32_t n = file_load_max(list_name, &text, 0, file_max_text);
  if (n < 0) {
    log_fmt("geoplay error access %s", list_name);
    if (ctx) ctx->init_error = 1;
    return;
  }
  int32_t pos = 0;
  char line[geoplay_name_size];
  while (geoplay_video_count < geoplay_max_videos &&
         str_next_line(reinterpret_cast<const char*>(text), n, &pos, line, sizeof line)) {
    if (!line[0] || line[0] == '#' || line[0] == ';') continue;
    geoplay_video& v = geoplay_videos[geoplay_video_count++];
    v.name = strdup(line);
    v.data = nullptr;
    v.frame_count = 0;
    // The 16 extra bytes hold the 8 characters of "geoplay/", so the longest line still fits
    // uncut.
    char path[geoplay_name_size + 16];
    std::snprintf(path, sizeof path, "geoplay/%s", line);
    v.size = file_load_max(path, &v.data, 0, file_max_vector);
    if (v.size < 0) {
      v.data = nullptr;
      v.size = -1;
      log_fmt("error loading vector video %s", path);
      continue;
    }
    geoplay_index_frames(&v);
  }
  file_free(text, n);
  if (geoplay_video_count == 0) {
    log_msg("geoplay no vids loaded");
    if (ctx) ctx->init_error = 1;
  }
}
