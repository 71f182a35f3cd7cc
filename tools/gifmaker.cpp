/*
 * Records a rectangle of the output frame into a GIF animation and draws that rectangle over a
 * view of the frame. Buttons only set request bytes; gifmaker_render later serves them in the
 * order erase or add, automatic capture, save, and then draws the view. Input and tick messages
 * move and limit the corners, but the first capture of an animation copies them into the cap_
 * fields, which every later frame uses. A frame_count of zero is what makes a capture begin a new
 * animation. The capture buffer is shared by all captures and stays allocated until
 * gifmaker_release or a larger rectangle replaces it.
 */
#include "tools/gifmaker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/control.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/gif_anim.h"
#include "gfx/raster.h"
#include "gui/gui_widgets.h"
#include "platform/plat_file.h"
#include "sources/host/source_host.h"

gifmaker_params gifmaker_live{};

namespace {

constexpr uint8_t amber[3] = {255, 192, 0};
constexpr uint8_t black[3] = {0, 0, 0};

// The packed rectangle handed to the GIF writer; grows to the largest capture of the run.
uint32_t* capture_buf = nullptr;
// Size of capture_buf, kept because mem_free is given it; the two must change together, zero going
// with null.
int64_t capture_bytes = 0;

// A fixed size never exceeds the frame, so the rectangle stays inside it on small frames.
void clamp_fixed(gifmaker_params* p) {
  // std::clamp needs its upper bound to be no smaller than the lower one, so the bound is held at
  // 1 even when the frame size is 0.
  p->fix_w = std::clamp(p->fix_w, 1, std::max(1, screen_width));
  p->fix_h = std::clamp(p->fix_h, 1, std::max(1, screen_height));
}

// Limits each corner on its own and doesn't sort them, so sx may stay greater than ex after a drag
// to the left. The frame must be at least 1 x 1.
void clamp_corners(gifmaker_params* p) {
  p->sx = std::clamp(p->sx, 0, screen_width - 1);
  p->ex = std::clamp(p->ex, 0, screen_width - 1);
  p->sy = std::clamp(p->sy, 0, screen_height - 1);
  p->ey = std::clamp(p->ey, 0, screen_height - 1);
}

// A name unique within the run: a counter joins stamps that fall in one second.
void gif_name(char* out, size_t size) {
  static char last[16] = "";
  static int32_t same = 0;
  char stamp[16];
  str_timestamp(stamp, sizeof stamp);
  const char* dir = rec_snap_dir[0] ? rec_snap_dir : "snap";
  // The stamp of the previous call decides the name. Three saves in one second end in stamp.gif,
  // stamp-1.gif and stamp-2.gif; a new stamp sets the counter back to 0.
  if (std::strcmp(stamp, last) == 0) {
    ++same;
    std::snprintf(out, size, "%s/vexa-%s-%d.gif", dir, stamp, same);
  } else {
    same = 0;
    std::snprintf(out, size, "%s/vexa-%s.gif", dir, stamp);
  }
  std::snprintf(last, sizeof last, "%s", stamp);
}

void save(gifmaker_params* p) {
  // Cleared before the work, so a failed write is logged once and not tried again at each render.
  p->save_request = 0;
  plat_mkdir_p(rec_snap_dir[0] ? rec_snap_dir : "snap");
  char path[400];
  gif_name(path, sizeof path);
  if (gif_anim_save(path)) log_fmt("gifmaker: saved %s", path);
  else log_fmt("gifmaker: cannot write %s", path);
}

}  // namespace

void gifmaker_release() {
  if (capture_buf) mem_free(capture_buf, capture_bytes);
  capture_buf = nullptr;
  capture_bytes = 0;
}

// Repeat off wins over endless, and endless wins over the count, which is cut to 16 bits.
int32_t gifmaker_loop_count(const gifmaker_params* p) {
  if (!p->repeat) return 0;
  if (p->endless) return 65535;
  return p->repeat_count & 0xffff;
}

// Wipes the whole block, so pending requests are dropped and the zero frame_count makes the next
// capture begin a new animation.
void gifmaker_defaults(gifmaker_params* p) {
  std::memset(p, 0, sizeof *p);
  p->ex = screen_width - 1;
  p->ey = screen_height - 1;
  p->snap_fps = 25;
  p->frame_delay = 25;
  p->snap_delay = 1;
  p->fix_dim = cfg_has("gifmaker_fixdim") ? 1 : 0;
  p->fix_w = cfg_has("gifmaker_wid") ? cfg_get_int_clamped("gifmaker_wid", 0, screen_width - 1) : 512;
  p->fix_h = cfg_has("gifmaker_hei") ? cfg_get_int_clamped("gifmaker_hei", 0, screen_height - 1) : 512;
  // The configured sizes may come back as 0, and the 512 default may exceed a small frame; both
  // are corrected before the centring below uses them.
  clamp_fixed(p);
  if (p->fix_dim) {
    p->sx = (screen_width - p->fix_w) >> 1;
    p->sy = (screen_height - p->fix_h) >> 1;
  }
  p->endless = 1;
  p->repeat = 1;
  p->last_capture = clock_real_ms;
}

// Keeps corners and size consistent. With fix dim on, the size rules and the second corner follows
// from the first; with it off, the corners rule and the size follows.
void gifmaker_tick(gifmaker_params* p) {
  clamp_corners(p);
  if (p->fix_dim) {
    clamp_fixed(p);
    const int32_t x1 = std::min(screen_width - 1, p->sx + p->fix_w - 1);
    // True when the right edge had to be cut. In a 1280 wide frame with fix_w 512, sx 100 gives ex
    // 611, while sx 900 leaves only 380 columns, so the rectangle restarts at 0 and ends at 511.
    if (p->fix_w > x1 - p->sx + 1) {
      p->sx = 0;
      p->ex = p->fix_w - 1;
    } else {
      p->ex = x1;
    }
    const int32_t y1 = std::min(screen_height - 1, p->sy + p->fix_h - 1);
    if (p->fix_h > y1 - p->sy + 1) {
      p->sy = 0;
      p->ey = p->fix_h - 1;
    } else {
      p->ey = y1;
    }
  } else {
    // Written back so that, for a rectangle dragged right and down, switching fix dim on keeps its
    // present size.
    p->fix_w = p->ex - p->sx + 1;
    p->fix_h = p->ey - p->sy + 1;
  }
}

// The first call with the button held anchors the first corner, later ones move the second, and
// letting go ends the drag with the rectangle kept. With fix dim on, the next tick replaces the
// second corner.
void gifmaker_input(gifmaker_params* p, int32_t x, int32_t y, int32_t left_held) {
  if (!left_held) {
    p->dragging = 0;
    return;
  }
  x = std::clamp(x, 0, screen_width - 1);
  y = std::clamp(y, 0, screen_height - 1);
  if (!p->dragging) {
    p->sx = x;
    p->sy = y;
    p->dragging = 1;
  }
  p->ex = x;
  p->ey = y;
}

void gifmaker_button(int32_t index) {
  switch (index) {
    // Create and erase share one request: closing the animation and zeroing frame_count is all a
    // new one needs, as the next capture begins it.
    case 0: case 3: gifmaker_live.erase_request = 1; break;
    case 1: gifmaker_live.add_request = 1; break;
    case 2: gifmaker_live.save_request = 1; break;
    default: return;
  }
  // The tool row renders at the next frame even while its view is not shown.
  src_tool_render_asked = 1;
}

void gifmaker_capture_frame(gifmaker_params* p, const uint32_t* output) {
  // Cleared ahead of the exits below, so a request that can't be met is dropped instead of
  // waiting.
  p->add_request = 0;
  if (!output) return;
  // Only the first frame reads the corners, because the frames that follow must match the size the
  // animation was begun with. A drag from 300 back to 100 gives cap_x 100 and cap_w 201.
  if (p->frame_count == 0) {
    clamp_corners(p);
    p->cap_x = std::min(p->sx, p->ex);
    p->cap_y = std::min(p->sy, p->ey);
    p->cap_w = std::abs(p->ex - p->sx) + 1;
    p->cap_h = std::abs(p->ey - p->sy) + 1;
    if (!gif_anim_begin(p->cap_w, p->cap_h, gifmaker_loop_count(p))) return;
  }
  // A frame size changed under an open animation: the rectangle is kept inside the frame.
  const int32_t x = std::clamp(p->cap_x, 0, std::max(0, screen_width - p->cap_w));
  // The rectangle slides back and keeps its size: 400 rows at y 800 move to 600 in a frame 1000
  // high. If the frame is smaller than the rectangle, the next line gives the capture up.
  const int32_t y = std::clamp(p->cap_y, 0, std::max(0, screen_height - p->cap_h));
  if (p->cap_w > screen_width || p->cap_h > screen_height) return;
  const int64_t need = int64_t(p->cap_w) * p->cap_h * 4;
  if (need > capture_bytes) {
    // The old pixels aren't needed, so the buffer is freed first. If the allocation then fails,
    // pointer and size are already null and zero, and the next capture tries again.
    gifmaker_release();
    if (!mem_alloc(&capture_buf, need, 1)) return;
    capture_bytes = need;
  }
  for (int32_t r = 0; r < p->cap_h; ++r)
    std::memcpy(capture_buf + int64_t(r) * p->cap_w, output + int64_t(y + r) * screen_width + x,
                size_t(p->cap_w) * 4);
  const int32_t fps = std::clamp(p->snap_fps, 1, 100);
  // Integer hundredths of a second: 25 fps gives 4, 30 fps gives 3 and 100 fps gives 1. The clamp
  // above rules out a division by zero.
  const int32_t delay = p->snap_delay ? 100 / fps : p->frame_delay;
  if (!gif_anim_add_frame(capture_buf, delay)) return;
  // Count and time advance only after a frame was accepted, so a failed automatic capture is due
  // again at the next render.
  ++p->frame_count;
  p->last_capture = clock_real_ms;
}

void gifmaker_render(gifmaker_params* p, const uint32_t* output, uint32_t* frame) {
  bool captured = false;
  if (p->erase_request) {
    gif_anim_close();
    p->frame_count = 0;
    // Erase also discards an add or save asked for in the same frame. Automatic capture can still
    // run below and start the new animation at once.
    p->erase_request = p->add_request = p->save_request = 0;
  } else if (p->add_request) {
    gifmaker_capture_frame(p, output);
    captured = true;
  }
  const int32_t fps = std::clamp(p->snap_fps, 1, 100);
  // At 25 fps a capture is due after 40 ms. The captured flag keeps a clicked frame from being
  // added twice in one render.
  if (!captured && p->auto_snap && clock_real_ms - p->last_capture >= 1000 / fps)
    gifmaker_capture_frame(p, output);
  // Saving comes after both captures, so a frame added in this render is in the file.
  if (p->save_request) save(p);
  // Without a target the view is skipped, but the requests above have already been carried out.
  if (!frame) return;
  const int64_t px = int64_t(screen_width) * screen_height;
  if (output) std::memcpy(frame, output, size_t(px) * 4);
  else std::memset(frame, 0, size_t(px) * 4);
  gfx_rect_aa(frame, p->sx - 1, p->sy - 1, p->ex + 1, p->ey + 1, black, 128);
  gfx_rect_aa(frame, p->sx, p->sy, p->ex, p->ey, amber, 200);
  // Small squares mark the two corners, each reaching one pixel to either side of its point.
  gfx_rect(frame, p->sx - 1, p->sy - 1, p->sx + 1, p->sy + 1, amber);
  gfx_rect(frame, p->ex - 1, p->ey - 1, p->ex + 1, p->ey + 1, amber);
}

namespace {

const char* const desc = "^DESC^";
gui_w_numberfmt w_sx{"%04d--sx", 0, 0, 4, &gifmaker_live.sx, -1, desc, -1};
gui_w_numberfmt w_sy{"%04d--sy", 0, 0, 4, &gifmaker_live.sy, -1, desc, -1};
gui_w_numberfmt w_ex{"%04d--ex", 0, 0, 4, &gifmaker_live.ex, -1, desc, -1};
gui_w_numberfmt w_ey{"%04d--ey", 0, 0, 4, &gifmaker_live.ey, -1, desc, -1};
gui_w_number w_frames{"--frames", 0, 999, &gifmaker_live.frame_count, -1, desc, -1};
const gui_button_item buttons[] = {
    {0, 0, "create", ""}, {10, 0, "add frame", ""}, {0, 2, "save", ""}, {10, 2, "erase", ""}};
gui_w_buttons w_buttons{4, gifmaker_button, buttons};
gui_w_toggle w_auto{&gifmaker_live.auto_snap, -1, "auto snap~166~#05#~160~~161~", "^HELP^",
                    "auto snap~166~#01#~162~~163~", "^HELP^"};
gui_w_number w_fps{"--snap fps", 1, 100, &gifmaker_live.snap_fps, -1, desc, -1};
gui_w_toggle w_fix{&gifmaker_live.fix_dim, -1, "fix dim~166~#05#~160~~161~", "^HELP^",
                   "fix dim~166~#01#~162~~163~", "^HELP^"};
gui_w_numberfmt w_fixw{"%04d--fix wid", 0, 0, 4, &gifmaker_live.fix_w, -1, desc, -1};
gui_w_numberfmt w_fixh{"%04d--fix hei", 0, 0, 4, &gifmaker_live.fix_h, -1, desc, -1};
gui_w_number w_delay{"--frame delay", 0, 999, &gifmaker_live.frame_delay, -1, desc, -1};
gui_w_toggle w_snapdelay{&gifmaker_live.snap_delay, -1, "snap delay~166~#05#~160~~161~", "^HELP^",
                         "snap delay~166~#01#~162~~163~", "^HELP^"};
gui_w_toggle w_repeat{&gifmaker_live.repeat, -1, "repeat~166~#05#~160~~161~", "^HELP^",
                      "repeat~166~#01#~162~~163~", "^HELP^"};
gui_w_number w_count{"--repeat", 0, 65536, &gifmaker_live.repeat_count, -1, desc, -1};
gui_w_toggle w_endless{&gifmaker_live.endless, -1, "endless~166~#05#~160~~161~", "^HELP^",
                       "endless~166~#01#~162~~163~", "^HELP^"};
gui_window panels[2];

void build_panels(source_ctx* ctx) {
  // The static widgets start with a maximum of 0; the real limits depend on the frame size and are
  // set at each panel build.
  w_sx.maximum = w_ex.maximum = w_fixw.maximum = screen_width - 1;
  w_sy.maximum = w_ey.maximum = w_fixh.maximum = screen_height - 1;
  const gui_layout_row rows[] = {
      {GUI_W_NUMBERFMT, 1, 1, &w_sx},
      {GUI_W_NUMBERFMT, 1, 2, &w_sy},
      {GUI_W_NUMBERFMT, 1, 3, &w_ex},
      {GUI_W_NUMBERFMT, 1, 4, &w_ey},
      {GUI_W_NUMBER, 20, 1, &w_frames},
      {GUI_W_BUTTONS, 20, 3, &w_buttons},
      {GUI_W_TOGGLE, 20, 7, &w_auto},
      {GUI_W_NUMBER, 20, 8, &w_fps},
      {GUI_W_TOGGLE, 1, 10, &w_fix},
      {GUI_W_NUMBERFMT, 1, 11, &w_fixw},
      {GUI_W_NUMBERFMT, 1, 12, &w_fixh},
      {GUI_W_NUMBER, 1, 7, &w_delay},
      {GUI_W_TOGGLE, 1, 8, &w_snapdelay},
      {GUI_W_TOGGLE, 20, 10, &w_repeat},
      {GUI_W_NUMBER, 20, 11, &w_count},
      {GUI_W_TOGGLE, 20, 12, &w_endless},
      {-1, 0, 0, nullptr},
  };
  src_panel_answer(ctx, &panels[0], &panels[1], "GIFMAKER", rows);
}

// Uses the block the host passes in the context, or the live one when there is none.
gifmaker_params* block_of(source_ctx* ctx) {
  return ctx->params ? static_cast<gifmaker_params*>(ctx->params) : &gifmaker_live;
}

}  // namespace

int gifmaker_proc(int32_t msg, source_ctx* ctx) {
  switch (msg) {
    case SRC_MSG_INIT:
      ctx->tool_flag = 1;
      gif_palette_332();
      break;
    case SRC_MSG_RESET: gifmaker_defaults(block_of(ctx)); break;
    case SRC_MSG_TICK: gifmaker_tick(block_of(ctx)); break;
    case SRC_MSG_INPUT:
      if (ctx->input && ctx->input->kind == 3)
        gifmaker_input(block_of(ctx), ctx->input->mouse_x, ctx->input->mouse_y, ctx->input->left);
      break;
    case SRC_MSG_RENDER:
      gifmaker_render(block_of(ctx), frame_pool.frame_output, ctx->frame ? *ctx->frame : nullptr);
      break;
    case SRC_MSG_BUILD_PANEL: build_panels(ctx); break;
    default: break;
  }
  // Reported after every message, unknown ones included, and always the live block, even when the
  // work was done on the context's.
  ctx->live_block = &gifmaker_live;
  ctx->block_size = static_cast<int32_t>(sizeof gifmaker_live);
  return 0;
}
