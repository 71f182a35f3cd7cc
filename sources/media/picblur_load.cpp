// Deferred loading of "picblur" pictures: a row takes its reference and loads the pixels (or
// builds the GIF's frames) when it first draws the picture; browsing a folder entry swaps the
// record's file.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/gif_frames.h"
#include "gfx/lines.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "sources/media/picblur.h"

namespace {
// Rows render on several threads; two of them may reach the same unloaded picture at once.
std::mutex load_lock;

bool pixels_present(const picblur_pic* p) {
  return p->is_gif ? p->frames != nullptr && p->frame_count > 0 : p->image.pixels != nullptr;
}
}  // namespace

void picblur_error_frame(uint32_t* frame) {
  if (!frame) return;
  gfx_clear(frame);
  static const uint8_t white[3] = {255, 255, 255};
  gfx_line_aa(frame, 0, 0, 639, 479, white, 128, 0);
  gfx_line_aa(frame, 0, 479, 639, 0, white, 128, 0);
}

bool picblur_pic_acquire(source_ctx* ctx) {
  auto* b = static_cast<picblur_params*>(ctx->params);
  uint32_t* frame = ctx->frame ? *ctx->frame : nullptr;
  if (b->index < 0 || b->index >= picblur_count) return true;
  picblur_pic* p = &picblur_pics[b->index];
  if (!p->deferred) return true;
  const int32_t row = ctx->row;
  const bool holds = row < picblur_rows && picblur_row_hold[row] == b->index;
  if (holds && pixels_present(p)) return true;
  if (b->load_failed) {
    picblur_error_frame(frame);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(load_lock);
    if (!pixels_present(p)) {
      if (!p->is_gif) {
        image loaded{};
        if (p->path[0] == 0 || img_load(p->path, &loaded, -1, -1) != 0) {
          log_fmt("picblur: load error %s", p->path);
          b->load_failed = 1;
          picblur_error_frame(frame);
          return false;
        }
        p->image = loaded;
      } else {
        int32_t count = 0;
        image** frames = gif_to_frames(&count, p->gif);
        if (!frames || count <= 0) {
          if (frames) gif_frames_free(frames, count);
          b->load_failed = 1;
          picblur_error_frame(frame);
          return false;
        }
        p->frames = frames;
        p->frame_count = count;
      }
      p->loaded = 1;
    }
    if (!holds && row < picblur_rows) {
      // A hold on another picture the row no longer shows goes first.
      picblur_pic_release(row);
      picblur_row_hold[row] = b->index;
      p->users.fetch_add(1);
    }
  }
  return true;
}

void picblur_browse_step(picblur_params* b, int32_t row, int32_t direction) {
  if (b->index < 0 || b->index >= picblur_count) return;
  picblur_pic* p = &picblur_pics[b->index];
  if (!p->browse) return;
  char pattern[200];
  std::snprintf(pattern, sizeof pattern, "%s/*.jpg", p->folder);
  const int count = file_count(pattern, 0);
  if (count <= 0) return;
  int32_t next = p->browse_index + direction;
  if (next >= count) next = 0;
  if (next < 0) next = count - 1;
  // The index moves first: a file that can't be read is passed over by the next press, and
  // the record keeps the picture it shows.
  p->browse_index = next;
  const char* name = file_find_nth(pattern, next, 0, nullptr);
  if (!name) return;
  char path[300];
  if (std::snprintf(path, sizeof path, "%s/%s", p->folder, name) >= static_cast<int>(sizeof p->path))
    return;
  // A file named as a GIF ("a.gif.jpg") plays its frames; the folder's name has no say.
  gif_file* gif = nullptr;
  image info{};
  if (std::strstr(name, ".gif")) {
    gif = picblur_gif_open(path);
    if (!gif) return;
  } else if (img_load_info(path, &info) != 0) {
    return;
  }
  // Every row showing the entry lets go; each reloads the new file on its next render.
  for (int32_t r = 0; r < picblur_rows; ++r)
    if (picblur_row_hold[r] == b->index) {
      picblur_row_hold[r] = -1;
      p->users.fetch_sub(1);
    }
  if (p->is_gif) {
    // A folder entry owns the GIF it browsed to (no other record shares it).
    if (p->frames) gif_frames_free(p->frames, p->frame_count);
    p->frames = nullptr;
    p->frame_count = 0;
    gif_file_free(p->gif);
    p->gif = nullptr;
    p->is_gif = 0;
  } else {
    picblur_pic_pixels_drop(p);
  }
  if (gif) {
    p->gif = gif;
    p->image = image{};
    p->image.kind = 2;
    p->image.width = gif->screen->width;
    p->image.height = gif->screen->height;
    p->is_gif = 1;
    b->gif_pos = 0;
    b->gif_frame = 0;
  } else {
    p->image = info;
    p->image.pixels = nullptr;
  }
  std::memcpy(p->path, path, std::strlen(path) + 1);
  p->deferred = 1;
  p->loaded = 0;
  b->is_gif = p->is_gif;
  b->reload = 1;
  b->load_failed = 0;
  (void)row;
}
