// shifter: draws nothing of its own; the row's frame (its picture of two frames before) is
// cleared, faded, scrolled, pulled through the twirl and shift maps and burnt upward each frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/midi_controls.h"
#include "core/str.h"
#include "gfx/coltab.h"
#include "gfx/pe_kernels.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "gui/gui_window.h"
#include "mixer/mixer_state.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pictures.h"
#include "sources/pictures/shifter.h"
#include "sources/pictures/shifter_kernels.h"

namespace {
// Feeds a row's frame back through a chain of steps, so small settings add up from frame to frame.
// shifter_proc routes the messages: init builds the maps, a tick adds the step to the position,
// input changes the settings and render runs the chain. The scroll and the two map steps read the
// frame and write the row's work frame, then swap the two pointers; the fade and the fire work in
// place. Maps, drag state and panel are shared by all parameter blocks, while the settings belong
// to the block in use.
shifter_params live;
// The maps of the screen size at init; a table of another size is not used.
int32_t* twirl_table = nullptr;
// Kept because mem_free needs the size the table was allocated with.
int64_t twirl_bytes = 0;
image shift_map{};
int32_t map_w = 0, map_h = 0;
bool dragging = false;

// Also sets the map size to 0, so render's size test fails until init has run again. Calling it
// twice does no harm.
void release_maps() {
  if (twirl_table) mem_free(twirl_table, twirl_bytes);
  twirl_table = nullptr;
  twirl_bytes = 0;
  img_free(&shift_map);
  map_w = map_h = 0;
}

// An 8-bit map at the screen size, or nothing (logged).
bool load_map(const char* name, image* out, const char* what) {
  *out = image{};
  // The size has to match exactly, since the maps are read by frame pixel index with no scaling.
  if (img_load(name, out, screen_width, screen_height) == 0 && out->kind == 1 &&
      out->width == screen_width && out->height == screen_height && out->pixels)
    return true;
  // A picture that loaded but does not fit still owns pixels; they are freed and out is left
  // empty.
  img_free(out);
  *out = image{};
  log_msg("Shifter: %s is no 8-bit map of the screen size, %s off", name, what);
  return false;
}

void init() {
  // A repeated init first gives back the maps of the one before.
  release_maps();
  const int32_t W = screen_width, H = screen_height;
  if (W <= 0 || H <= 0) return;
  map_w = W;
  map_h = H;
  image tx{}, ty{};
  // If the first map fails the second is not tried; both start empty, so freeing them below holds
  // either way.
  if (load_map("shifter/twirl_x.tga", &tx, "twirl") && load_map("shifter/twirl_y.tga", &ty, "twirl")) {
    twirl_bytes = int64_t{W} * H * 4;
    if (mem_alloc(&twirl_table, twirl_bytes, 1)) {
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
          const int64_t i = int64_t{y} * W + x;
          // The map byte's top three bits move the source 0 to 7 rows down: 200 >> 5 is 6. Near
          // the bottom the row stops at the last one.
          int32_t r = y + (ty.pixels[i] >> 5);
          r = r > H - 1 ? H - 1 : r;
          // Sideways the same three bits less 4 give -4 to 3, so a byte of 128 leaves the column
          // where it is. Both edges are clamped.
          int32_t c = x + (tx.pixels[i] >> 5) - 4;
          c = c < 0 ? 0 : c > W - 1 ? W - 1 : c;
          // Both parts are clamped, so each entry is an index inside a W x H frame and the twirl
          // needs no bounds test per pixel.
          twirl_table[i] = r * W + c;
        }
    } else {
      twirl_table = nullptr;
      twirl_bytes = 0;
    }
  }
  // The two source maps serve only to build the table.
  img_free(&tx);
  img_free(&ty);
  // Loaded whether or not the twirl maps were found; either effect works without the other.
  load_map("shifter/shift.tga", &shift_map, "shift");
}

void defaults() {
  // The smoothing and the mouse anchor outlive a reset; everything else goes back to its start
  // value.
  const int32_t smooth = live.smooth, ax = live.anchor_x, ay = live.anchor_y;
  live = shifter_params{};
  live.smooth = smooth;
  live.anchor_x = ax;
  live.anchor_y = ay;
  // 127 is the level at which render skips the fade.
  live.fade_speed = 127;
  live.wrap = 1;
}

int32_t true_mod(double v, int32_t n) {
  if (n <= 0 || !(std::fabs(v) < 2e9)) return 0;  // a loaded NaN or huge scroll stands
  const int32_t i = static_cast<int32_t>(v) % n;
  // The remainder takes the sign of v, so a negative one is moved up: -10.7 with n = 1920 gives
  // -10 and then 1910.
  return i < 0 ? i + n : i;
}

void render(shifter_params* p, int32_t row, uint32_t** frame) {
  const int32_t W = screen_width, H = screen_height;
  if (W <= 0 || H <= 0) return;
  uint32_t*& work = pe_work_frame(row);
  // The steps below read one buffer while writing the other, so the two must differ.
  if (!work || work == *frame) return;
  const size_t n = static_cast<size_t>(W) * static_cast<size_t>(H);
  // Clears on request, or when the countdown of a set period has run out, and then starts the
  // period again.
  if (p->clear_now || (p->clear_count != 0 && p->countdown == 0)) {
    gfx_clear(*frame);
    p->clear_now = 0;
    if (p->clear_count != 0) p->countdown = static_cast<uint8_t>(p->clear_count);
  }
  const bool held = mix_state.cross_fade == 0;
  // Speed and saturation together choose one row of the colour table; the clamp keeps the sum on
  // rows that exist.
  int64_t lvl = int64_t{p->fade_speed} + p->fade_satur;
  lvl = lvl < 0 ? 0 : lvl > coltab_rows - 1 ? coltab_rows - 1 : lvl;
  // hold suspends the fade while the mixer's cross fade is at 0. Rows are 256 entries long, so
  // level 100 starts at entry 25600.
  if (lvl != 127 && !(p->hold && held) && coltab) shifter_fade(*frame, n, coltab + lvl * 256);
  // Takes the position back by one span per frame, enough for small steps; true_mod below brings
  // any remaining excess into range.
  if (p->pos_x < 0) p->pos_x += static_cast<float>(W - 1);
  if (p->pos_x > static_cast<float>(W - 1)) p->pos_x -= static_cast<float>(W - 1);
  if (p->pos_y < 0) p->pos_y += static_cast<float>(H - 1);
  if (p->pos_y > static_cast<float>(H - 1)) p->pos_y -= static_cast<float>(H - 1);
  // Smooth weakens the shift: 0 gives a factor of 1, 32 one half, and 64 stops shift_x and shift_y
  // altogether. The position is not scaled.
  const float k = static_cast<float>(64 - p->smooth) * 0.015625f;
  const int32_t sx = true_mod(p->pos_x + static_cast<float>(p->shift_x) * k, W);
  const int32_t sy = true_mod(p->pos_y - static_cast<float>(p->shift_y) * k, H);
  // Without an offset the frame stays in its buffer and the copy is saved.
  if (sx != 0 || sy != 0) {
    pe_wrap_shift_copy(work, *frame, sx, sy);
    mem_swap_ptr(*frame, work);
  }
  if (p->clear_count != 0) {
    // Taking the smaller value makes a shortened period count at once. A period of 3 clears,
    // counts 2, 1, 0 and clears again on the third frame after.
    const int32_t c = p->countdown < p->clear_count ? p->countdown : p->clear_count;
    p->countdown = static_cast<uint8_t>(c - 1);
  }
  // The table holds indices worked out for the width and height at init; at another size they
  // would point to the wrong pixels.
  const bool sized = map_w == W && map_h == H;
  // twirl_hold pauses the twirl on the same condition as hold does the fade.
  if (p->twirl && !(p->twirl_hold && held) && twirl_table && sized) {
    shifter_twirl(work, *frame, twirl_table, n);
    mem_swap_ptr(*frame, work);
  }
  if (p->shift && shift_map.pixels && sized) {
    shifter_shift(work, *frame, shift_map.pixels, n);
    mem_swap_ptr(*frame, work);
  }
  if (p->fire && H > 3) shifter_fire(*frame, W, H);
}

void toggle(uint8_t& b) { b = b ? 0 : 1; }

void key_input(shifter_params* p, const input_record* in) {
  const uint8_t k = in->key;
  // With left ctrl a key has a second meaning, and the return keeps its plain one from acting too:
  // Z switches the twirl here but raises shift_y below.
  if (in->left_ctrl) {
    if (k == 'Z') toggle(p->twirl);
    if (k == 'K') toggle(p->twirl_hold);
    if (k == 'X') toggle(p->shift);
    if (k == 'C') toggle(p->fire);
    if (k >= '0' && k <= '9') p->fade_satur = k - '0';
    return;
  }
  if (in->ctrl || in->right_ctrl) return;
  const auto pulse = [p](int32_t x, int32_t y) {
    p->pulse_x = x;
    p->pulse_y = y;
  };
  switch (k) {
    case 'W': ++p->shift_x; break;
    case 'Q': --p->shift_x; break;
    case 'Z': ++p->shift_y; break;
    case 'A': --p->shift_y; break;
    // The step is added to the position at each tick, so repeated presses speed the scroll up by a
    // quarter pixel each.
    case 'R': p->step_x += 0.25f; break;
    case 'E': p->step_x -= 0.25f; break;
    case 'C': p->step_y += 0.25f; break;
    case 'D': p->step_y -= 0.25f; break;
    // Stops all sideways movement at once: position, step and shift.
    case 'O': p->pos_x = p->step_x = 0; p->shift_x = 0; break;
    case 'P': p->pos_y = p->step_y = 0; p->shift_y = 0; break;
    case 'I': p->clear_now = 1; break;
    case 'T': pulse(-1, -1); break;
    case 'Y': pulse(0, -1); break;
    case 'U': pulse(1, -1); break;
    case 'G': pulse(-1, 0); break;
    case 'J': pulse(1, 0); break;
    case 'B': pulse(-1, 1); break;
    case 'N': pulse(0, 1); break;
    case 'M': pulse(1, 1); break;
    case '0': p->clear_count = 0; p->countdown = 0; break;
    default:
      // Sets period and countdown together, so the first clear waits: after key 5 five renders
      // count down to 0 and the sixth clears.
      if (k >= '3' && k <= '9') {
        p->clear_count = k - '0';
        p->countdown = static_cast<uint8_t>(k - '0');
      }
      break;
  }
}

void midi_input(shifter_params* p, const input_record* in, int32_t row) {
  // The knob arrays are read by row, and only rows 0 .. 3 are taken.
  if (row < 0 || row > 3) return;
  // Left ctrl makes a knob turn count four times.
  const int32_t m = in->left_ctrl ? 4 : 1;
  if (in->knob_changed[row][0]) p->step_x += static_cast<float>(in->knob_delta[row][0] * m);
  if (in->knob_changed[row][1]) p->step_y -= static_cast<float>(in->knob_delta[row][1] * m);
  if (in->knob_changed[row][2]) {
    const int64_t v = int64_t{p->fade_speed} + in->knob_delta[row][2] * m;
    // A knob stays within 0 .. 127, so it can reach the level without a fade but not the rows
    // above it.
    p->fade_speed = static_cast<int32_t>(v < 0 ? 0 : v > 127 ? 127 : v);
  }
  if (!midi_touchpad_targets(row)) return;
  if (midi_control_changed("midi_touchpad_x")) {
    const int32_t v = midi_control_value("midi_touchpad_x");
    // Values 61 to 65 all give 0, a rest zone around the centre. Outside it the shift starts from
    // the zone's edge: 50 gives -11 and 70 gives 5.
    p->shift_x = v < 64 ? (v < 61 ? v : 61) - 61 : (v - 65 > 0 ? v - 65 : 0);
  }
  if (midi_control_changed("midi_touchpad_y")) p->shift_y = 63 - midi_control_value("midi_touchpad_y");
}

void mouse_input(shifter_params* p, const input_record* in) {
  // Letting go of the right button ends the drag, so the next press sets a new anchor.
  if (!in->right) {
    dragging = false;
    return;
  }
  if (!dragging) {
    dragging = true;
    p->anchor_x = in->mouse_x;
    p->anchor_y = in->mouse_y;
    // A new drag starts from rest. The position is applied to the fed-back frame at every render,
    // so what the drag builds up acts as a speed.
    p->pos_x = p->pos_y = 0;
  }
  // Whole-number division drops the rest, and the anchor still moves on: 20 pixels between two
  // records add 2, and fewer than 8 add nothing.
  p->pos_x += static_cast<float>((in->mouse_x - p->anchor_x) / 8);
  p->pos_y -= static_cast<float>((in->mouse_y - p->anchor_y) / 8);
  p->anchor_x = in->mouse_x;
  p->anchor_y = in->mouse_y;
}

void save(const shifter_params* p, src_line_writer write) {
  if (!write) return;
  char line[96];
  const auto f = [&](const char* key, float v) {
    std::snprintf(line, sizeof line, "%s,%f", key, static_cast<double>(v));
    write(line);
  };
  const auto i = [&](const char* key, int32_t v) {
    std::snprintf(line, sizeof line, "%s,%d", key, v);
    write(line);
  };
  f("pos_x", p->pos_x);
  f("pos_y", p->pos_y);
  i("shift_x", p->shift_x);
  i("shift_y", p->shift_y);
  f("step_x", p->step_x);
  f("step_y", p->step_y);
  i("pulse_x", p->pulse_x);
  i("pulse_y", p->pulse_y);
  i("fade_speed", p->fade_speed);
  i("fade_satur", p->fade_satur);
  // Flags are bare keys written only when set, and load can only switch them on; an absent key
  // leaves the block's value as it was.
  if (p->wrap) write("wrap");
  if (p->hold) write("hold");
  if (p->clear_count != 0) i("clear_count", p->clear_count);
  if (p->twirl) write("twirl");
  if (p->twirl_hold) write("twirl_hold");
  if (p->shift) write("shift");
  if (p->fire) write("fire");
}

void load(shifter_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  struct float_key {
    const char* name;
    float shifter_params::*field;
  };
  static const float_key floats[] = {{"pos_x", &shifter_params::pos_x},
                                     {"pos_y", &shifter_params::pos_y},
                                     {"step_x", &shifter_params::step_x},
                                     {"step_y", &shifter_params::step_y}};
  for (const float_key& f : floats)
    if (!std::strcmp(key, f.name)) {
      // Text that is no number gives 0. A NaN or a huge value is accepted here and met by true_mod
      // when the frame is drawn.
      p->*f.field = std::strtof(value, nullptr);
      return;
    }
  struct int_key {
    const char* name;
    int32_t shifter_params::*field;
  };
  static const int_key ints[] = {{"shift_x", &shifter_params::shift_x},
                                 {"shift_y", &shifter_params::shift_y},
                                 {"pulse_x", &shifter_params::pulse_x},
                                 {"pulse_y", &shifter_params::pulse_y},
                                 {"fade_speed", &shifter_params::fade_speed},
                                 {"fade_satur", &shifter_params::fade_satur}};
  for (const int_key& f : ints)
    if (!std::strcmp(key, f.name)) {
      p->*f.field = str_atoi(value);
      return;
    }
  // The countdown is a byte: a longer period would count short.
  if (!std::strcmp(key, "clear_count")) p->clear_count = str_atoi_clamped(value, 0, 255);
  struct flag_key {
    const char* name;
    uint8_t shifter_params::*field;
  };
  static const flag_key flags[] = {{"wrap", &shifter_params::wrap},
                                   {"hold", &shifter_params::hold},
                                   {"twirl", &shifter_params::twirl},
                                   {"twirl_hold", &shifter_params::twirl_hold},
                                   {"shift", &shifter_params::shift},
                                   {"fire", &shifter_params::fire}};
  // A flag's value is not read: the key alone sets it. A key that matches none of the tables
  // changes nothing.
  for (const flag_key& f : flags)
    if (!std::strcmp(key, f.name)) p->*f.field = 1;
}

// Panels.
gui_window panel1{}, panel2{};
image panel_pic{};
void pad_cross(gui_w_xypad* pad) {
  image& pic = pad->picture;
  // Column and row 32 must exist before the cross is drawn on them.
  if (!pic.pixels || pic.width < 33 || pic.height < 33) return;
  for (int32_t i = 0; i < pic.height; ++i) pic.pixels[int64_t{i} * pic.width + 32] = 128;
  for (int32_t i = 0; i < pic.width; ++i) pic.pixels[int64_t{32} * pic.width + i] = 128;
}
gui_w_xypad make_pad() {
  gui_w_xypad w{};
  w.width = w.height = 65;
  // 128 units over 65 pixels, so one pixel of the pad is a shift of 2.
  w.x_min = w.y_min = -64;
  w.x_max = w.y_max = 64;
  w.x = &live.shift_x;
  w.y = &live.shift_y;
  w.shown_x = w.shown_y = -1;
  w.help = "^HELP^";
  w.background = pad_cross;
  return w;
}
gui_w_xypad pad_w = make_pad();
// Button 0 clears both shifts, 1 only shift_x and 2 only shift_y.
void reset_button(int32_t i) {
  if (i != 2) live.shift_x = 0;
  if (i != 1) live.shift_y = 0;
}
const gui_button_item reset_items[3] = {{0, 0, "~165~~135~rst~134~", ""},
                                        {0, 1, "~165~~135~r~134~", ""},
                                        {0, 2, "~165~~135~r~134~", ""}};
gui_w_buttons reset_w{3, reset_button, reset_items};
gui_w_slider smooth_s = pic_bar("", 0, 64, &live.smooth, 3, 4);
gui_w_slider fade_s = pic_bar("", 0, 127, &live.fade_speed, 3, 4);
gui_w_picture pic_w{&panel_pic, "", nullptr, nullptr, 0};
gui_w_number num(const char* label, int32_t lo, int32_t hi, int32_t* v) {
  return gui_w_number{label, lo, hi, v, -1, "^HELP^", -1};
}
gui_w_number shx_n = num("~169~~167~~167~~170~shift x", -64, 64, &live.shift_x);
gui_w_number shy_n = num("~169~~167~~167~~170~shift y", -64, 64, &live.shift_y);
// This goes up to 238 where the slider ends at 127, so levels above the one without a fade can be
// set here.
gui_w_number fade_n = num("~169~~167~~167~~170~fade", 0, 238, &live.fade_speed);
gui_w_number smooth_n = num("~169~~167~~167~~170~smooth", 0, 64, &live.smooth);
gui_w_number clear_n = num("~169~~167~~167~~170~clear", 0, 32, &live.clear_count);
gui_w_number satur_n = num("~169~~167~~167~~170~satur", 0, 32, &live.fade_satur);
gui_w_toggle fire_t = PIC_TOGGLE(&live.fire, "fire");
gui_w_toggle twirl_t = PIC_TOGGLE(&live.twirl, "twirl");
gui_w_toggle shift_t = PIC_TOGGLE(&live.shift, "shift");
const gui_layout_row layout[] = {
    {GUI_W_XYPAD, 5, 0, &pad_w},      {GUI_W_BUTTONS, 13, 5, &reset_w}, {GUI_W_SLIDER, 14, 0, &smooth_s},
    {GUI_W_SLIDER, 1, 0, &fade_s},    {GUI_W_PICTURE, 1, 9, &pic_w},    {GUI_W_NUMBER, 20, 0, &shx_n},
    {GUI_W_NUMBER, 20, 1, &shy_n},    {GUI_W_NUMBER, 20, 3, &fade_n},   {GUI_W_NUMBER, 20, 4, &smooth_n},
    {GUI_W_NUMBER, 20, 6, &clear_n},  {GUI_W_NUMBER, 20, 7, &satur_n},  {GUI_W_TOGGLE, 21, 9, &fire_t},
    {GUI_W_TOGGLE, 20, 10, &twirl_t}, {GUI_W_TOGGLE, 20, 11, &shift_t}, {-1, 0, 0, nullptr}};
}  // namespace

// Null unless init built the table; a later init or shutdown frees it, so the pointer must not be
// kept across them.
const int32_t* shifter_twirl_table() { return twirl_table; }
const uint8_t* shifter_shift_map() { return shift_map.pixels; }

int shifter_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<shifter_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_INIT: init(); break;
    case SRC_MSG_RESET: defaults(); break;
    // Moves the position by one step per tick, independent of how often frames are rendered.
    case SRC_MSG_TICK:
      p->pos_x += p->step_x;
      p->pos_y += p->step_y;
      break;
    case SRC_MSG_INPUT:
      if (!ctx->input) break;
      if (ctx->input->kind == 2) key_input(p, ctx->input);
      if (ctx->input->kind == 4) midi_input(p, ctx->input, ctx->row);
      if (ctx->input->kind == 3) mouse_input(p, ctx->input);
      break;
    case SRC_MSG_RENDER:
      // Rows from 4 on borrow row 0's work frame.
      if (ctx->frame && *ctx->frame) render(p, ctx->row < 4 ? ctx->row : 0, ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      // Allocated at the first build only and used again by later ones.
      if (!panel_pic.pixels) img_alloc32(&panel_pic, 80, 60);
      src_panel_answer(ctx, &panel1, &panel2, "SHIFTER", layout);
      break;
    case SRC_MSG_SHUTDOWN: release_maps(); break;
    default: break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}
