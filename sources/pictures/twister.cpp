// twister: a 1024 x 1024 picture wrapped around a centre that runs on a circle, in polar
// form, its columns optionally shifted by the loudness of the spectrum.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/file.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/pictures.h"
#include "sources/pictures/twister.h"
#include "sources/pictures/twister_kernels.h"

namespace {
constexpr const char* kGroup = "twister";
constexpr int32_t kListMax = 64;    // pictures the list file brings
constexpr int32_t kTableMax = 128;  // with those the cache adds

twister_params live{0, 255, 0, {}};
source_picture_list pool;
twister_tables tables{};
// Size of the one block behind all three maps; mem_free needs it again.
int64_t ab_bytes = 0;
float phase_f = 0;
int32_t phase_p = 0;

// The walk indexes up to texture[1023 * 1024 + 1023] unchecked, so the size must match exactly.
bool fits(const image* img) {
  return img && img->kind == 2 && img->pixels && img->width == 1024 && img->height == 1024;
}

// Does no bounds check: load_list and collect limit how many they add.
void add(image* img, uint8_t owned) {
  pool.owned[pool.count] = owned;
  pool.items[pool.count++] = img;
}

void load_list() {
  uint8_t* text = nullptr;
  const int32_t size = file_load_max("twister/list.txt", &text, 0, file_max_text);
  if (size < 0 || !text) return;
  int32_t pos = 0, taken = 0;
  char line[511];
  // `taken` counts accepted pictures only, so blank or refused lines use up no place.
  while (taken < kListMax &&
         file_read_line_mem(reinterpret_cast<const char*>(text), size, &pos, line, sizeof line, 1)) {
    if (line[0] == 0) continue;
    char path[600];
    std::snprintf(path, sizeof path, "twister/%s", line);
    image loaded{};
    // The render reads 1024 x 1024 pixels of four bytes: an 8-bit picture is widened, other
    // sizes are refused.
    if (img_load32(path, &loaded) != 0 || !fits(&loaded)) {
      img_free(&loaded);
      log_fmt("error loading twister picture %s", path);
      continue;
    }
    image* copy = nullptr;
    // Pool and cache keep this pointer, so the record must outlive the loop. The pixels go over to
    // the copy, which is why `loaded` is freed only on the failure paths.
    if (!mem_alloc(&copy, sizeof(image), 1)) {
      img_free(&loaded);
      break;
    }
    *copy = loaded;
    add(copy, 1);
    ++taken;
    imgcache_add(copy, path, kGroup);
  }
  file_free(text, size);
}

// Only `angle` owns memory; the other two point into its block. A null `angle` makes render clear
// the frame, and a second call does nothing.
void release_tables() {
  if (tables.angle) mem_free(tables.angle, ab_bytes);
  tables.angle = tables.radius = tables.around = nullptr;
  ab_bytes = 0;
}

void build_tables() {
  release_tables();
  for (int32_t i = 0; i < twister_ring; ++i) {
    // Four neighbouring radii share a column, as i / 4 is an integer division. i = 4 gives 1023 -
    // 31 = 992, and the last entries give 1023 - 723 = 300.
    tables.depth[i] = 1023 - static_cast<int32_t>(std::sqrt((i / 4) * 1023.0));
    // One sine turn over the ring bends the straight i / 2: i = 512 gives 256 + 128 = 384. Results
    // stay in 0..1023, so with a phase of up to 1023 the sum ends below the ring's 2048.
    tables.step[i] = i / 2 + static_cast<int32_t>(128 * static_cast<float>(std::sin(i * 0.0030679615751953125)));
  }
  // The circle is run through twice in 2048 entries, so a step plus the phase needs no wrap.
  // Offsets stay within 128, which twister_walk relies on when it decides whether a frame fits
  // inside the maps.
  for (int32_t i = 0; i < twister_ring; ++i) {
    const float s = static_cast<float>(std::sin(i * 0.006135923150390625));
    const float c = static_cast<float>(std::sin(i * 0.006135923150390625 + 1.5707963265));
    tables.cx[i] = static_cast<int32_t>(128 * s);
    tables.cy[i] = static_cast<int32_t>(128 * c);
  }
  constexpr int32_t S = twister_map_side;
  image d{};
  // Bytes the map lacks (no file, another kind, a smaller picture) read as 0.
  const bool have_d = img_load("twister/d.tga", &d, -1, -1) == 0 && d.kind == 1 && d.pixels;
  ab_bytes = int64_t{S} * S * 2 * 3;
  if (!mem_alloc(&tables.angle, ab_bytes, 1)) {
    tables.angle = nullptr;
    ab_bytes = 0;
    img_free(&d);
    return;
  }
  // Offsets count 16-bit elements, not bytes.
  tables.radius = tables.angle + int64_t{S} * S;
  tables.around = tables.radius + int64_t{S} * S;
  for (int32_t y = 0; y < S; ++y)
    for (int32_t x = 0; x < S; ++x) {
      // The mask keeps the texture row in 0..1023.
      const int32_t a = eng_angle1024(S / 2, S / 2, x, y) & 1023;
      const int32_t dv = have_d && x < d.width && y < d.height ? d.pixels[int64_t{y} * d.width + x] : 0;
      // Half the distance from the map's corner, since the walk looks up |dx| and |dy|: (300, 400)
      // gives 250 plus the map's byte. The farthest corner gives 1085, so even with 255 added the
      // depth index stays below 2048.
      const int32_t b = static_cast<int32_t>(std::sqrt(static_cast<float>(x * x + y * y))) / 2 + dv;
      tables.angle[int64_t{y} * S + x] = static_cast<uint16_t>(a);
      tables.radius[int64_t{y} * S + x] = static_cast<uint16_t>(b);
    }
  img_free(&d);
  // Must come after the loop, as it copies from the finished radius map.
  twister_mirror_radius(&tables);
}

void init() {
  pic_list_release(&pool);
  load_list();
  build_tables();
}

// Adds fitting pictures from the cache's other groups as not owned (0). The limit of 64 counts
// entries looked at, not those accepted.
void collect() {
  const int32_t n = imgcache_count_except(kGroup);
  for (int32_t i = 0; i < n && i < 64 && pool.count < kTableMax; ++i) {
    image* img = imgcache_get_except(i, kGroup);
    if (fits(img)) add(img, 0);
  }
}

// The step is cut to a byte, so the phase grows by at most 51 and one subtraction brings it back:
// 1020 with a step of 20 becomes 1024, then 1.
void tick(int32_t step) {
  const int32_t dt = step & 0xff;
  phase_f = static_cast<float>(phase_f + dt * 0.2);
  if (phase_f > 1023) phase_f -= 1023;
  phase_p = static_cast<int32_t>(phase_f);
  phase_p = phase_p < 0 ? 0 : phase_p > 1023 ? 1023 : phase_p;
}

int32_t column_shift(const twister_params* p) {
  if (!p->fft) return 0;
  const float* spectrum = eng_spectrum();
  float sum = 0;
  for (int32_t i = 0; spectrum && i < 1024; ++i) sum += spectrum[i];
  const float l = static_cast<float>(p->gain) * sum;
  // Written as a negated comparison so that NaN is refused too, along with values too large to
  // convert sensibly.
  if (!(std::fabs(l) < 2e9f)) return 0;
  // The level wraps instead of saturating: gain 255 and sum 2.5 give 637, and 637 & 255 = 125.
  return static_cast<int32_t>(static_cast<int64_t>(l) & 255);
}

void render(const twister_params* p, uint32_t* frame) {
  // The index may come from a parameter block that doesn't match the current pool, so it is
  // checked on each frame.
  const image* pic = p->pic >= 0 && p->pic < pool.count ? pool.items[p->pic] : nullptr;
  if (!fits(pic) || !tables.angle) {
    gfx_clear(frame);
    return;
  }
  const int32_t W = screen_width, H = screen_height;
  if (W <= 0 || H <= 0) return;
  twister_walk(frame, W, H, reinterpret_cast<const uint32_t*>(pic->pixels), tables, phase_p,
               column_shift(p));
}

void input(twister_params* p, const input_record* in) {
  if (in->kind != 2 || in->ctrl) return;
  // Q steps back and wraps from 0 to the last picture; with an empty pool the index stays. W needs
  // its count test because of the modulo.
  if (in->key == 'Q') p->pic = p->pic - 1 < 0 ? (pool.count > 0 ? pool.count - 1 : p->pic) : p->pic - 1;
  if (in->key == 'W' && pool.count > 0) p->pic = (p->pic + 1) % pool.count;
  if (in->key == 'F') p->fft = p->fft ? 0 : 1;
}

// A picture is looked up by name first and read as a number only if the cache doesn't know the
// name. A cached picture absent from the pool leaves the choice as it was, as does a number
// outside the pool, so the pool has to be filled before these lines arrive.
void load(twister_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "fft")) p->fft = 1;
  if (std::strcmp(key, "pic") != 0) return;
  if (const image* named = imgcache_find(value)) {
    for (int32_t i = 0; i < pool.count; ++i)
      if (pool.items[i] == named) {
        p->pic = i;
        return;
      }
    return;
  }
  char* end = nullptr;
  const long v = std::strtol(value, &end, 10);
  if (end != value && v >= 0 && v < pool.count) p->pic = static_cast<int32_t>(v);
}

gui_window panel1{};
// Bound to live.gain, so it doesn't reach a separate block passed in ctx->params.
gui_w_slider gain_s = pic_bar("hi", 0, 255, &live.gain, 2, 8);
const gui_layout_row layout[] = {{GUI_W_SLIDER, 38, 0, &gain_s}, {-1, 0, 0, nullptr}};
}  // namespace

// A reference to the live tables: the map pointers are null before init and after shutdown.
const twister_tables& twister_current_tables() { return tables; }
float twister_phase() { return phase_f; }
void twister_set_phase(float f) {
  phase_f = f;
  phase_p = static_cast<int32_t>(f);
}
int32_t twister_picture_count() { return pool.count; }

// Messages work on the caller's block if there is one, else on `live`; reset writes to `live`
// alone and keeps its picture. Phase, pool and tables are shared by all blocks.
int twister_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<twister_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_INIT: init(); break;
    case SRC_MSG_RESET:
      live.gain = 255;
      live.fft = 0;
      break;
    case SRC_MSG_TICK: tick(ctx->time_step); break;
    case SRC_MSG_INPUT:
      if (ctx->input) input(p, ctx->input);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, *ctx->frame);
      break;
    case SRC_MSG_SAVE: pic_index_save(&pool, p->pic < 0 ? 0 : p->pic, "pic", ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      src_panel_build(&panel1, "BLACK", layout);
      ctx->panel1 = &panel1;
      break;
    case SRC_MSG_SHUTDOWN:
      pic_list_release(&pool);
      release_tables();
      break;
    case SRC_MSG_POOL_READY: collect(); break;
    default: break;
  }
  // Set after every message, so the caller learns the block's place and size whichever comes
  // first.
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void twister_pool_release() { pic_list_release(&pool); }
