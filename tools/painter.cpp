#include "tools/painter.h"

#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/blitters.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "gfx/tga_writer.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/xfade/fader_map_writes.h"
#include "mixer/xfade/fader_maps.h"
#include "platform/plat_file.h"
#include "sources/host/source_host.h"

painter_params painter_live;
image painter_blob;
uint8_t painter_blob_ok = 0;

namespace {
// What a row keeps of its own: canvas, scratch frame and brush, at the size they were made.
struct painter_row {
  uint32_t* canvas = nullptr;
  uint32_t* scratch = nullptr;
  int64_t bytes = 0;
  image brush{};
};
painter_row rows[source_row_count];

void release_row(painter_row& r) {
  if (r.canvas) mem_free(r.canvas, r.bytes);
  if (r.scratch) mem_free(r.scratch, r.bytes);
  img_free(&r.brush);
  r = painter_row{};
}

// The row's frames at the current screen size; false when there is no memory for them.
bool ready_row(painter_row& r) {
  const int64_t bytes = int64_t(screen_width) * screen_height * 4;
  if (r.canvas && r.bytes != bytes) release_row(r);
  if (!r.canvas) {
    if (!mem_alloc(&r.canvas, bytes, 1) || !mem_alloc(&r.scratch, bytes, 1)) {
      release_row(r);
      return false;
    }
    r.bytes = bytes;
  }
  if (!r.brush.pixels && !img_alloc32(&r.brush, painter_blob_side, painter_blob_side)) return false;
  return true;
}

void defaults(painter_params* p) {
  std::memset(p, 0, sizeof *p);
  p->size = 32;
  p->alfa = 128;
  p->b = p->g = p->r = 255;
  p->keep = 1;
  p->alpha_brush = 1;
  p->shown_map = -1;
}

// Canvas luma into the fader map (and its file when saving). A row rendering beside others
// writes a plane of its own that the map takes once the rows' pass is done.
void put_map(painter_params* p, const uint32_t* frame, uint32_t* scratch, int32_t row) {
  const int slot = fader_map_slot_row(row);
  uint8_t* plane = fader_map_write_begin(slot, p->map);
  if (!plane) return;
  const fader_map_entry& e = fader_maps[p->map];
  const int64_t n = int64_t(screen_width) * screen_height;
  std::memcpy(scratch, frame, size_t(n) * 4);
  mix_greyscale(scratch);
  gfx_extract_channel(plane, scratch, 0);
  if (p->save) {
    // The map's folder under dat/ may not exist yet; the writer logs a failure itself.
    char folder[sizeof e.path + 8];
    std::snprintf(folder, sizeof folder, "dat/%s", e.path);
    if (char* slash = std::strrchr(folder, '/')) *slash = 0;
    plat_mkdir_p(folder);
    tga_save(e.path, plane, screen_width, screen_height, 1, true);
  }
  fader_map_write_end(slot, true);
}
}  // namespace

void painter_init() {
  img_free(&painter_blob);
  painter_blob_ok = 0;
  if (img_load(painter_blob_name, &painter_blob, -1, -1) != 0) {
    log_fmt("painter: brush %s missing, no painting", painter_blob_name);
    return;
  }
  if (painter_blob.kind != 1 || painter_blob.width != painter_blob_side ||
      painter_blob.height != painter_blob_side || !painter_blob.pixels) {
    log_msg("painter: brush %s is %dx%d, not 512x512 8-bit, no painting", painter_blob_name,
            painter_blob.width, painter_blob.height);
    img_free(&painter_blob);
    return;
  }
  painter_blob_ok = 1;
}

void painter_release() {
  for (painter_row& r : rows) release_row(r);
  img_free(&painter_blob);
  painter_blob_ok = 0;
}

void painter_render(painter_params* p, uint32_t* frame, int32_t row) {
  if (!frame || row < 0 || row >= source_row_count) return;
  painter_row& r = rows[row];
  if (!ready_row(r)) return;
  const size_t bytes = size_t(screen_width) * screen_height * 4;
  if (p->clear) {
    std::memset(frame, 0, bytes);
    p->clear = 0;
  } else if (p->kept) {
    std::memcpy(frame, r.canvas, bytes);
  }
  if (p->get) {
    const fader_map_entry* e = fader_map_get(p->map);
    if (e) {
      const uint8_t rgb[3] = {uint8_t(p->r), uint8_t(p->g), uint8_t(p->b)};
      gfx_blit_mask8_colour(frame, 0, 0, screen_width, screen_height, &e->picture, 0, 0, rgb);
    }
    p->get = 0;
  }
  if (p->put || p->save || p->live) {
    put_map(p, frame, r.scratch, row);
    p->save = 0;
    p->put = 0;
  }
  // Live in the tool row (row 4, rendered on the engine thread): its next render is asked for,
  // so the map follows the canvas whichever view the GUI shows.
  if (p->live && row == 4) src_tool_render_asked = 1;
  if (p->x != p->last_x || p->y != p->last_y) {
    painter_dab(p, frame, &r.brush);
    p->last_x = p->x;
    p->last_y = p->y;
  }
  if (p->keep) std::memcpy(r.canvas, frame, bytes);
  p->kept = p->keep;
}

void painter_input(painter_params* p, const input_record* in) {
  if (!in) return;
  if (in->kind == 2 && !in->ctrl) {
    static const int32_t alfas[10] = {255, 2, 4, 8, 16, 32, 64, 96, 128, 192};
    const uint8_t k = in->key;
    // Plus and minus: the characters rows and event lines hand on ("+", "-"), and the raw keys
    // of the main block and the keypad that a source holding the controls gets.
    if (k == '+' || k == 0xBB || k == 0x6B) {
      p->size = p->size + 5 > 255 ? 255 : p->size + 5;
    } else if (k == '-' || k == 0xBD || k == 0x6D) {
      p->size -= 5;
      if (p->size < 0) p->size = 1;
    } else if (k >= 0x30 && k <= 0x39) {
      p->alfa = alfas[k - 0x30];
    } else if (k == 'A') {
      p->alpha_brush = 1;
    } else if (k == 'S') {
      p->alpha_brush = 0;
    } else if (k == 'B') {
      p->r = p->g = p->b = 0;
    } else if (k == 'W') {
      p->r = p->g = p->b = 255;
    } else if (k == 'C') {
      p->clear = 1;
    } else if (k == 'K') {
      p->keep = !p->keep;
    }
  } else if (in->kind == 3 && in->left) {
    p->x = in->mouse_x;
    p->y = in->mouse_y;
  }
}

int painter_proc(int32_t msg, source_ctx* ctx) {
  auto* p = ctx->params ? static_cast<painter_params*>(ctx->params) : &painter_live;
  switch (msg) {
    case SRC_MSG_INIT:
      painter_init();
      break;
    case SRC_MSG_RESET:
      defaults(&painter_live);
      break;
    case SRC_MSG_INPUT:
      painter_input(p, ctx->input);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame) painter_render(p, *ctx->frame, ctx->row);
      break;
    case SRC_MSG_SHUTDOWN:
      painter_release();
      break;
    case SRC_MSG_BUILD_PANEL:
      ctx->panel1 = painter_build_panel(0);
      ctx->panel2 = painter_build_panel(1);
      break;
    default:
      break;
  }
  ctx->live_block = &painter_live;
  ctx->block_size = sizeof(painter_params);
  return 0;
}
