// The "render" source. The ring itself and its store points belong to the mixer frame; this
// side counts the rows using it and copies one stored frame back into a row.
#include "sources/media/render_src.h"

#include <cstdio>
#include <cstring>

#include "core/bands.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/raster.h"
#include "mixer/mix_frame.h"
#include "sources/media/media_panels.h"

render_params render_live{};

namespace {
constexpr int32_t kMaxPos = render_ring_frames - 1;

int32_t clamp_pos(int64_t v) { return v < 0 ? 0 : v > kMaxPos ? kMaxPos : static_cast<int32_t>(v); }

void replay(render_params* p, uint32_t** var) {
  if (!var || !*var) return;
  if (p->clear) {
    gfx_clear(*var);
    p->clear = 0;
  }
  // A block that reached the row by other means than lines or keys still picks a real slot.
  const int32_t slot = (render_ring_index - clamp_pos(p->render_pos)) & kMaxPos;
  if (p->skip) {
    p->skip = 0;
    return;
  }
  const uint32_t* from = render_ring_frame(slot);
  if (!from || from == *var || screen_width <= 0 || screen_height <= 0) return;
  // In row bands: threads of the pass with no row left share the copy.
  row_bands_copy_pixels(*var, from, screen_width, screen_height);
}

void input(render_params* p, const input_record* in, int32_t row) {
  if (in->kind == 2 && !in->ctrl) {
    if (in->key >= '1' && in->key <= '8') p->render_pos = in->key - '1';
    else if (in->key == 'M') render_store_point = render_point_mixer;
    else if (in->key == 'O') render_store_point = render_point_output;
    return;
  }
  // The first knob of the row's relative bank steps the delay.
  if (in->kind == 4 && row >= 0 && row < 4 && in->knob_changed[row][0])
    p->render_pos = clamp_pos(int64_t{clamp_pos(p->render_pos)} + in->knob_delta[row][0]);
}

void save(const render_params* p, src_line_writer write) {
  char line[64];
  std::snprintf(line, sizeof line, "store_point,%s",
                render_store_point == render_point_output ? "output" : "mixer");
  write(line);
  std::snprintf(line, sizeof line, "render_pos,%d", static_cast<int>(clamp_pos(p->render_pos)));
  write(line);
}
}  // namespace

void render_load_line(render_params* p, const char* line) {
  if (!p || !line) return;
  char name[64], value[64];
  str_field0(line, name);
  str_field1(line, value);
  if (std::strcmp(name, "store_point") == 0) {
    // Global: loading any row's lines sets it for every row.
    render_store_point = std::strcmp(value, "output") == 0 ? render_point_output : render_point_mixer;
  } else if (std::strcmp(name, "render_pos") == 0) {
    p->render_pos = value[0] ? str_atoi_clamped(value, 0, kMaxPos) : 0;
  } else if (std::strcmp(name, "clear") == 0) {
    p->clear = 1;
  }
}

int render_proc(int32_t msg, source_ctx* ctx) {
  ctx->live_block = &render_live;
  ctx->block_size = sizeof(render_params);
  auto* p = static_cast<render_params*>(ctx->params);
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      // A run starts with no users and an unmoved index, also after an earlier run in the
      // same process.
      render_ring_reset();
      break;
    case SRC_MSG_RESET:
      render_ring_user_join();
      render_live.skip = 1;
      render_live.render_pos = kMaxPos;
      break;
    case SRC_MSG_INPUT:
      if (p && ctx->input) input(p, ctx->input, ctx->row);
      break;
    case SRC_MSG_RENDER:
      if (p) replay(p, ctx->frame);
      break;
    case SRC_MSG_SAVE:
      if (p && ctx->write_line) save(p, ctx->write_line);
      break;
    case SRC_MSG_LOAD_LINE:
      render_load_line(p, ctx->line);
      break;
    case SRC_MSG_CLOSE:
      render_ring_user_leave();
      break;
    case SRC_MSG_ROW_COPIED:
      // The copy is closed like any row later, so it counts as a user too; otherwise closing
      // it would stop the store under the row it was copied from.
      render_ring_users = (render_ring_users + 1) & 255;
      break;
    case SRC_MSG_BUILD_PANEL: render_build_panels(ctx); break;
    default:
      break;
  }
  return 0;
}
