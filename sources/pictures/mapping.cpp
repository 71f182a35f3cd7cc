// mapping: up to 32 textured triangles, each a picture placed in space by three corners and
// projected onto the frame, built one at a time on the panel.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/mem.h"
#include "core/str.h"
#include "gfx/imgcache.h"
#include "gfx/raster.h"
#include "gfx/texture_tri.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"
#include "sources/pictures/mapping.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/pictures.h"

namespace {
// Upper limit both on the cache entries collect looks at and on the pictures the pool may hold.
constexpr int32_t kTableMax = 256;
mapping_params live;
source_picture_list pool;

// Starts from a zeroed triangle, which names picture 0, then sets each corner from a row of x, y,
// z, u, v. At z 1 an x of 50 projects to 50 * 256 = 12800 pixels right of the centre.
void default_tri(mapping_tri* t) {
  *t = mapping_tri{};
  const float pos[3][5] = {{-50, 0, 1, 0, 0}, {50, 0, 1, 1, 0}, {0, 50, 1, 0.5f, 1}};
  for (int c = 0; c < 3; ++c) {
    t->corner[c].x = pos[c][0];
    t->corner[c].y = pos[c][1];
    t->corner[c].z = pos[c][2];
    t->corner[c].u = pos[c][3];
    t->corner[c].v = pos[c][4];
  }
}

void defaults() {
  for (int32_t i = 1; i <= mapping_max; ++i) default_tri(&live.tri[i]);
  live.count = 1;
  live.active = 1;
  // Slot 0 has to match the active triangle, because the next tick copies slot 0 over it.
  live.tri[0] = live.tri[1];
}

void collect() {
  const int32_t n = imgcache_count();
  for (int32_t i = 0; i < n && i < kTableMax && pool.count < kTableMax; ++i) {
    image* img = imgcache_get(i);
    // Entries of another kind or without pixels are skipped, so an index into the pool is not an
    // index into the cache. The pictures are borrowed, hence owned is 0.
    if (img && img->kind == 2 && img->pixels) {
      pool.owned[pool.count] = 0;
      pool.items[pool.count++] = img;
    }
  }
}

// Far corners are held to a million pixels, so the filler's arithmetic stays finite.
int32_t project(float v, float d, int32_t centre) {
  const float s = v * 256 / d + static_cast<float>(centre);
  // The negated tests also catch NaN, which fails any comparison and lands on -1000000, so the
  // cast below gets a value that fits. With v 50 and d 0.0001, s is about 1.28e8 and becomes
  // 1000000.
  if (!(s > -1e6f)) return -1000000;
  if (!(s < 1e6f)) return 1000000;
  return static_cast<int32_t>(s);
}

// The triangles overwrite one another whole: drawn last first over a cover of the columns
// drawn, each pixel is textured once, by the last triangle over it.
void render(mapping_params* p, int32_t row, uint32_t* frame) {
  gfx_clear(frame);
  // The block may be the caller's, so count is clamped before it is used to index tri. A count of
  // 0 or less leaves just the cleared frame.
  const int32_t count = p->count < 0 ? 0 : p->count > mapping_max ? mapping_max : p->count;
  // Each thread keeps its own cover from call to call, so it must be reset before the first
  // triangle is drawn.
  static thread_local r3d_cover cover;
  r3d_cover_reset(&cover, screen_height, count);
  // The loop stops at 1 because slot 0 is a copy of the active triangle, which is drawn from its
  // own slot.
  for (int32_t i = count; i >= 1; --i) {
    mapping_tri& t = p->tri[i];
    // Triangles naming no picture of the table (mixer inputs included) are left out.
    if (t.pic < 0 || t.pic >= pool.count || !pool.items[t.pic]) continue;
    for (vertex& v : t.corner) {
      // Only an exact 0 is replaced, to avoid dividing by it. A negative z divides as it is and
      // mirrors the corner through the centre; tz still gets the z that was set.
      const float d = v.z == 0.0f ? 0.0001f : v.z;
      v.sx = project(v.x, d, screen_width / 2);
      v.sy = project(v.y, d, screen_height / 2);
      v.tx = static_cast<float>(v.sx);
      v.ty = static_cast<float>(v.sy);
      v.tz = v.z;
      v.face_list = nullptr;
    }
    face f{};
    f.a = &t.corner[0];
    f.b = &t.corner[1];
    f.c = &t.corner[2];
    f.texture = pool.items[t.pic];
    r3d_draw_face_textured_under(frame, row, &f, &cover);
  }
}

// The panel edits slot 0, and this copy carries the edits to the triangle that is drawn. The range
// check keeps a bad active from writing outside tri.
void tick(mapping_params* p) {
  if (p->active >= 0 && p->active <= mapping_max) p->tri[p->active] = p->tri[0];
}

// Panel.
gui_window panel1{};
int32_t get_active() { return live.active; }
gui_w_numberfn active_w{"#02#~169~active", 1, 1, get_active, mapping_select, -1, "^HELP^"};
const char* count_text(uintptr_t, uint8_t*) {
  static char text[48];
  std::snprintf(text, sizeof text, "%03d#02#~169~count", live.count);
  return text;
}
gui_w_textfn count_w{{}, count_text, 0, nullptr, "^HELP^", 0};
const gui_button_item button_items[3] = {{0, 0, "#09#~133~add~134~", ""},
                                         {6, 0, "#09#~133~del~134~", ""},
                                         {12, 0, "#09#~133~cpy~134~", ""}};
gui_w_buttons buttons_w{3, mapping_button, button_items};
gui_w_label head_w{"#0e#VERTEX 1   VERTEX 2   VERTEX 3"};
gui_w_float editor(const char* label, float lo, float hi, float step, float* v) {
  return gui_w_float{label, lo, hi, step, v, -1e30f, "", 0, 0};
}
gui_w_float floats[15];
gui_w_number pic_w{"", -4, 0, &live.tri[0].pic, -1, "^HELP^", -1};
// The layout uses 21 of these rows: four at the top, fifteen floats, the picture number and the -1
// row that ends the list.
gui_layout_row layout[24];

void build_layout() {
  int32_t n = 0;
  layout[n++] = {GUI_W_NUMBERFN, 1, 1, &active_w};
  layout[n++] = {GUI_W_TEXTFN, 12, 1, &count_w};
  layout[n++] = {GUI_W_BUTTONS, 23, 1, &buttons_w};
  layout[n++] = {GUI_W_LABEL, 1, 3, &head_w};
  for (int32_t c = 0; c < 3; ++c) {
    vertex& v = live.tri[0].corner[c];
    // The corners start at columns 1, 12 and 23, in line with the three headings of head_w.
    const int32_t col = 1 + 11 * c;
    floats[c * 5 + 0] = editor("#02#~169~x", -1000, 1000, 0.01f, &v.x);
    floats[c * 5 + 1] = editor("#02#~169~y", -1000, 1000, 0.01f, &v.y);
    floats[c * 5 + 2] = editor("#02#~169~z", -1000, 1000, 0.01f, &v.z);
    floats[c * 5 + 3] = editor("#02#~169~u", 0, 1, 0.001f, &v.u);
    floats[c * 5 + 4] = editor("#02#~169~v", 0, 1, 0.001f, &v.v);
    for (int32_t k = 0; k < 5; ++k)
      layout[n++] = {GUI_W_FLOAT, k < 3 ? col : col + 2, 5 + k, &floats[c * 5 + k]};
  }
  layout[n++] = {GUI_W_NUMBER, 1, 11, &pic_w};
  layout[n] = {-1, 0, 0, nullptr};
}
}  // namespace

void mapping_button(int32_t index) {
  // The block holds 32 triangles: "add" stops there.
  if (index != 0 || live.count >= mapping_max) return;
  ++live.count;
  live.active = live.count;
  // The number widget's limit has to grow with the count, or the new triangle could not be chosen
  // there.
  active_w.maximum = live.count;
  live.tri[0] = live.tri[live.count];
}

// A number outside 1..count changes nothing. Otherwise the triangle is loaded into slot 0, so that
// the panel shows it and the next tick writes back the same data.
void mapping_select(int32_t active) {
  if (active < 1 || active > live.count) return;
  live.active = active;
  live.tri[0] = live.tri[active];
}

int32_t mapping_picture_count() { return pool.count; }

int mapping_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  // Render and tick work on the caller's block if there is one, while reset and the panel use the
  // live block.
  auto* p = ctx->params ? static_cast<mapping_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_RESET: defaults(); break;
    case SRC_MSG_TICK: tick(p); break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) {
        char key[128], value[128];
        str_field0(ctx->line, key);
        str_field1(ctx->line, value);
      }
      break;
    case SRC_MSG_BUILD_PANEL:
      build_layout();
      active_w.maximum = live.count;
      // An empty pool gives a maximum of -1, which leaves just the negative numbers that the
      // render skips.
      pic_w.maximum = pool.count - 1;
      src_panel_build(&panel1, "MAPPING", layout);
      ctx->panel1 = &panel1;
      break;
    case SRC_MSG_SHUTDOWN: pic_list_release(&pool); break;
    case SRC_MSG_POOL_READY: collect(); break;
    default: break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void mapping_pool_release() { pic_list_release(&pool); }
