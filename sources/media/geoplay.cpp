// geoplay: plays each row's selected vector video forward and back, one frame per 25 ms, as
// the frame's colour grid or as its strokes with every fill_freq-th stroke filled.
#include "sources/media/geoplay.h"

#include <cstdio>
#include <cstring>

#include "core/globals.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/lines.h"
#include "gfx/model.h"
#include "gfx/raster.h"
#include "gfx/trifill.h"
#include "sources/media/media_panels.h"

// Holds the position in the forward-and-back run, not a frame number, so a video picked again goes
// on in the same direction. SRC_MSG_INIT clears it.
int32_t geoplay_resume[geoplay_max_videos][geoplay_rows];

namespace {
// The block used when the context brings no params of its own; also the one SRC_MSG_RESET resets.
geoplay_params live;

geoplay_params* params_of(source_ctx* ctx) {
  return ctx && ctx->params ? static_cast<geoplay_params*>(ctx->params) : &live;
}

void reset(geoplay_params* p) {
  *p = geoplay_params{};
  p->fill = 1;
  p->fill_freq = 32;
  p->fill_alfa = 255;
  p->restart = 0;
}

// Null for an index outside the loaded table; the step then does nothing and the draw leaves a
// cleared frame.
const geoplay_video* video_of(const geoplay_params* p) {
  if (p->vid < 0 || p->vid >= geoplay_video_count) return nullptr;
  return &geoplay_videos[p->vid];
}

const char* name_of(int32_t vid) {
  if (vid < 0 || vid >= geoplay_video_count || !geoplay_videos[vid].name) return "";
  return geoplay_videos[vid].name;
}

// The tool row and the spare rows keep no resume entry.
int32_t* resume_entry(int32_t vid, int32_t row) {
  if (vid < 0 || vid >= geoplay_max_videos || row < 0 || row >= geoplay_rows) return nullptr;
  return &geoplay_resume[vid][row];
}

void draw_grid(const geoplay_frame& f, uint32_t* frame, int32_t W, int32_t H) {
  // A frame that stores fewer cells than 30 x 17 leaves the rest black.
  const int32_t cells = f.grid_cells < geoplay_grid_w * geoplay_grid_h
                            ? f.grid_cells : geoplay_grid_w * geoplay_grid_h;
  for (int32_t r = 0; r < geoplay_grid_h; ++r)
    for (int32_t c = 0; c < geoplay_grid_w; ++c) {
      const int32_t i = geoplay_grid_w * r + c;
      if (i >= cells) return;
      const uint8_t* cell = f.grid + 3 * i;
      // The cell's three bytes are handed over in reverse order.
      const uint8_t rgb[3] = {cell[2], cell[1], cell[0]};
      // Edges are multiplied before dividing, so neighbours share them without gaps: at W = 640,
      // cell 1 spans 639 * 1 / 30 = 21 to 42, and cell 2 starts at 42.
      gfx_fill_rect(frame, (W - 1) * c / 30, (H - 1) * r / 17, (W - 1) * (c + 1) / 30,
                    (H - 1) * (r + 1) / 17, rgb);
    }
}

// Walks a byte stream in which FF FF opens a stroke: ten bytes with the mark, two points, three
// colour bytes and the opacity. Any other pair is a further point, joined to the one before. A
// stroke start cut off by the end of the data stops the drawing.
void draw_strokes(const geoplay_params* p, const geoplay_frame& f, uint32_t* frame, int32_t W,
                  int32_t H, int32_t row) {
  const int32_t freq = p->fill_freq < 1 ? 1 : p->fill_freq;  // a modulo by zero otherwise
  const int32_t alfa = p->fill_alfa < 0 ? 0 : (p->fill_alfa > 255 ? 255 : p->fill_alfa);
  const uint8_t* q = f.lines;
  const uint8_t* end = f.lines + f.line_bytes;
  vertex pa{}, pb{}, pc{};
  uint8_t rgb[3] = {0, 0, 0};
  int32_t opacity = 0;
  // Starting at 1 with a freq of 32, the 31st stroke brings the counter to 0 and is the first one
  // filled, then the 63rd. A freq of 1 fills them all. With fill off the counter stays at 1, so
  // nothing is filled.
  int32_t counter = 1;
  bool pen = false;  // points before the frame's first stroke start have nothing to join
  while (end - q >= 2) {
    if (q[0] == 0xFF && q[1] == 0xFF) {
      if (end - q < 10) break;
      // Coordinates are fractions of 255: at W = 640, byte 128 gives 81920 / 255 = 321, and 255
      // gives 640 itself.
      pb.sx = W * q[2] / 255;
      pb.sy = H * q[3] / 255;
      pc.sx = W * q[4] / 255;
      pc.sy = H * q[5] / 255;
      rgb[0] = q[6];
      rgb[1] = q[7];
      rgb[2] = q[8];
      opacity = q[9];
      if (p->fill) counter = (counter + 1) % freq;
      pen = true;
      q += 10;
    } else {
      const uint8_t x = q[0], y = q[1];
      q += 2;
      if (!pen) continue;
      // pa, pb and pc slide along the stroke, so each further point gives one triangle with the
      // two before it, and pb to pc is the newest segment.
      pa = pb;
      pb = pc;
      pc = vertex{};
      pc.sx = W * x / 255;
      pc.sy = H * y / 255;
      if (counter == 0) {
        face tri{};
        tri.a = &pb;
        tri.b = &pc;
        tri.c = &pa;
        if (alfa == 255) gfx_fill_face(frame, row, &tri, rgb);
        else gfx_fill_face_alpha(frame, row, &tri, rgb, alfa);
      }
    }
    // Shared by both branches; coming after the fill, the segment lies on top of its own triangle.
    gfx_line_aa(frame, pb.sx, pb.sy, pc.sx, pc.sy, rgb, opacity, 0);
  }
}
}  // namespace

// Stores the index unchecked: one without a resume entry starts at 0. With restart set the video
// begins at its first frame, otherwise where this row left it. cur_frame may then lie beyond the
// last frame until geoplay_step or geoplay_draw folds it back.
void geoplay_select(geoplay_params* p, int32_t index, int32_t row) {
  p->vid = index;
  p->play_pos = 0.0f;
  p->cur_frame = 0;
  if (p->restart == 0) {
    const int32_t* r = resume_entry(index, row);
    const int32_t v = r ? *r : 0;
    p->cur_frame = v;
    p->play_pos = static_cast<float>(v);
  }
}

void geoplay_step(geoplay_params* p, int32_t step, int32_t row) {
  const geoplay_video* v = video_of(p);
  const int32_t n = v ? v->frame_count : 0;
  if (n <= 0) return;
  p->play_pos += static_cast<float>(step) / 25.0f;
  // With 4 frames the period is 7, and the whole positions 0 to 6 show frames 0 1 2 3 3 2 1 before
  // starting over.
  const float period = static_cast<float>(2 * n - 1);
  if (!(p->play_pos >= 0.0f)) p->play_pos = 0.0f;  // a negative or NaN position from a block
  while (p->play_pos >= period) p->play_pos -= period;
  // Saved before folding, since the shown frame alone wouldn't tell the forward half from the
  // return half.
  if (int32_t* r = resume_entry(p->vid, row)) *r = static_cast<int32_t>(p->play_pos);
  const float shown = p->play_pos >= static_cast<float>(n) ? period - p->play_pos : p->play_pos;
  int32_t k = static_cast<int32_t>(shown);
  if (k < 0) k = 0;
  if (k > n - 1) k = n - 1;
  p->cur_frame = k;
}

void geoplay_draw(const geoplay_params* p, uint32_t* frame, int32_t row) {
  if (!frame) return;
  // Clearing comes first, so a missing video or an empty one gives a black picture instead of the
  // previous content.
  gfx_clear(frame);
  const geoplay_video* v = video_of(p);
  if (!v || v->frame_count <= 0) return;
  // A position from a selection not yet ticked may lie in the return half.
  int32_t k = p->cur_frame;
  // With 4 frames, the positions 4, 5 and 6 become 2, 1 and 0. What is still out of range falls
  // back to frame 0.
  if (k >= v->frame_count) k = 2 * v->frame_count - 2 - k;
  if (k < 0 || k >= v->frame_count) k = 0;
  const geoplay_frame& f = v->frames[k];
  if (p->disp_type == 0) draw_grid(f, frame, screen_width, screen_height);
  else if (f.line_bytes > 0) draw_strokes(p, f, frame, screen_width, screen_height, row);
}

// Takes one "name,value" line as SRC_MSG_SAVE writes it. Unknown names are ignored, and numbers
// used as an index or divisor are clamped on the way in.
void geoplay_load_line(geoplay_params* p, const char* line, int32_t row) {
  if (!line) return;
  char name[32], value[128];
  str_field_keep_case(line, 0, name, sizeof name);
  str_field_keep_case(line, 1, value, sizeof value);
  if (std::strcmp(name, "vid") == 0) {
    if (geoplay_video_count > 0)
      geoplay_select(p, str_atoi_clamped(value, 0, geoplay_video_count - 1), row);
  } else if (std::strcmp(name, "vid_file") == 0) {
    // Set before the search, so a name no longer in the list ends up on video 0.
    p->vid = 0;
    for (int32_t i = 0; i < geoplay_video_count; ++i)
      if (geoplay_videos[i].name && std::strcmp(geoplay_videos[i].name, value) == 0) {
        geoplay_select(p, i, row);
        break;
      }
  } else if (std::strcmp(name, "disp_type") == 0) {
    p->disp_type = static_cast<uint8_t>(str_atoi(value));
  } else if (std::strcmp(name, "fill") == 0) {
    p->fill = static_cast<uint8_t>(str_atoi(value));
  } else if (std::strcmp(name, "fill_freq") == 0) {
    p->fill_freq = str_atoi_clamped(value, 1, 99);
  } else if (std::strcmp(name, "fill_alfa") == 0) {
    p->fill_alfa = str_atoi_clamped(value, 1, 255);
  } else if (std::strcmp(name, "restart") == 0) {
    // The line's presence is the value. It is saved after vid_file, so on loading it overrides the
    // position that the selection has just taken from the resume table.
    p->restart = 1;
    p->play_pos = 0.0f;
    p->cur_frame = 0;
  } else if (std::strcmp(name, "y_pos") == 0) {
    p->y_pos = str_atoi(value);
  }
}

int geoplay_proc(int32_t msg, source_ctx* ctx) {
  geoplay_params* p = params_of(ctx);
  const int32_t row = ctx ? ctx->row : 0;
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      std::memset(geoplay_resume, 0, sizeof geoplay_resume);
      geoplay_load_list(ctx);
      break;
    case SRC_MSG_RESET:
      reset(&live);
      break;
    case SRC_MSG_TICK:
      geoplay_step(p, ctx->time_step, row);
      break;
    case SRC_MSG_INPUT: {
      const input_record* in = ctx->input;
      // Input of another kind, or with ctrl held, is left alone. Stepping wraps at both ends: with
      // 5 videos, 0x51 goes from 0 to 4 and 0x57 from 4 to 0.
      if (!in || in->kind != 2 || in->ctrl) break;
      if (in->key == 0x31) p->disp_type = 0;
      else if (in->key == 0x32) p->disp_type = 1;
      else if (geoplay_video_count > 0 && in->key == 0x51)
        geoplay_select(p, p->vid <= 0 || p->vid >= geoplay_video_count ? geoplay_video_count - 1 : p->vid - 1, row);
      else if (geoplay_video_count > 0 && in->key == 0x57)
        geoplay_select(p, p->vid < 0 ? 0 : (p->vid + 1) % geoplay_video_count, row);
      break;
    }
    case SRC_MSG_RENDER:
      if (ctx->frame) geoplay_draw(p, *ctx->frame, row);
      break;
    case SRC_MSG_SAVE: {
      if (!ctx->write_line) break;
      char line[192];
      // The name is saved rather than the index, so a saved setup still finds its video after the
      // list file is reordered.
      std::snprintf(line, sizeof line, "vid_file,%s", name_of(p->vid));
      ctx->write_line(line);
      std::snprintf(line, sizeof line, "disp_type,%d", p->disp_type);
      ctx->write_line(line);
      std::snprintf(line, sizeof line, "fill,%d", p->fill);
      ctx->write_line(line);
      std::snprintf(line, sizeof line, "fill_freq,%d", p->fill_freq);
      ctx->write_line(line);
      std::snprintf(line, sizeof line, "fill_alfa,%d", p->fill_alfa);
      ctx->write_line(line);
      if (p->restart) ctx->write_line("restart");
      break;
    }
    case SRC_MSG_LOAD_LINE:
      geoplay_load_line(p, ctx->line, row);
      break;
    case SRC_MSG_BUILD_PANEL: geoplay_build_panel(ctx, &live); break;
    default:
      break;
  }
  // Done after any message that has a context, so the caller learns the address and size of the
  // live block whichever message comes first.
  if (ctx) {
    ctx->live_block = &live;
    ctx->block_size = sizeof live;
  }
  return 0;
}
