// noise: one picture scrolled down its rows, every output row pushed sideways by an offset
// that builds up from row to row, blended over (or burnt into) the row's previous frame.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/input.h"
#include "core/log.h"
#include "core/rng.h"
#include "core/str.h"
#include "gfx/coltab.h"
#include "gfx/imgcache.h"
#include "gfx/pe_kernels.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "sources/pictures/noise_kernels.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/pictures.h"

namespace {
constexpr const char* kGroup = "noise";

// The parameter block, which tick, render, input, save and load share. attr_pos counts pixels from
// the picture's first one, seq is a ring of eight picture numbers, and seq_write and seq_pos are
// its write and play places.
struct noise_params {
  int32_t pic;
  uint8_t pic_rand, pic_seq;
  int32_t seq[8];
  uint8_t seq_write, seq_pos;
  double attr_pos;
  int32_t attr_add, attr_addw, attr_hadd, attr_hadd_freq, attr_hadd_amp, attr_hadd_rand,
      attr_hadd_rand_line, attr_hadd_line, attr_blur, attr_blur_rand;
  uint8_t attr_blur_type, attr_static, attr_solid;
};
noise_params live;
source_picture_list pool;

// A blur of 63 gives the old picture level 63 and the new one 127 - 63 = 64, close to an even mix.
// attr_add times attr_addw is the scroll speed.
void defaults(noise_params* p) {
  *p = noise_params{};
  p->attr_add = screen_height - 10;
  p->attr_addw = screen_width;
  p->attr_hadd_freq = 1;
  p->attr_blur = 63;
  p->attr_solid = 1;
}

// rand() mod n + floor(-n / 2); nothing drawn for 0.
int64_t jitter(int32_t n) {
  if (n == 0) return 0;
  // Widened to 64 bits so that the lowest int32_t can be negated too. For n 64 the result runs
  // from -32 to 31, for n 5 from -3 to 1.
  const int64_t m = std::llabs(int64_t{n});
  return eng_rand() % m + ((-int64_t{n}) >> 1);
}

// A number that names no picture of the pool, such as a negative one, counts as a picture of the
// screen's height.
int32_t picture_height(int32_t pic) {
  return pic >= 0 && pic < pool.count ? pool.items[pic]->height : screen_height;
}

// The scroll range of the row's picture: (h - 8) x the screen width pixels.
double scroll_range(const noise_params* p) { return double(int64_t{picture_height(p->pic)} - 8) * screen_width; }

// pos taken into [0, range), as the tick's subtractions and additions of the range take it.
double wrap_pos(double pos, double range) {
  if (!std::isfinite(pos)) return 0.0;
  pos = std::fmod(pos, range);
  if (pos < 0) pos += range;
  // A tiny negative remainder plus the range can round up to the range itself.
  return pos < range ? pos : 0.0;
}

// Moves the scroll by attr_add * attr_addw / 19 pixels per unit of step: 10 rows of 800 pixels
// give about 421. An empty pool freezes both the scroll and the sequence.
void tick(noise_params* p, int32_t step) {
  if (pool.count == 0) return;
  const double range = scroll_range(p);
  const int64_t speed = int64_t{p->attr_add} * p->attr_addw;
  double pos = p->attr_pos + step * (static_cast<double>(speed) / 19.0);
  // A range of 0 or less cannot be wrapped into, so the position then runs on unwrapped, and the
  // render brings it inside the picture.
  if (range > 0) pos = wrap_pos(pos, range);
  p->attr_pos = std::isfinite(pos) ? pos : 0.0;
  if (p->pic_seq) p->seq_pos = static_cast<uint8_t>((p->seq_pos + 1) & 7);
}

// Tells whether a whole table row equals the formula, since a single differing entry would make
// the arithmetic blend give other bytes than the table. level must name a row of the table; the
// render clamps it to 0..255 first.
bool rows_follow_rule(int32_t level) {
  const uint8_t* row = coltab + level * 256;
  for (int v = 0; v < 256; ++v)
    if (row[v] != coltab_formula(level, v)) return false;
  return true;
}

void render(noise_params* p, int32_t row, uint32_t* frame) {
  // Stays -1 with an empty pool and is still offered to pic_fetch. If that yields no picture, the
  // frame is left as it was.
  int32_t k = -1;
  if (pool.count > 0) {
    // The sequence takes precedence over the random choice. The mask keeps the index within the
    // eight slots whatever the block holds.
    if (p->pic_seq) {
      k = p->seq[p->seq_pos & 7];
    } else {
      k = p->pic;
      // About three frames in four show a random picture, and the rest show the chosen one.
      if (p->pic_rand && eng_rand() % 4 != 3) k = eng_rand() % pool.count;
    }
  }
  image pic{};
  if (!pic_fetch(&pool, row, k, &pic)) return;
  const int32_t W = screen_width, H = screen_height;
  // The work frame carries the trail; without one (a row past the stages) the frame does.
  uint32_t* work = row >= 0 && row < 4 && pe_work_frame(row) ? pe_work_frame(row) : frame;

  int32_t old_level, new_level;
  int64_t b = p->attr_blur;
  // In the mixing mode the two levels add up to 127, so under the table's v * k / 127 rule the sum
  // cannot pass 255. At levels 63 and 64, white over white gives 126 + 128 = 254.
  if (p->attr_blur_type == 0) {
    if (p->attr_blur_rand > 0) b += eng_rand() % p->attr_blur_rand;
    b = b < 0 ? 0 : b > 127 ? 127 : b;
    old_level = static_cast<int32_t>(b);
    new_level = 127 - old_level;
  } else {
    // Here both pictures get the same level, up to 255, so their sum can pass 255 and wrap: 200 +
    // 100 is stored as 44.
    if (p->attr_blur_rand > 0) b += eng_rand() % (2 * int64_t{p->attr_blur_rand});
    b = b < 0 ? 0 : b > 255 ? 255 : b;
    old_level = new_level = static_cast<int32_t>(b);
  }
  const uint8_t* old_row = coltab + old_level * 256;
  const uint8_t* new_row = coltab + new_level * 256;
  // Drawn once per frame, so it slants all rows alike; the jitter inside the row loop is drawn
  // afresh for each row.
  const int64_t s = int64_t{p->attr_hadd} + jitter(p->attr_hadd_rand);

  // Positions count pixels from the picture's first one; the picture holds at least
  // h x W pixels (it is W or more wide), so a row read from `last` stays inside it.
  const int64_t h = pic.height;
  const int64_t last = (h - 1) * W;
  const int64_t span = last;
  int64_t pos = p->attr_static ? 0 : static_cast<int64_t>(p->attr_pos);
  int64_t acc = 0, grow = 0;
  // At least 1, because f is a divisor both in the remainder and in the sine's phase.
  const int32_t f = p->attr_hadd_freq < 1 ? 1 : p->attr_hadd_freq;
  // A sine over the clock that repeats every f milliseconds: with f 1000 and the clock at 250 it
  // stands at its full amplitude. The value is the same for all rows of a frame.
  const double wobble =
      p->attr_hadd_amp *
      std::sin(6.283185306 * static_cast<float>(eng_time_ms % f) / static_cast<double>(f));
  const int64_t bpp = pic.kind == 1 ? 1 : 4;
  // The colour table as built follows its rule; one loaded from a changed file is read.
  const bool by_rule = pic.kind == 2 && rows_follow_rule(old_level) && rows_follow_rule(new_level);
  for (int32_t y = 0; y < H; ++y) {
    // Checked before each row is read, since the steps below can leave the picture at either end.
    // With last 8000, a position of 8300 goes on at 300 when solid is set, keeping its sideways
    // offset, and restarts at 0 otherwise.
    if (pos < 0) pos = 0;
    else if (pos > last) pos = p->attr_solid && span > 0 ? (pos - last) % span : 0;
    const int64_t d = static_cast<int64_t>(wobble + static_cast<double>(s)) +
                      jitter(p->attr_hadd_rand_line);
    if (by_rule)
      noise_blend_row_levels(work + int64_t{y} * W, pic.pixels + pos * bpp, W, old_level, new_level);
    else
      noise_blend_row(work + int64_t{y} * W, pic.pixels + pos * bpp, pic.kind, W, old_row, new_row);
    // Offsets are in 1/256 pixel, and acc carries the fraction on. With d 100 and no growth, acc
    // goes 100, 200, 300; the third row moves one pixel and 44 remains.
    acc += d;
    // grow is never cut back, so the slant steepens down the frame. With attr_hadd_line 16 it
    // reaches 256 at the sixteenth row, and the steps are a pixel longer from there.
    grow += p->attr_hadd_line;
    pos += pic.width + ((acc + grow) >> 8);
    acc &= 255;
  }
  // The work frame keeps the blended result for the next frame to build on, and the caller's frame
  // receives a copy.
  if (work != frame) row_bands_copy_pixels(frame, work, W, H);
}

void input(noise_params* p, const input_record* in) {
  if (in->kind != 2 || in->ctrl) return;
  if (in->key >= '0' && in->key <= '9') {
    // Key 1 names picture 0, key 9 names picture 8 and key 0 names picture 9. A key past the
    // pool's end is ignored.
    const int32_t index = in->key == '0' ? 9 : in->key - '1';
    if (index < pool.count) {
      p->pic = index;
      // The digit also goes into the ring, whether or not the sequence is playing, and the ninth
      // one overwrites the first.
      p->seq[p->seq_write & 7] = index;
      p->seq_write = static_cast<uint8_t>((p->seq_write + 1) & 7);
    }
  }
  switch (in->key) {
    case 'A': p->attr_add += 2; break;
    // Stepping down works from 3 upwards, so this key cannot bring the value below 1.
    case 'S': if (p->attr_add > 2) p->attr_add -= 2; break;
    case 'D': p->attr_add = 2; break;
    case 'F': p->attr_add = screen_height > 0 ? eng_rand() % screen_height : 0; break;
    case 'B': p->attr_addw -= 1; break;
    case 'N': p->attr_addw += 1; break;
    case 'M': p->attr_addw = screen_width; break;
    case 'X': p->attr_hadd += 1; break;
    case 'Z': p->attr_hadd -= 1; break;
    case 'C': p->attr_hadd = 0; break;
    // Flips one bit, which switches between 0 and 64. A value set by the slider has just that bit
    // changed: 100 becomes 36.
    case 'V': p->attr_hadd_rand ^= 64; break;
    case 'J': p->attr_blur = 63; break;
    case 'K': if (p->attr_blur > 0) p->attr_blur -= 1; break;
    case 'L': if (p->attr_blur < 127) p->attr_blur += 1; break;
    case 'H': p->attr_blur_rand ^= 64; break;
    case 'G': p->attr_blur_type ^= 1; break;
    case 'O': p->pic_seq ^= 1; break;
    case 'P': p->pic_rand ^= 1; break;
    case 'Q': p->pic = pic_list_step_down(p->pic, pool.count); break;
    case 'W': p->pic = pic_list_step_up(p->pic, pool.count); break;
    default: break;
  }
}

struct int_line {
  const char* key;
  size_t offset;
};
// The field's name doubles as its key in saved text, so renaming a field changes which saved lines
// are recognised.
#define NOISE_INT(k) {#k, offsetof(noise_params, k)}
const int_line kInts[] = {NOISE_INT(attr_add),       NOISE_INT(attr_addw),
                          NOISE_INT(attr_hadd),      NOISE_INT(attr_hadd_freq),
                          NOISE_INT(attr_hadd_amp),  NOISE_INT(attr_hadd_rand),
                          NOISE_INT(attr_hadd_rand_line), NOISE_INT(attr_hadd_line),
                          NOISE_INT(attr_blur),      NOISE_INT(attr_blur_rand)};
// Kept apart from kInts because these fields are one byte wide: storing an int32_t there would
// overwrite the fields after them.
const int_line kBytes[] = {NOISE_INT(attr_blur_type), NOISE_INT(attr_static),
                           NOISE_INT(attr_solid)};
#undef NOISE_INT

// off must come from a kInts entry, so that it points at an int32_t field.
int32_t* int_at(noise_params* p, size_t off) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(p) + off);
}
uint8_t* byte_at(noise_params* p, size_t off) { return reinterpret_cast<uint8_t*>(p) + off; }

void save(noise_params* p, src_line_writer write) {
  if (!write) return;
  char line[400];  // room for any double in %f
  // The picture goes out before attr_pos because load wraps the position into the range of the
  // picture chosen by then.
  pic_index_save(&pool, p->pic, "pic", write);
  std::snprintf(line, sizeof line, "pic_rand,%d", p->pic_rand);
  write(line);
  std::snprintf(line, sizeof line, "pic_seq,%d", p->pic_seq);
  write(line);
  for (int i = 0; i < 8; ++i) {
    std::snprintf(line, sizeof line, "seq,%d,%d", i, p->seq[i]);
    write(line);
  }
  std::snprintf(line, sizeof line, "attr_pos,%f", p->attr_pos);
  write(line);
  for (const int_line& l : kInts) {
    std::snprintf(line, sizeof line, "%s,%d", l.key, *int_at(p, l.offset));
    write(line);
  }
  for (const int_line& l : kBytes) {
    std::snprintf(line, sizeof line, "%s,%d", l.key, *byte_at(p, l.offset));
    write(line);
  }
}

// The remainder by 2^32 keeps the cast in range without changing the low byte. 257 gives 1, -1
// gives 255, and infinity or NaN gives 0.
uint8_t to_byte(const char* value) {
  const double v = std::atof(value);
  return std::isfinite(v) ? static_cast<uint8_t>(static_cast<int64_t>(std::fmod(v, 4294967296.0))) : 0;
}

// Applies one saved line by its key. A key that matches nothing leaves the block unchanged.
void load(noise_params* p, const char* text) {
  char key[128], value[512];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "pic")) {
    pic_index_load(&pool, value, -4, &p->pic, "Noise: image %s not found");
  } else if (!std::strcmp(key, "pic_rand")) {
    p->pic_rand = to_byte(value);
  } else if (!std::strcmp(key, "pic_seq")) {
    p->pic_seq = static_cast<uint8_t>(str_atoi(value));
  } else if (!std::strcmp(key, "seq")) {
    char slot_value[128];
    str_field(text, slot_value, 2, ',', 1);
    // The slot number is clamped, so a stray one lands in slot 0 or 7 and not outside seq.
    p->seq[str_atoi_clamped(value, 0, 7)] = str_atoi(slot_value);
  } else if (!std::strcmp(key, "attr_pos")) {
    // Into the scroll range where it is read: the render reads it as an integer, which a
    // position such as 1e300 does not fit. A picture too short to scroll has no range.
    const double range = scroll_range(p);
    p->attr_pos = range > 0 ? wrap_pos(std::atof(value), range) : 0.0;
  } else {
    for (const int_line& l : kInts)
      if (!std::strcmp(key, l.key)) *int_at(p, l.offset) = str_atoi(value);
    for (const int_line& l : kBytes)
      if (!std::strcmp(key, l.key)) *byte_at(p, l.offset) = static_cast<uint8_t>(str_atoi(value));
  }
}

// Panels.
gui_window panel1{}, panel2{};
// The widgets point into the live block, so the panel edits that one even when a message carries
// other parameters. The limits built on 720 are replaced in build_panels.
gui_w_slider add_w = pic_bar("add ", 1, 4 * 720, &live.attr_add);
gui_w_slider addw_w = pic_bar("addw", -4 * 720, 4 * 720, &live.attr_addw);
gui_w_slider hadd_w = pic_bar("hadd", -1024, 1024, &live.attr_hadd);
gui_w_slider hfrq_w = pic_bar("hfrq", 1, 10000, &live.attr_hadd_freq);
gui_w_slider hamp_w = pic_bar("hamp", 0, 1024, &live.attr_hadd_amp);
gui_w_slider hrnd_w = pic_bar("hrnd", 0, 16384, &live.attr_hadd_rand);
gui_w_slider lrnd_w = pic_bar("lrnd", 0, 16384, &live.attr_hadd_rand_line);
gui_w_slider ladd_w = pic_bar("ladd", 0, 255, &live.attr_hadd_line);
gui_w_slider blur_w = pic_bar("blur", 0, 127, &live.attr_blur);
gui_w_slider brnd_w = pic_bar("brnd", 0, 127, &live.attr_blur_rand);
gui_w_toggle static_w = PIC_TOGGLE(&live.attr_static, "static");
gui_w_toggle solid_w = PIC_TOGGLE(&live.attr_solid, "solid");
gui_w_toggle burn_w = PIC_TOGGLE(&live.attr_blur_type, "burn");
gui_w_number pic_w{"-PIC", -4, 0, &live.pic, -1, "^HELP^", -1};
void zero_button(int32_t i) {
  // A zero attr_addw makes the speed product 0 and so stops the scroll, whatever attr_add is.
  if (i == 0) live.attr_addw = 0;
  if (i == 1) live.attr_hadd = 0;
}
const gui_button_item zero_items[2] = {{0, 0, ">r<", ""}, {5, 0, ">r<", ""}};
gui_w_buttons zero_w{2, zero_button, zero_items};
const gui_layout_row layout[] = {
    {GUI_W_SLIDER, 1, 0, &add_w},     {GUI_W_SLIDER, 6, 0, &addw_w},
    {GUI_W_SLIDER, 11, 0, &hadd_w},   {GUI_W_SLIDER, 16, 0, &hfrq_w},
    {GUI_W_SLIDER, 21, 0, &hamp_w},   {GUI_W_SLIDER, 26, 0, &hrnd_w},
    {GUI_W_SLIDER, 31, 0, &lrnd_w},   {GUI_W_SLIDER, 36, 0, &ladd_w},
    {GUI_W_SLIDER, 31, 10, &blur_w},  {GUI_W_SLIDER, 36, 10, &brnd_w},
    {GUI_W_TOGGLE, 1, 10, &static_w}, {GUI_W_TOGGLE, 2, 11, &solid_w},
    {GUI_W_TOGGLE, 20, 17, &burn_w},  {GUI_W_NUMBER, 20, 10, &pic_w},
    {GUI_W_BUTTONS, 6, 9, &zero_w},   {-1, 0, 0, nullptr}};

// Limits that depend on the screen size or the pool are set at this point, when the panel is
// built, because the static initialisers ran before the pool was filled.
void build_panels(source_ctx* ctx) {
  add_w.maximum = 4 * screen_height;
  addw_w.minimum = -4 * screen_height;
  addw_w.maximum = 4 * screen_height;
  pic_w.maximum = pool.count - 1;
  src_panel_answer(ctx, &panel1, &panel2, "NOISE", layout);
}

// The render reads 8-bit pictures as such: list pictures keep the kind they were loaded in.
const pic_list_file kList = {"noise", "noise_list", "noise error access %s", "noise error load %s", 1, 1, 0};
}  // namespace

int noise_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<noise_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_INIT: pic_list_load(&pool, kList, kGroup); break;
    // Resets the live block even when ctx carries its own parameters.
    case SRC_MSG_RESET: defaults(&live); break;
    case SRC_MSG_TICK: tick(p, ctx->time_step); break;
    case SRC_MSG_INPUT:
      if (ctx->input) input(p, ctx->input);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL: build_panels(ctx); break;
    case SRC_MSG_POOL_ADD:
      // Too few rows leave the scroll no range: such a picture never joins.
      if (ctx->pool_kind == 0 && ctx->pool_item && ctx->pool_item->height <= 8)
        log_fmt("can't load %s to noise source", imgcache_name_of(ctx->pool_item));
      pic_list_pool_add(&pool, ctx, pic_filter_screen_wide);
      break;
    // Messages without a case of their own go on to the shared picture list code, with the same
    // width filter as an added picture.
    default: pic_list_message(&pool, msg, kGroup, pic_filter_screen_wide); break;
  }
  // Reported after every message with a context, and it is the live block even if the message
  // worked on another.
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

// Tests reach the pool through the procedure's messages; this empties it between them.
void noise_pool_release() { pic_list_release(&pool); }
