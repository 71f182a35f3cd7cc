// zq-3d's parameter lines: one table of keys gives each line's field, range and kind; the
// written lines follow the table's order, and the keys that are never written come after them.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/log.h"
#include "core/str.h"
#include "gfx/imgcache.h"
#include "sources/scenes/scene_colours.h"
#include "sources/scenes/zq3d/zq3d.h"
#include "sources/scenes/zq3d/zq3d_internal.h"

namespace {
// The kind decides how zq3d_load_param stores a value and how zq3d_save_params prints it. It must
// fit the width of the field: a byte field under an int kind would have its three neighbouring
// bytes overwritten.
enum key_kind : uint8_t {
  k_int,        // clamped into lo..hi
  k_byte,       // clamped, then the low 8 bits
  k_raw,        // unclamped int
  k_raw_byte,   // unclamped, low 8 bits
  // The two model kinds differ in one case: a number outside the model list is logged for the
  // first and dropped silently for the second.
  k_model1,
  k_model2,
  // Takes a negative number for a mixer row, the name of a cached image, or an index into the
  // texture list.
  k_texture,
  k_dot,        // off: set x 16 + value number (the dot_set_t order of the lines)
  k_stamp_only, // master_morph
  k_store,      // master_morph_store
  k_interpol,   // new_interpol
};

struct key_row {
  const char* key;
  key_kind kind;
  // A byte offset into zq3d_params for the kinds that store a field. The dot kind packs set and
  // value number here instead, and the store and interpol kinds ignore it.
  int32_t off;
  // Read only by k_int, k_byte and k_dot. The zeros in the rows of other kinds are not limits.
  int32_t lo, hi;
  int32_t stamp;  // offset of the time stamp the line sets, -1 none
  // 0 marks keys that are accepted when loading but skipped when saving.
  uint8_t written;
};

// Turns a field into its offset, so that one constant table serves whichever block the context
// hands in.
#define F(field) static_cast<int32_t>(offsetof(zq3d_params, field))
constexpr int32_t R1 = 100000, R9 = 900000;

// The suffix is joined to each key as a string literal: with "2", "pos_x" becomes "pos_x2". Both
// layers thus get the same 26 keys in the same order.
#define TRANSFORM_ROWS(t, s)                                                                    \
  {"pos_x" s, k_int, F(t.pos_x), -R1, R1, -1, 1}, {"pos_xs" s, k_int, F(t.pos_xs), -R1, R1, -1, 1}, \
  {"pos_xa" s, k_int, F(t.pos_xa), -R1, R1, -1, 1}, {"pos_y" s, k_int, F(t.pos_y), -R1, R1, -1, 1}, \
  {"pos_ys" s, k_int, F(t.pos_ys), -R1, R1, -1, 1}, {"pos_ya" s, k_int, F(t.pos_ya), -R1, R1, -1, 1}, \
  {"pos_z" s, k_int, F(t.pos_z), -R1, R1, -1, 1}, {"pos_zs" s, k_int, F(t.pos_zs), -R1, R1, -1, 1}, \
  {"pos_za" s, k_int, F(t.pos_za), -R1, R1, -1, 1}, {"rot_x" s, k_int, F(t.rot_x), -R1, R1, -1, 1}, \
  {"rot_xs" s, k_int, F(t.rot_xs), -R1, R1, -1, 1}, {"rot_xa" s, k_int, F(t.rot_xa), -R1, R1, -1, 1}, \
  {"rot_xadd" s, k_int, F(t.rot_xadd), -R1, R1, -1, 1},                                          \
  {"rot_y" s, k_int, F(t.rot_y), -R1, R1, -1, 1}, {"rot_ys" s, k_int, F(t.rot_ys), -R1, R1, -1, 1}, \
  {"rot_ya" s, k_int, F(t.rot_ya), -R1, R1, -1, 1},                                              \
  {"rot_yadd" s, k_int, F(t.rot_yadd), -R1, R1, -1, 1},                                          \
  {"rot_z" s, k_int, F(t.rot_z), -R1, R1, -1, 1}, {"rot_zs" s, k_int, F(t.rot_zs), -R1, R1, -1, 1}, \
  {"rot_za" s, k_int, F(t.rot_za), -R1, R1, -1, 1},                                              \
  {"rot_zadd" s, k_int, F(t.rot_zadd), -R1, R1, -1, 1},                                          \
  {"hor_s" s, k_int, F(t.hor_s), -R1, R1, -1, 1}, {"hor_e" s, k_int, F(t.hor_e), -R1, R1, -1, 1}, \
  {"scale" s, k_int, F(t.scale), -R1, R1, -1, 1},                                                \
  {"scale_time" s, k_int, F(t.scale_time), -R1, R1, -1, 1},                                      \
  {"scale_amp" s, k_int, F(t.scale_amp), -R1, R1, -1, 1}

// The set goes in the high part and the value number in the low four bits. dot2_amp is 1 * 16 + 4
// = 20, and loading splits it again: 20 / 16 = 1, 20 % 16 = 4. Value numbers must stay below 16
// and follow the order in dot_value and dot_store.
#define DOT_ROWS(n, set)                                                                        \
  {"dot" n "_col", k_dot, set * 16 + 0, -10000, 10000, -1, 1},                                  \
  {"dot" n "_size", k_dot, set * 16 + 1, -10000, 10000, -1, 1},                                 \
  {"dot" n "_size_wrap", k_dot, set * 16 + 2, -10000, 10000, -1, 1},                            \
  {"dot" n "_sin", k_dot, set * 16 + 3, -10000, 10000, -1, 1},                                  \
  {"dot" n "_amp", k_dot, set * 16 + 4, -10000, 10000, -1, 1},                                  \
  {"dot" n "_mul", k_dot, set * 16 + 5, -10000, 10000, -1, 1},                                  \
  {"dot" n "_zsub", k_dot, set * 16 + 6, -10000, 10000, -1, 1},                                 \
  {"dot" n "_size_sin", k_dot, set * 16 + 7, -10000, 10000, -1, 1},                             \
  {"dot" n "_size_amp", k_dot, set * 16 + 8, -10000, 10000, -1, 1},                             \
  {"dot" n "_size_mul", k_dot, set * 16 + 9, -10000, 10000, -1, 1}

// Takes two key prefixes, as the first line is named differently from the rest: for d2 they give
// "fft2_distort" and then "distort2_level", "distort2_type" and so on.
#define DISTORT_ROWS(d, a, b)                                                                   \
  {a "_distort", k_byte, F(d.fft_distort), -R1, R1, -1, 1},                                     \
  {b "_level", k_int, F(d.level), -R1, R1, -1, 1}, {b "_type", k_int, F(d.type), -R1, R1, -1, 1}, \
  {b "_style", k_int, F(d.style), -R1, R1, -1, 1},                                              \
  {b "_component", k_byte, F(d.component), -R1, R1, -1, 1},                                     \
  {b "_dir", k_byte, F(d.dir), -R1, R1, -1, 1}

// Keys count from 1 and the array from 0, so "col5_r" fills col[4][0], the red of layer 2's fill
// colour.
#define COL_ROWS(n, i)                                                                          \
  {"col" n "_r", k_byte, F(col[i][0]), 0, R1, -1, 1}, {"col" n "_g", k_byte, F(col[i][1]), 0, R1, -1, 1}, \
  {"col" n "_b", k_byte, F(col[i][2]), 0, R1, -1, 1}

// The order of the rows is the order of the saved lines, so a new key belongs where its line
// should appear. Loading takes the first row whose key matches; a second row with the same key
// would never be reached.
const key_row keys[] = {
    {"keep_bg", k_byte, F(keep_bg), 0, 1, -1, 1},
    {"clear_bg", k_byte, F(clear_bg), 0, 1, -1, 1},
    {"levels", k_int, F(levels), 0, 255, -1, 1},
    {"overlay", k_byte, F(overlay), 0, 255, -1, 1},
    {"model", k_model1, F(l1.model), 0, 0, -1, 1},
    {"model_line", k_int, F(l1.line), -R1, R1, -1, 1},
    {"model_on", k_byte, F(l1.on), -R1, R1, -1, 1},
    {"model_flat", k_byte, F(l1.flat), -R1, R1, -1, 1},
    {"model_flat_level", k_int, F(l1.flat_level), 0, 255, -1, 1},
    {"model_tmap", k_byte, F(l1.tmap), -R1, R1, -1, 1},
    {"model_txt", k_texture, F(l1.txt), 0, 0, -1, 1},
    {"model_alfa", k_int, F(l1.alfa), -R1, R1, -1, 1},
    {"model_dots", k_byte, F(l1.dots), -R1, R1, -1, 1},
    {"model_dots_alfa", k_int, F(l1.dots_alfa), -R1, R1, -1, 1},
    TRANSFORM_ROWS(t1, ""),
    {"model2", k_model2, F(l2.model), 0, 0, -1, 1},
    {"model2_line", k_int, F(l2.line), -R9, R9, -1, 1},
    {"model2_on", k_byte, F(l2.on), -R9, R9, -1, 1},
    {"model2_flat", k_byte, F(l2.flat), -R1, R1, -1, 1},
    {"model2_flat_level", k_int, F(l2.flat_level), -R1, R1, -1, 1},
    {"model2_tmap", k_byte, F(l2.tmap), -R9, R9, -1, 1},
    {"model2_txt", k_texture, F(l2.txt), 0, 0, -1, 1},
    {"model2_alfa", k_int, F(l2.alfa), -R1, R1, -1, 1},
    {"model2_dots", k_byte, F(l2.dots), -R1, R1, -1, 1},
    {"model2_dots_alfa", k_int, F(l2.dots_alfa), -R1, R1, -1, 1},
    TRANSFORM_ROWS(t2, "2"),
    {"merge_on", k_byte, F(merge_on), -R1, R1, -1, 1},
    {"merge_line", k_int, F(merge_line), -R1, R1, -1, 1},
    {"merge_dir", k_byte, F(merge_dir), -R1, R1, -1, 1},
    {"merge_alfa", k_int, F(merge_alfa), -R1, R1, -1, 1},
    {"merge_skip", k_int, F(merge_skip), -R1, R1, -1, 1},
    {"merge_dots", k_byte, F(merge_dots), -R1, R1, -1, 1},
    {"merge_dots_alfa", k_int, F(merge_dots_alfa), -R1, R1, -1, 1},
    COL_ROWS("1", 0), COL_ROWS("2", 1), COL_ROWS("3", 2), COL_ROWS("4", 3), COL_ROWS("5", 4),
    DOT_ROWS("1", 0), DOT_ROWS("2", 1), DOT_ROWS("3", 2),
    DISTORT_ROWS(d1, "fft", "distort"),
    {"obj_morph", k_byte, F(d1.obj_morph), 0, 1, F(d1.obj_morph_stamp), 1},
    {"obj_morph_type", k_int, F(d1.obj_morph_type), 0, 255, -1, 1},
    {"obj_morph_level", k_int, F(d1.obj_morph_level), -R1, R1, -1, 1},
    {"obj_morph_speed", k_int, F(d1.obj_morph_speed), 1, R1, -1, 1},
    DISTORT_ROWS(d2, "fft2", "distort2"),
    {"obj2_morph", k_byte, F(d2.obj_morph), 0, 1, F(d2.obj_morph_stamp), 1},
    {"obj2_morph_type", k_int, F(d2.obj_morph_type), 0, 255, -1, 1},
    {"obj2_morph_level", k_int, F(d2.obj_morph_level), -R1, R1, -1, 1},
    {"obj2_morph_speed", k_int, F(d2.obj_morph_speed), 1, R1, -1, 1},
    {"render_effect", k_raw, F(render_effect), 0, 0, -1, 1},
    {"render2_effect", k_raw, F(render2_effect), 0, 0, -1, 1},
    {"render_effect_level", k_raw, F(render_effect_level), 0, 0, -1, 1},
    {"render2_effect_level", k_raw, F(render2_effect_level), 0, 0, -1, 1},
    // Never written.
    {"pos_x_add", k_int, F(pos_x_add), -R9, R9, F(pos_x_add_stamp), 0},
    {"pos_y_add", k_int, F(pos_y_add), -R9, R9, F(pos_y_add_stamp), 0},
    {"pos_z_add", k_int, F(pos_z_add), -R9, R9, F(pos_z_add_stamp), 0},
    {"master_rot_x", k_int, F(master_rot_x), -R1, R1, -1, 0},
    {"master_rot_y", k_int, F(master_rot_y), -R1, R1, -1, 0},
    {"master_rot_z", k_int, F(master_rot_z), -R1, R1, -1, 0},
    {"master_pos_x", k_int, F(master_pos_x), -R1, R1, -1, 0},
    {"master_pos_y", k_int, F(master_pos_y), -R1, R1, -1, 0},
    {"master_pos_z", k_int, F(master_pos_z), -R1, R1, -1, 0},
    {"master_scale", k_int, F(master_scale), -R1, R1, -1, 0},
    {"master_morph_time", k_int, F(master_morph_time), 0, R1, -1, 0},
    {"master_hor_s", k_int, F(master_hor_s), -R1, R1, -1, 0},
    {"master_on", k_byte, F(master_on), 0, 1, -1, 0},
    {"master_obj1_on", k_byte, F(master_obj1_on), 0, 1, -1, 0},
    {"master_obj2_on", k_byte, F(master_obj2_on), 0, 1, -1, 0},
    {"master_morph", k_stamp_only, F(master_morph_stamp), 0, 0, -1, 0},
    {"master_morph_store", k_store, 0, 0, 0, -1, 0},
    {"new_interpol", k_interpol, 0, 0, 0, -1, 0},
    {"show_effect_obj1", k_raw_byte, F(show_effect_obj1), 0, 0, F(show_effect_obj1_stamp), 0},
    {"show_effect_obj2", k_raw_byte, F(show_effect_obj2), 0, 0, F(show_effect_obj2_stamp), 0},
    {"show_effect_obj1_time", k_int, F(show_effect_obj1_time), 0, R1, -1, 0},
    {"show_effect_obj2_time", k_int, F(show_effect_obj2_time), 0, R1, -1, 0},
};
#undef F

// Does no checking: the offset has to be that of an int32_t field, which the row's kind vouches
// for.
int32_t& int_at(zq3d_params* p, int32_t off) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(p) + off);
}
uint8_t& byte_at(zq3d_params* p, int32_t off) { return reinterpret_cast<uint8_t*>(p)[off]; }

// The dot settings in the order of their lines.
int32_t dot_value(int32_t set, int32_t n) {
  // dot_set is a global table and not part of zq3d_params. A dot line therefore changes the same
  // settings whichever block is being loaded, and saving writes those shared values.
  const dot_set_t& d = dot_set[set];
  const int32_t v[10] = {d.col, d.size, d.size_wrap, d.sin, d.amp, d.mul, d.zsub, d.size_sin,
                         d.size_amp, d.size_mul};
  return v[n];
}
void dot_store(int32_t set, int32_t n, int32_t v) {
  dot_set_t& d = dot_set[set];
  // Slot 2 is null because size_wrap is stored separately, as a byte. The test for n == 2 must
  // stay ahead of the pointer access.
  int32_t* f[10] = {&d.col, &d.size, nullptr, &d.sin, &d.amp, &d.mul, &d.zsub, &d.size_sin,
                    &d.size_amp, &d.size_mul};
  if (n == 2) d.size_wrap = static_cast<uint8_t>(v);
  else *f[n] = v;
}

// The log lines take at most 127 characters: long values are cut.
void log_value(const char* fmt, const char* value) {
  // 95 characters is what the longest message leaves: "3dview: texture image " has 22 and " not
  // found" has 10, so 22 + 95 + 10 = 127.
  char v[96];
  std::snprintf(v, sizeof v, "%.95s", value);
  log_fmt(fmt, v);
}

// Tries the value as a name first and as an index second, so a model whose name is a number is
// found by name. If neither fits, the field keeps its old value.
void load_model(int32_t* field, const char* value, bool quiet_number) {
  for (int32_t i = 0; i < zq3d_model_count; ++i)
    if (std::strcmp(zq3d_model_names[i], value) == 0) {
      *field = i;
      return;
    }
  // Numbers must lie inside the list: with 5 models, 0 to 4 are taken and 5 is not.
  if (str_is_int(value)) {
    const int32_t n = str_atoi(value);
    if (n >= 0 && n < zq3d_model_count) {
      *field = n;
      return;
    }
    // An out-of-range number for model2 ends here without a message. For model it goes on to the
    // log line, as does a name that matches nothing in either case.
    if (quiet_number) return;
  }
  log_value("3dview: model %s not found", value);
}

void load_texture(int32_t* field, const char* value) {
  const int32_t n = str_atoi(value);
  // Negative values are stored before any image lookup and without a lower limit; texture_of gives
  // no texture for anything below -4.
  if (n < 0) {
    *field = n;
    return;
  }
  // The cache finds the image by name, and the pointer is then compared with the texture list to
  // get the index. An image that is cached but not in the list leaves the field as it was, with no
  // message.
  if (image* img = imgcache_find(value)) {
    for (int32_t i = 0; i < zq3d_texture_count; ++i)
      if (zq3d_textures[i] == img) {
        *field = i;
        return;
      }
    return;
  }
  // Negative numbers have already returned, so only the upper bound is tested. A number past the
  // end of the list is ignored silently.
  if (str_is_int(value)) {
    if (n < zq3d_texture_count) *field = n;
    return;
  }
  log_value("3dview: texture image %s not found", value);
}

// Pictures are saved by name and not by index, so a saved line still finds its picture when the
// list is in another order. Mixer rows have no name and are written as their negative number.
void write_texture(char* line, size_t size, const char* key, int32_t txt) {
  if (txt < 0) {
    std::snprintf(line, size, "%s,%d", key, txt);
    return;
  }
  // An index past the end and an empty list entry both give null here and are written as
  // "unknown".
  const image* img = txt < zq3d_texture_count ? zq3d_textures[txt] : nullptr;
  std::snprintf(line, size, "%s,%s", key, img ? imgcache_name_of(img) : "unknown");
}

// An index outside the list has no name to write, so the bare number is saved.
void write_model(char* line, size_t size, const char* key, int32_t m) {
  if (m >= 0 && m < zq3d_model_count) std::snprintf(line, size, "%s,%s", key, zq3d_model_names[m]);
  else std::snprintf(line, size, "%s,%d", key, m);
}
}  // namespace

void zq3d_reset_block(zq3d_params* p) {
  // Everything is zeroed first, so the lines below set only the defaults that are not 0. Layer 2's
  // switches, the merge and all swings stay off this way. The block must remain plain data for
  // this to be valid.
  std::memset(p, 0, sizeof *p);
  p->reset_stamp = eng_time_ms;
  for (zq3d_layer* l : {&p->l1, &p->l2}) {
    l->line = 1;
    l->flat_level = 255;
    l->alfa = 255;
    l->dots_alfa = 16;
  }
  // Only layer 1 starts switched on. With layer 2's switches and the merge at 0, zq3d_render
  // leaves its loop after the first layer.
  p->l1.on = 1;
  for (zq3d_transform* t : {&p->t1, &p->t2}) {
    // Scale is counted in 1/2048, so 2048 is a factor of 1.0.
    t->scale = 2048;
    t->hor_e = 1000;
    // A period of 1 stands still, since any time modulo 1 is 0; it is also the lowest value the
    // panel's period bars offer.
    t->pos_xs = t->pos_ys = t->pos_zs = 1;
    t->rot_xs = t->rot_ys = t->rot_zs = 1;
  }
  p->merge_line = 1;
  p->merge_alfa = 255;
  p->merge_dots_alfa = 16;
  p->clear_bg = 1;
  // At 255 the renderer skips the levels tint altogether.
  p->levels = 255;
  std::memset(p->col, 255, sizeof p->col);
  for (zq3d_distort* d : {&p->d1, &p->d2}) {
    d->level = 128;
    d->component = 7;
    d->obj_morph_level = 1000;
    d->obj_morph_speed = 2000;
  }
  // -1 means that no morph has been started. The 0 left by the memset would count as a morph begun
  // at engine time 0.
  p->master_morph_stamp = -1;
  // master_on at 0 would draw neither layer. The other two only decide whether the master offsets,
  // still 0 here, are added to a layer.
  p->master_on = p->master_obj1_on = p->master_obj2_on = 1;
  p->fft_bins = p->fft_gain = p->fft_floor = 64;
}

// Handles one "key,value" line. The key is looked up in the table, the value is stored as the
// row's kind says, and the row's time stamp, if it has one, is set last.
void zq3d_load_param(source_ctx* ctx) {
  if (!ctx || !ctx->line || !ctx->params) return;
  auto* p = static_cast<zq3d_params*>(ctx->params);
  char key[64], value[128];
  str_field0(ctx->line, key);
  // A key longer than the line form's 31 characters is no key.
  if (std::strlen(key) > 31) return;
  str_field1(ctx->line, value);
  const key_row* k = nullptr;
  for (const key_row& r : keys)
    if (std::strcmp(r.key, key) == 0) {
      k = &r;
      break;
    }
  // Unknown keys are passed over without a message.
  if (!k) return;
  switch (k->kind) {
    case k_int:
      // Out-of-range values are pulled to the nearest limit: "rot_x,200000" stores 100000.
      int_at(p, k->off) = str_atoi_clamped(value, k->lo, k->hi);
      break;
    case k_byte:
      // The clamp comes before the cut to 8 bits: "overlay,300" becomes 255 and "keep_bg,5"
      // becomes 1.
      byte_at(p, k->off) = static_cast<uint8_t>(str_atoi_clamped(value, k->lo, k->hi));
      break;
    case k_raw:
      int_at(p, k->off) = str_atoi(value);
      break;
    case k_raw_byte:
      byte_at(p, k->off) = static_cast<uint8_t>(str_atoi(value));
      break;
    case k_model1:
      load_model(&int_at(p, k->off), value, false);
      break;
    case k_model2:
      load_model(&int_at(p, k->off), value, true);
      break;
    case k_texture:
      load_texture(&int_at(p, k->off), value);
      break;
    case k_dot: {
      // The row's offset holds set and value number here: dot3_size_wrap is 34, which gives set 34
      // / 16 = 2 and value 34 % 16 = 2.
      const int32_t v = str_atoi_clamped(value, k->lo, k->hi);
      dot_store(k->off / 16, k->off % 16, k->off % 16 == 2 ? (v & 0xFF) : v);
      break;
    }
    case k_stamp_only:
      // The value of the line is ignored; its arrival starts the morph, which then runs for
      // master_morph_time milliseconds.
      int_at(p, k->off) = eng_time_ms;
      break;
    case k_store: {
      // Rows above 3 have no store of their own and share that of row 0.
      const int32_t row = ctx->row < 4 ? ctx->row : 0;
      // Copies both placements as the morph's starting point. place() blends from this copy to the
      // current t1 and t2, so the store line has to come before the lines that set the new
      // placement.
      zq3d_master_store[row][0] = p->t1;
      zq3d_master_store[row][1] = p->t2;
      break;
    }
    case k_interpol: {
      const int32_t m = p->l1.model;
      // Only layer 1's model counts, and a negative entry in zq3d_sequence_of means it has no
      // sequence, so nothing happens. The store is relaxed: it makes no other write visible to a
      // thread that reads the start time.
      if (m >= 0 && m < zq3d_model_count && zq3d_sequence_of[m] >= 0)
        zq3d_sequences[zq3d_sequence_of[m]].start_ms.store(-1, std::memory_order_relaxed);
      break;
    }
  }
  // The stamp is set even when the value has not changed, so repeating a pos_x_add or
  // show_effect_obj1 line restarts its timing from now.
  if (k->stamp >= 0) int_at(p, k->stamp) = eng_time_ms;
}

// One buffer is reused for every key, so write_line has to be done with the text before it
// returns.
void zq3d_save_params(source_ctx* ctx) {
  if (!ctx || !ctx->write_line || !ctx->params) return;
  auto* p = static_cast<zq3d_params*>(ctx->params);
  char line[192];
  for (const key_row& k : keys) {
    if (!k.written) continue;
    switch (k.kind) {
      case k_model1:
      case k_model2:
        write_model(line, sizeof line, k.key, int_at(p, k.off));
        break;
      case k_texture:
        write_texture(line, sizeof line, k.key, int_at(p, k.off));
        break;
      case k_dot:
        std::snprintf(line, sizeof line, "%s,%d", k.key, dot_value(k.off / 16, k.off % 16));
        break;
      case k_byte:
      case k_raw_byte:
        std::snprintf(line, sizeof line, "%s,%d", k.key, byte_at(p, k.off));
        break;
      // Reached by k_int and k_raw only. The stamp, store and interpol rows are not marked as
      // written; marking a store or interpol row would print whatever int lies at offset 0.
      default:
        std::snprintf(line, sizeof line, "%s,%d", k.key, int_at(p, k.off));
        break;
    }
    ctx->write_line(line);
  }
}

int32_t zq3d_key_count() { return static_cast<int32_t>(sizeof keys / sizeof keys[0]); }
// Indexes follow the table, and one outside it gives null.
const char* zq3d_key_name(int32_t i) {
  return i >= 0 && i < zq3d_key_count() ? keys[i].key : nullptr;
}
