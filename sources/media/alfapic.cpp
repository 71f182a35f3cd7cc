// The two-picture overlay source ("alfapic"). It keeps no time of its own: every animation is
// a function of the engine time, so the tick message needs nothing.
#include "sources/media/alfapic.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/file.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/blit.h"
#include "gfx/blitters.h"
#include "gfx/geometry.h"
#include "gfx/icon.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "mixer/mix_kernels.h"

// Draws up to two pictures into a row's frame, each placed by a slide path and a sway or turned
// and scaled, and lays one over the other or mixes them. alfapic_proc hands each message to its
// function. The pictures sit in one list shared by all rows, filled from a list file at init and
// from the image cache later, and a row's parameter block names them by index. Input and loaded
// lines change that block, and render reads it. The table kLines ties text keys to fields for both
// saving and loading.
image* alfapic_pictures[alfapic_max_pictures];
int32_t alfapic_picture_count = 0;
// The reset message fills this block, while rendering, input, saving and loading work on the block
// that ctx->params points at.
alfapic_params alfapic_live;

namespace {
constexpr const char* kGroup = "alfapic";
// Pictures the list file brought in are ours (heap copies); cache pictures are not.
uint8_t picture_owned[alfapic_max_pictures];

// Pictures have types of their own because they are saved by name: an index depends on the order
// in which the list was filled.
enum field_type : uint8_t { f_int, f_byte, f_pic1, f_pic2 };
struct param_line {
  const char* key;
  field_type type;
  size_t offset;
  uint8_t suffix_s;  // the rotation lines carry a letter after the number
};
// The field's name becomes the text key, so renaming a field in alfapic_params also changes the
// saved lines, and lines with the old key no longer match.
#define P_INT(k) {#k, f_int, offsetof(alfapic_params, k), 0}
#define P_BYTE(k) {#k, f_byte, offsetof(alfapic_params, k), 0}
#define P_ROT(k) {#k, f_int, offsetof(alfapic_params, k), 1}
// In the order the save message writes them.
const param_line kLines[] = {
    P_BYTE(overlay), P_BYTE(clear_bg), P_INT(level), P_INT(blend), P_BYTE(blend_mode),
    P_BYTE(on1), P_BYTE(on2), P_BYTE(roto1), P_BYTE(roto2),
    {"pic1", f_pic1, offsetof(alfapic_params, pic1), 0},
    P_INT(x1), P_INT(y1), P_INT(xx1), P_INT(yy1), P_INT(xx1s), P_INT(yy1s), P_INT(xx1e),
    P_INT(yy1e), P_INT(x1add), P_INT(x1addt), P_INT(y1add), P_INT(y1addt), P_INT(time1_dur),
    P_INT(time1_still), P_INT(time1_fade), P_BYTE(int1_lin),
    {"pic2", f_pic2, offsetof(alfapic_params, pic2), 0},
    P_INT(x2), P_INT(y2), P_INT(xx2), P_INT(yy2), P_INT(xx2s), P_INT(yy2s), P_INT(xx2e),
    P_INT(yy2e), P_INT(x2add), P_INT(x2addt), P_INT(y2add), P_INT(y2addt), P_INT(time2_dur),
    P_INT(time2_still), P_INT(time2_fade), P_BYTE(int2_lin), P_INT(alfa1), P_INT(alfa2),
    P_ROT(roto1_time), P_ROT(roto1_angle), P_ROT(roto1_angle_add), P_ROT(roto1_time_angle),
    P_ROT(roto1_scale), P_ROT(roto2_time), P_ROT(roto2_angle), P_ROT(roto2_angle_add),
    P_ROT(roto2_time_angle), P_ROT(roto2_scale)};
#undef P_INT
#undef P_BYTE
#undef P_ROT
// time1_start and time2_start have no line: they are taken from the engine clock when time1_dur
// and time2_dur are loaded.
static_assert(sizeof(kLines) / sizeof(kLines[0]) == 55);

int32_t& int_at(alfapic_params* p, size_t off) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(p) + off);
}
uint8_t& byte_at(alfapic_params* p, size_t off) {
  return *(reinterpret_cast<uint8_t*>(p) + off);
}

void write_defaults(alfapic_params* p) {
  std::memset(p, 0, sizeof *p);
  p->on1 = p->on2 = 1;
  p->int1_lin = p->int2_lin = 1;
  p->alfa1 = p->alfa2 = 255;
  p->roto1_scale = p->roto2_scale = 102;
}

// A full list drops the picture without telling the caller, so alfapic_load_list checks for room
// before it makes a heap copy.
void append_picture(image* img, uint8_t owned) {
  if (alfapic_picture_count >= alfapic_max_pictures) return;
  picture_owned[alfapic_picture_count] = owned;
  alfapic_pictures[alfapic_picture_count++] = img;
}

image* picture_at(int32_t index) {
  if (index < 0 || index >= alfapic_picture_count) return nullptr;
  return alfapic_pictures[index];
}

// Sums of times and offsets from parameter lines may exceed 32 bits: keep them in range.
int32_t sat32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
// now mod period for any non-zero period (the C++ remainder, sign of now).
int64_t mod_time(int64_t now, int64_t period) { return now % period; }

// `rest` is a position, `start` and `end` are offsets from it: rest 400 with start -100 comes in
// from 300.
struct layer_path {
  int32_t rest, start, end;
};

// T is the start time, D the slide in, Hd the hold and F the slide out. With 1000, 500, 2000 and
// 500, the layer arrives at 1500, leaves after 3500 and is out at 4000. The sums are made in 64
// bits and saturated, so large loaded times do not wrap.
int32_t path_position(const layer_path& a, int32_t T, int32_t D, int32_t Hd, int32_t F,
                      uint8_t linear, int32_t now) {
  const int32_t t_in = sat32(int64_t{T} + D);
  const int32_t t_out = sat32(int64_t{T} + D + Hd);
  const int32_t t_end = sat32(int64_t{T} + D + Hd + F);
  int32_t p;
  if (linear) {
    p = gfx_map_range(now, T, t_in, sat32(int64_t{a.rest} + a.start), a.rest);
    if (now > t_out) p = gfx_map_range(now, t_out, t_end, a.rest, sat32(int64_t{a.rest} + a.end));
  } else {
    // 65536 times the factor is a quarter turn, so the sine grows from 0 to 1 and the layer slows
    // down as it arrives. With rest 400 and start -100, halfway in time gives 370, where the
    // linear path gives 350.
    double u = gfx_map_range(now, T, t_in, 0, 65536);
    double v = (static_cast<double>(a.rest) + a.start) - std::sin(u * 2.396844980621338e-05) * a.start;
    if (now > t_out) {
      // The added quarter turn makes the sine fall from 1 to 0, so the slide out begins slowly at
      // `rest` and gathers speed.
      u = gfx_map_range(now, t_out, t_end, 0, 65536);
      v = (static_cast<double>(a.rest) + a.end) -
          std::sin(u * 2.396844980621338e-05 + 1.5707963265) * a.end;
    }
    p = sat32(static_cast<int64_t>(v));
  }
  return p;
}

// Period 0 means no sway and must return before the division. With amplitude 20 and period 4000,
// time 1000 is a quarter of the way and adds the full 20.
int32_t wobble(int32_t pos, int32_t amplitude, int32_t period, int32_t now) {
  if (period == 0) return pos;
  double t = static_cast<double>(mod_time(now, period)) / period;
  return sat32(static_cast<int64_t>(pos + amplitude * std::sin(6.283185306 * t)));
}

// layer_of fills this by position, so the order of the fields must match both of its lists; two
// int32_t fields exchanged would still compile.
struct layer {
  int32_t pic, x, y, xx, yy, xxs, yys, xxe, yye, start, dur, still, fade;
  uint8_t lin;
  int32_t xadd, xaddt, yadd, yaddt, alfa;
  uint8_t roto;
  int32_t roto_time, roto_angle, roto_angle_add, roto_time_angle, roto_scale;
};

layer layer_of(const alfapic_params& p, int n) {
  if (n == 1)
    return {p.pic1, p.x1, p.y1, p.xx1, p.yy1, p.xx1s, p.yy1s, p.xx1e, p.yy1e, p.time1_start,
            p.time1_dur, p.time1_still, p.time1_fade, p.int1_lin, p.x1add, p.x1addt, p.y1add,
            p.y1addt, p.alfa1, p.roto1, p.roto1_time, p.roto1_angle, p.roto1_angle_add,
            p.roto1_time_angle, p.roto1_scale};
  return {p.pic2, p.x2, p.y2, p.xx2, p.yy2, p.xx2s, p.yy2s, p.xx2e, p.yy2e, p.time2_start,
          p.time2_dur, p.time2_still, p.time2_fade, p.int2_lin, p.x2add, p.x2addt, p.y2add,
          p.y2addt, p.alfa2, p.roto2, p.roto2_time, p.roto2_angle, p.roto2_angle_add,
          p.roto2_time_angle, p.roto2_scale};
}

void layer_position(const layer& L, int32_t now, int32_t* px, int32_t* py) {
  int32_t x = path_position({L.xx, L.xxs, L.xxe}, L.start, L.dur, L.still, L.fade, L.lin, now);
  int32_t y = path_position({L.yy, L.yys, L.yye}, L.start, L.dur, L.still, L.fade, L.lin, now);
  *px = wobble(x, L.xadd, L.xaddt, now);
  *py = wobble(y, L.yadd, L.yaddt, now);
}

void draw_layer(uint32_t* frame, int32_t row, const layer& L, int32_t px, int32_t py,
                int32_t now, uint8_t clear_first) {
  const image* P = picture_at(L.pic);
  if (!P || !P->pixels) {  // an index outside the list draws nothing
    // The clear still happens for a missing picture, because after the exchange in render the
    // frame holds old content.
    if (clear_first && !L.roto) gfx_clear(frame);
    return;
  }
  const int32_t W = screen_width, H = screen_height;
  if (!L.roto) {
    if (clear_first) gfx_clear(frame);
    const int32_t alfa = mix_clamp(L.alfa, 0, 255);
    if (alfa == 0) return;
    if (P->kind == 1) {
      gfx_blit_grey8_alpha(frame, px, py, -1, -1, P, 0, 0, alfa);
      return;
    }
    // x and y from 0 to 1024 choose which part of a larger picture shows: width 1920 on a 1280
    // screen leaves 640, and x 512 starts at column 320. A picture narrower than the screen starts
    // at 0, and the 64-bit product cannot overflow.
    int64_t sx = P->width >= W ? (int64_t{P->width} - W) * L.x >> 10 : 0;
    int64_t sy = P->height >= H ? (int64_t{P->height} - H) * L.y >> 10 : 0;
    if (sx < 0) sx = 0;
    if (sy < 0) sy = 0;
    if (sx > P->width) sx = P->width;
    if (sy > P->height) sy = P->height;
    gfx_blit(frame, px, py, -1, -1, P, static_cast<int32_t>(sx), static_cast<int32_t>(sy), 1, 0,
             static_cast<uint8_t>(alfa));
    return;
  }
  if (P->kind != 2) return;
  // The two factors make 1024 units a full turn, so 256 is a quarter turn.
  float angle = static_cast<float>(L.roto_angle) * 2.0f * 0.0030679615751953125f;
  // roto_angle_add is the time of one full turn: at 4000, time 1000 adds a quarter turn, and -4000
  // turns the other way.
  if (L.roto_angle_add != 0)
    angle += static_cast<float>(static_cast<double>(mod_time(now, L.roto_angle_add)) * 2.0 *
                                3.141592653 / L.roto_angle_add);
  // Swings to both sides by roto_time_angle in the same 1024 units, once per roto_time: 128 gives
  // 45 degrees each way.
  if (L.roto_time != 0)
    angle += static_cast<float>(
        L.roto_time_angle * 0.006135923150390625 *
        std::sin(6.283185306 * static_cast<double>(mod_time(now, L.roto_time)) / L.roto_time));
  // 512 is the middle of the range, so x 512 with no slide or sway puts the picture at the screen
  // centre.
  const int32_t cx = sat32(int64_t{W >> 1} + L.x + px - 512);
  const int32_t cy = sat32(int64_t{H >> 1} + L.y + py - 512);
  // 1024 gives a scale of 10, so the default 102 is just under natural size, about 0.996.
  const float scale = static_cast<float>(L.roto_scale * 0.009765625);
  gfx_sprite_rotozoom(frame, row, cx, cy, scale, angle, P);
}

// The two layers' mix: dst holds layer 1, src (the row's work frame) layer 2. Keyed blends use
// the row's own luma-key slot, which only rows 0..3 have.
void mix_layers(uint32_t* dst, uint32_t* src, int32_t row, int32_t blend, int32_t level) {
  const bool keyed_slot = row >= 0 && row <= 3;
  switch (blend) {
    case 0: mix_blend_frames(dst, src, level, -1); break;
    case 1:
      if (!keyed_slot) break;
      mix_lumakey_table_build(row, 0);
      mix_blend_lumakey(row, dst, src, level, -1);
      break;
    case 2:
      if (keyed_slot) mix_lumashade(row, dst, src, level);
      break;
    case 3: mix_multiply_frames(dst, src, level); break;
    case 4: mix_add_frames_px(dst, src, level, -1); break;
    case 5: mix_add_frames(dst, src, level, -1); break;
    case 6: mix_sub_frames(dst, src, level); break;
    case 7:
      if (level < 127) {
        mix_displace_frame(src, dst, src, level);
      } else {
        mix_displace_frame(src, dst, src, 255 - level);
        mix_blend_frames(src, dst, 2 * level - 256, -1);
      }
      break;
    case 8: mix_copy_above_luma(dst, src, level); break;
    // The threshold runs against the level: level 200 passes 55 here but 200 in case 8.
    case 9: mix_copy_below_luma(dst, src, 255 - level); break;
    default: break;
  }
}

// Layer 2 is drawn first. Without blending, layer 1 goes over it in the same frame; with blending,
// layer 2 moves to the row's work frame, layer 1 is drawn alone and mix_layers joins them. An
// empty list clears the frame even with clear_bg off.
void render(source_ctx* ctx) {
  auto* p = static_cast<alfapic_params*>(ctx->params);
  if (!ctx->frame || !*ctx->frame || !p) return;
  const int32_t row = ctx->row;
  const int32_t now = eng_time_ms;
  uint32_t* frame = *ctx->frame;
  if (alfapic_picture_count == 0) {
    gfx_clear(frame);
    return;
  }
  if (p->clear_bg) gfx_clear(frame);
  int32_t px = 0, py = 0;
  const layer L2 = layer_of(*p, 2);
  layer_position(L2, now, &px, &py);
  if (p->on2) draw_layer(frame, row, L2, px, py, now, 0);
  uint32_t** work = row < 6 ? &frame_pool.frame_work[row] : nullptr;
  const bool blending = p->blend_mode && work && *work;
  if (blending) {
    // Exchanges the pointers, not the pixels, so the local `frame` has to be read again and the
    // caller's frame variable now names the other buffer.
    mem_swap_ptr(*ctx->frame, *work);
    frame = *ctx->frame;
  }
  const layer L1 = layer_of(*p, 1);
  layer_position(L1, now, &px, &py);
  if (p->on1) draw_layer(frame, row, L1, px, py, now, blending ? 1 : 0);
  if (blending && p->level >= 1 && p->level <= 254) mix_layers(frame, *work, row, p->blend, p->level);
}

void input(source_ctx* ctx) {
  auto* p = static_cast<alfapic_params*>(ctx->params);
  const input_record* in = ctx->input;
  if (!p || !in || in->kind != 2 || in->ctrl) return;
  const int32_t n = alfapic_picture_count;
  auto down = [n](int32_t v) { return v <= 0 ? n - 1 : v - 1; };
  // Divides by the picture count, so the calls below must stay behind their test of n.
  auto up = [n](int32_t v) { return v < 0 ? 0 : (v + 1) % n; };
  switch (in->key) {
    case 'Q': if (n) p->pic1 = down(p->pic1); break;
    case 'W': if (n) p->pic1 = up(p->pic1); break;
    case 'A': if (n) p->pic2 = down(p->pic2); break;
    case 'S': if (n) p->pic2 = up(p->pic2); break;
    case 'Z': p->blend = p->blend <= 0 ? 9 : p->blend - 1; break;
    case 'X': p->blend = p->blend < 0 ? 0 : (p->blend + 1) % 10; break;
    default: break;
  }
}

void save(source_ctx* ctx) {
  auto* p = static_cast<alfapic_params*>(ctx->params);
  if (!p || !ctx->write_line) return;
  // One buffer serves every line, so write_line has to be finished with the text when it returns.
  char line[600];
  for (const param_line& l : kLines) {
    switch (l.type) {
      case f_int:
        std::snprintf(line, sizeof line, l.suffix_s ? "%s,%ds" : "%s,%d", l.key, int_at(p, l.offset));
        break;
      case f_byte: std::snprintf(line, sizeof line, "%s,%d", l.key, byte_at(p, l.offset)); break;
      case f_pic1:
      case f_pic2:
        std::snprintf(line, sizeof line, "%s,%s", l.key,
                      imgcache_name_of(picture_at(int_at(p, l.offset))));
        break;
    }
    ctx->write_line(line);
  }
}

// Leaves the index as it was when the name is not in the cache, or when the cached picture is not
// in the list. Pictures are compared by pointer, not by name.
void load_picture(int32_t* index, const char* name, int which) {
  const image* img = imgcache_find(name);
  if (!img) {
    log_fmt(which == 1 ? "Alfapic: image1 %s not found" : "Alfapic: image2 %s not found", name);
    return;
  }
  for (int32_t i = 0; i < alfapic_picture_count; ++i)
    if (alfapic_pictures[i] == img) {
      *index = i;
      return;
    }
}
}  // namespace

void alfapic_load_param(source_ctx* ctx) {
  auto* p = static_cast<alfapic_params*>(ctx->params);
  if (!p || !ctx->line) return;
  char key[64], value[512];
  str_field0(ctx->line, key);
  str_field1(ctx->line, value);
  // These two keys are handled before the table because they need a range: a byte line from the
  // table only keeps the low 8 bits, so 256 would become 0.
  if (std::strcmp(key, "clear_bg") == 0) {
    p->clear_bg = static_cast<uint8_t>(str_atoi_clamped(value, 0, 1));
    return;
  }
  if (std::strcmp(key, "overlay") == 0) {
    p->overlay = static_cast<uint8_t>(str_atoi_clamped(value, 0, 255));
    return;
  }
  if (std::strcmp(key, "pic") == 0 || std::strcmp(key, "pic1") == 0) {
    load_picture(&p->pic1, value, 1);
    return;
  }
  if (std::strcmp(key, "pic2") == 0) {
    load_picture(&p->pic2, value, 2);
    return;
  }
  for (const param_line& l : kLines) {
    if (std::strcmp(key, l.key) != 0) continue;
    const int32_t v = str_atoi(value);
    if (l.type == f_byte) byte_at(p, l.offset) = static_cast<uint8_t>(v);
    else int_at(p, l.offset) = v;
    break;
  }
  // Loading a slide-in time restarts that layer's path.
  if (std::strcmp(key, "time1_dur") == 0) p->time1_start = eng_time_ms;
  if (std::strcmp(key, "time2_dur") == 0) p->time2_start = eng_time_ms;
}

void alfapic_load_list(source_ctx* ctx) {
  uint8_t* text = nullptr;
  const int32_t size = file_load_max("alfapic/list.txt", &text, 0, file_max_text);
  if (size < 0 || !text) return;
  const char* group = ctx && ctx->name ? ctx->name : kGroup;
  int32_t pos = 0;
  char line[512];
  while (alfapic_picture_count < alfapic_max_pictures &&
         file_read_line_mem(reinterpret_cast<const char*>(text), size, &pos, line, sizeof line, 1)) {
    char path[600];
    std::snprintf(path, sizeof path, "alfapic/%s", line);
    image loaded{};
    if (img_load(path, &loaded, -1, -1) != 0) {
      log_fmt("error loading alfapic picture %s", path);
      continue;
    }
    // The list and the cache keep this pointer after the function ends, so the record must be on
    // the heap. Copying it hands over the pixels too, which is why `loaded` is freed only when the
    // allocation fails.
    image* copy = nullptr;
    if (!mem_alloc(&copy, sizeof(image), 1)) {
      img_free(&loaded);
      continue;
    }
    *copy = loaded;
    append_picture(copy, 1);
    // A full cache does not keep the picture out of the list; it is then saved as "unknown".
    imgcache_add(copy, path, group);
  }
  file_free(text, size);
}

void alfapic_collect_pictures(source_ctx* ctx) {
  const char* group = ctx && ctx->name ? ctx->name : kGroup;
  const int32_t n = imgcache_count_group(group);
  for (int32_t i = 0; i < n && alfapic_picture_count < alfapic_max_pictures; ++i) {
    image* img = imgcache_get_in_group(i, group);
    if (img && img->kind == 2) append_picture(img, 0);
  }
}

// Only heap copies from the list file are freed; cache pictures are just forgotten. The count
// returns to 0, so a second call does nothing.
void alfapic_pictures_release() {
  for (int32_t i = 0; i < alfapic_picture_count; ++i) {
    if (picture_owned[i] && alfapic_pictures[i]) {
      img_free(alfapic_pictures[i]);
      mem_free(alfapic_pictures[i], sizeof(image));
    }
    alfapic_pictures[i] = nullptr;
    picture_owned[i] = 0;
  }
  alfapic_picture_count = 0;
}

int alfapic_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  // Senders may set bits above the message number: only the low 8 bits name it.
  switch (msg & 0xFF) {
    case SRC_MSG_INIT: alfapic_load_list(ctx); break;
    // Writes the live block, not ctx->params; src_row_reset copies the live block into the row
    // afterwards.
    case SRC_MSG_RESET: write_defaults(&alfapic_live); break;
    case SRC_MSG_INPUT: input(ctx); break;
    case SRC_MSG_RENDER: render(ctx); break;
    case SRC_MSG_SAVE: save(ctx); break;
    case SRC_MSG_LOAD_LINE: alfapic_load_param(ctx); break;
    case SRC_MSG_BUILD_PANEL: alfapic_build_panels(ctx); break;
    case SRC_MSG_POOL_READY: alfapic_collect_pictures(ctx); break;
    case SRC_MSG_POOL_ADD:
      if (ctx->pool_kind == 0 && ctx->pool_item && ctx->pool_item->kind == 2)
        append_picture(ctx->pool_item, 0);
      break;
    default: break;
  }
  // Set after every message, even one not handled above, so the sender can learn the block's
  // address and size from any call.
  ctx->live_block = &alfapic_live;
  ctx->block_size = static_cast<int32_t>(sizeof(alfapic_live));
  return 0;
}
