/*
 * Carries values between the widgets of the settings pages and the live effect block, and paints
 * the small pictures that show some of those values. Getters and setters reach the block through
 * live() and convert where a widget counts differently from the field. Wheel and mouse handlers
 * change the block alone; the matching update function compares the value with the copy it last
 * showed and picks or paints a picture on a difference. Those copies are shared file state, reset
 * together by gui_pfx_thumbs_forget.
 */
#include "console/pfx_callbacks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/mem.h"
#include "gfx/imgcache.h"
#include "gui/art_pixels.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "console/pfx_labels.h"
#include "console/pfx_windows.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_startup.h"

gui_w_slider* gui_pfx_lens_slider = nullptr;
gui_w_number* gui_pfx_lens_number = nullptr;

namespace {
pe_settings& live() { return pe_live_block; }
uint8_t on(int32_t v) { return v ? 1 : 0; }

// What each thumbnail showed last (-2: nothing yet).
int32_t zoom_sx = -2, zoom_sy = -2, gamma_shown = -1000;
int32_t offset_shown = -2, grad_shown = -2, overlay_shown = -2;
image blank{};  // shown for an index outside its list

image* blank_picture() {
  if (!blank.pixels && img_alloc8(&blank, 32, 24)) std::memset(blank.pixels, 0, 32 * 24);
  return &blank;
}

bool in_thumb(const gui_w_picture*) {
  return gui_input.kind == 0 && gui_mouse_in(0, 0, 31, 23);
}
}  // namespace

int32_t gui_pfx_strobo_get() { return on(live().strobo); }
void gui_pfx_strobo_set(int32_t v) { live().strobo = live().strobo_dir = on(v); }
int32_t gui_pfx_zoom2x_get() { return on(live().zoom2x); }
void gui_pfx_zoom2x_set(int32_t v) { live().zoom2x = live().zoom2x_target = on(v); }
int32_t gui_pfx_screenshot_get() { return on(live().screenshot_held); }
// On and off write different fields: on raises a request, off clears the held flag. The getter
// reads screenshot_held, which is not set here, so the switch need not read as on right after this
// call.
void gui_pfx_screenshot_set(int32_t v) {
  if (v) live().screenshot_take = 1;
  else live().screenshot_held = 0;
}
int32_t gui_pfx_gapper_get() { return live().gapper; }
void gui_pfx_gapper_set(int32_t v) {
  live().gapper = on(v);
  if (v) live().gapper_count = live().gapper_primed = 0;
}
int32_t gui_pfx_gapper_frames_get() { return live().gapper_frames; }
void gui_pfx_gapper_frames_set(int32_t v) { live().gapper_frames = live().gapper_period = v; }

// Reading the mode also aims the lens slider and number at lens_level for 0 or twirl_level for 1,
// so a mode change reaches them on the next read, not in the setter. Other modes leave the
// pointers alone.
int32_t gui_pfx_lens_mode_get() {
  const int32_t m = live().lens_or_twirl;
  int32_t* level = m == 0 ? &lens_level : m == 1 ? &twirl_level : nullptr;
  if (level) {
    if (gui_pfx_lens_slider) gui_pfx_lens_slider->value = level;
    if (gui_pfx_lens_number) gui_pfx_lens_number->value = level;
  }
  return m;
}
void gui_pfx_lens_mode_set(int32_t v) { live().lens_or_twirl = static_cast<uint8_t>(v); }

int32_t gui_pfx_plane_angle_get() {
  switch (live().plane3d_angle_control) {
    case 0: return live().plane3d_angle_x;
    case 1: return live().plane3d_angle_y;
    case 2: return live().plane3d_angle_z;
    default: return 0;
  }
}
void gui_pfx_plane_angle_set(int32_t v) {
  switch (live().plane3d_angle_control) {
    case 0: live().plane3d_angle_x = v; break;
    case 1: live().plane3d_angle_y = v; break;
    case 2: live().plane3d_angle_z = v; break;
    default: break;
  }
}

// List items count from 0 and sizes from 1, so size 3 is item 2 and a stored size of 0 reads as
// -1.
int32_t gui_pfx_blur_get() { return live().blur_size - 1; }
void gui_pfx_blur_set(int32_t item) { live().blur_size = item + 1; }
int32_t gui_pfx_emboss_type_get() { return live().emboss_type <= 2 ? live().emboss_type : -1; }
void gui_pfx_emboss_type_set(int32_t v) {
  if (v >= 0 && v <= 2) live().emboss_type = static_cast<uint8_t>(v);
}
int32_t gui_pfx_difference_type_get() { return live().difference_type <= 2 ? live().difference_type : -1; }
void gui_pfx_difference_type_set(int32_t v) {
  if (v >= 0 && v <= 2) live().difference_type = static_cast<uint8_t>(v);
}
int32_t gui_pfx_mosaic816_get() { return live().mosaic816_type; }
void gui_pfx_mosaic816_set(int32_t v) { live().mosaic816_type = static_cast<uint8_t>(v); }
int32_t gui_pfx_plusfx_pos_get() { return live().plusfx_pos & 3; }
void gui_pfx_plusfx_pos_set(int32_t v) { live().plusfx_pos = static_cast<uint8_t>(v & 3); }
int32_t gui_pfx_sphere_type_get() { return live().sphere3d_type; }
void gui_pfx_sphere_type_set(int32_t v) { live().sphere3d_type = static_cast<uint8_t>(v); }

void gui_pfx_position_buttons(int32_t index) {
  pe_settings& b = live();
  if (index == 0) b.pos_x = b.pos_y = b.shift_x = b.shift_y = 0;
  if (index == 1) b.pos_x = 0;
  if (index == 2) b.pos_y = 0;
  if (index == 3) b.shift_x = 0;
  if (index == 4) b.shift_y = 0;
}
void gui_pfx_nothing(int32_t) {}

void gui_pfx_fader_snap() { live().fader_snap_take = 1; }

// Centres a name in eight places with filler glyphs: five letters give pad 1, so one filler goes
// before the name and two after it. Names of eight letters or more get none. The result is a
// static buffer, overwritten by a call for another name.
const char* gui_pfx_font_label(int32_t i) {
  static char text[160];
  static char name[sizeof pe_fonts[0].name + 1] = "\x01";
  if (i < 0 || i >= pe_font_max) return "";
  const char* n = pe_fonts[i].name;
  // The last name built is kept, so asking for it again skips the work. The start value of name
  // keeps an empty font name from matching before text is filled.
  if (std::strncmp(n, name, sizeof name - 1) == 0) return text;
  std::snprintf(name, sizeof name, "%s", n);
  const int32_t len = static_cast<int32_t>(std::strlen(name));
  const int32_t pad = len < 8 ? (8 - len) / 2 : 0;
  std::string t = "#0a#";
  for (int32_t k = 0; k < pad; ++k) t += k % 2 == 0 ? "~183~" : "~182~";
  t += "#00#";
  t += name;
  t += "#0a#";
  for (int32_t k = len + pad; k <= 7; ++k) t += k % 2 == 1 ? "~182~" : "~183~";
  std::snprintf(text, sizeof text, "%s", t.c_str());
  return text;
}

const char* gui_pfx_wave_text(uintptr_t k, uint8_t*) {
  if (k < 1 || k > 6) return "";
  const int32_t w = live().pe_gen_set[k - 1].wave;
  return w == 0 ? "#02#sin" : w == 1 ? "#02#saw" : w == 2 ? "#02#sqr" : "#02#trg";
}
void gui_pfx_wave_click(uintptr_t k) {
  if (!gui_input.left_pressed || k < 1 || k > 6) return;
  param_gen& g = live().pe_gen_set[k - 1];
  g.wave = ((g.wave + 1) % 4 + 4) % 4;
}

// Level 128 is gamma 1. Below it a step is worth 1/128, above it twice that: 64 gives 0.5, 192
// gives 2 and 255 about 2.984.
double gui_pfx_gamma_of(int32_t level) {
  const double d = (level - 128) * 0.0078125;
  return 1 + d + (level > 128 ? d : 0);
}
const char* gui_pfx_gamma_text(uintptr_t, uint8_t*) {
  static char text[48];
  std::snprintf(text, sizeof text, "#02#~231~=#00#%.03f", gui_pfx_gamma_of(live().gamma_level));
  return text;
}

void gui_pfx_gamma_curve_update(gui_w_picture* d) {
  image* p = &gui_pfx_gamma_curve;
  const int32_t level = live().gamma_level;
  if (level == gamma_shown || !p->pixels) return;
  gamma_shown = level;
  std::memset(p->pixels, 64, 24 * 24);
  for (int32_t k = 0; k < 24; ++k) gui_art_put(p, k, 23 - k, 128);
  const double g = gui_pfx_gamma_of(level);
  int32_t prev = -1;
  for (int32_t k = 0; k < 24; ++k) {
    // Row 23 is the bottom, so the value is turned upside down. At gamma 2, column 6 takes the
    // root of 6/23, about 0.51, and lands on row 11, above the diagonal's row 17.
    int32_t r = static_cast<int32_t>(23 - 23 * std::pow(k / 23.0, 1 / g));
    if (r < 0) r = 23;
    gui_art_put(p, k, r, 255);
    // A steep curve skips rows between columns: going from row 23 to 18, this fills 18 to 22 and
    // keeps the line unbroken.
    if (prev >= 0 && prev - r >= 2)
      for (int32_t y = r; y < prev; ++y) gui_art_put(p, k, y, 255);
    prev = r;
  }
  d->countdown = redraw_count;
}

// Steps down to the nearest size that divides both screen sides (type 0), the width (1) or the
// height (2). On 640 by 480 with type 0, 50 becomes 40. The search ends at 16 whether or not that
// divides; smaller sizes and other types come back unchanged.
int32_t gui_pfx_block_fit_size(int32_t n, int32_t type, int32_t w, int32_t h) {
  if (n <= 0) return n;
  auto fits = [&](int32_t m) {
    if (type == 0) return w % m == 0 && h % m == 0;
    if (type == 1) return w % m == 0;
    return h % m == 0;
  };
  if (type < 0 || type > 2) return n;
  while (n > 16 && !fits(n)) --n;
  return n;
}
void gui_pfx_block_fit() {
  live().block_swap_size = gui_pfx_block_fit_size(live().block_swap_size, live().block_swap_type, screen_width, screen_height);
}

// Wraps in both directions: with 5 entries, index 0 and -1 notches give -1, then 4. The 64-bit sum
// can't overflow, and an empty list leaves the index alone.
int32_t gui_pfx_wheel_index(int32_t index, int32_t notches, int32_t count) {
  if (count <= 0) return index;
  const int64_t v = (int64_t{index} + notches) % count;
  return static_cast<int32_t>(v < 0 ? v + count : v);
}

void gui_pfx_offset_thumb_input(gui_w_picture* d) {
  if (in_thumb(d) && gui_input.wheel)
    live().offset_map = gui_pfx_wheel_index(live().offset_map, gui_input.wheel, pe_offset_entry_count);
}
void gui_pfx_offset_thumb_update(gui_w_picture* d) {
  const int32_t i = live().offset_map;
  if (i == offset_shown) return;
  offset_shown = i;
  d->picture = i >= 0 && i < pe_offset_entry_count && i < pe_offset_max && pe_offsets[i].thumb.pixels
                   ? &pe_offsets[i].thumb
                   : blank_picture();
  d->countdown = redraw_count;
}

void gui_pfx_grad_thumb_input(gui_w_picture* d) {
  if (in_thumb(d) && gui_input.wheel)
    live().grad_map_pic = gui_pfx_wheel_index(live().grad_map_pic, gui_input.wheel, fader_map_count);
}
void gui_pfx_grad_thumb_update(gui_w_picture* d) {
  const int32_t i = live().grad_map_pic;
  if (i == grad_shown) return;
  grad_shown = i;
  const fader_map_entry* e = fader_map_get(i);
  d->picture = e && e->thumb.pixels ? const_cast<image*>(&e->thumb) : blank_picture();
  d->countdown = redraw_count;
}

void gui_pfx_overlay_thumb_input(gui_w_picture* d) {
  if (in_thumb(d) && gui_input.wheel)
    live().overlay_pic = gui_pfx_wheel_index(live().overlay_pic, gui_input.wheel, pe_overlay_count);
}
void gui_pfx_overlay_thumb_update(gui_w_picture* d) {
  const int32_t i = live().overlay_pic;
  if (i == overlay_shown) return;
  overlay_shown = i;
  image* t = i >= 0 && i < pe_overlay_count && i < pe_overlay_max ? imgcache_thumb(pe_overlay_list[i]) : nullptr;
  d->picture = t && t->pixels ? t : blank_picture();
  d->countdown = redraw_count;
}

void gui_pfx_zoom_thumb_update(gui_w_picture* d) {
  image* p = &gui_pfx_zoom_thumb;
  const int32_t w = screen_width > 1 ? screen_width : 2, h = screen_height > 1 ? screen_height : 2;
  const pe_settings& b = live();
  // The box is 16 by 12 in a 32 by 24 picture, so its corner runs over 0..16 and 0..12. On a
  // screen 640 wide, position 320 gives column 8 and 639 gives 16, where the box ends at column
  // 31.
  const int32_t sx = static_cast<int32_t>(int64_t{b.zoom2x_pos_x} * 16 / (w - 1));
  const int32_t sy = static_cast<int32_t>(int64_t{b.zoom2x_pos_y} * 12 / (h - 1));
  if ((sx == zoom_sx && sy == zoom_sy) || !p->pixels) return;
  zoom_sx = sx;
  zoom_sy = sy;
  std::memset(p->pixels, 64, 32 * 24);
  for (int32_t i = 0; i < 16; ++i) {
    gui_art_put(p, sx + i, sy, 128);
    gui_art_put(p, sx + i, sy + 11, 128);
  }
  for (int32_t j = 0; j < 12; ++j) {
    gui_art_put(p, sx, sy + j, 128);
    gui_art_put(p, sx + 15, sy + j, 128);
  }
  const int32_t px = static_cast<int32_t>(int64_t{b.zoom2x_pos_x} * 31 / (w - 1));
  const int32_t py = static_cast<int32_t>(int64_t{b.zoom2x_pos_y} * 23 / (h - 1));
  gui_art_put(p, px, py, 255);
  if (px < 30) gui_art_put(p, px + 2, py, 255);
  if (px >= 2) gui_art_put(p, px - 2, py, 255);
  if (py >= 2) gui_art_put(p, px, py - 2, 255);
  if (py < 22) gui_art_put(p, px, py + 2, 255);
  d->countdown = redraw_count;
}
void gui_pfx_zoom_thumb_input(gui_w_picture*) {
  if (gui_input.kind != 0 || !gui_input.left_held || live().zoom2x_mouse) return;
  if (!gui_mouse_in(0, 0, 31, 23)) return;
  // The inverse of the scaling used for the bright mark: column 31 is the last screen column, and
  // on a screen 640 wide column 15 gives 309.
  live().zoom2x_pos_x = (screen_width - 1) * gui_input.x / 31;
  live().zoom2x_pos_y = (screen_height - 1) * gui_input.y / 23;
}

// Freeing blank goes with resetting the copies: the next update then chooses its picture again
// and, where it needs the blank one, blank_picture allocates it anew.
void gui_pfx_thumbs_forget() {
  zoom_sx = zoom_sy = -2;
  gamma_shown = -1000;
  offset_shown = grad_shown = overlay_shown = -2;
  img_free(&blank);
  blank = image{};
}

void gui_pfx_pad_cross(gui_w_xypad* d) { gui_image_cross(&d->picture, d->width); }
void gui_pfx_pad_plus(gui_w_xypad* d) {
  for (int32_t k = -2; k <= 2; ++k) {
    gui_art_put(&d->picture, 12 + k, 12, 128);
    gui_art_put(&d->picture, 12, 12 + k, 128);
  }
}
void gui_pfx_pad_ring(gui_w_xypad* d) {
  gui_pfx_pad_plus(d);
  // Midpoint circle of radius 12 about (12, 12).
  int32_t x = 12, y = 0, err = 1 - x;
  while (x >= y) {
    // One eighth of the circle is walked and mirrored into the other seven. The ring spans 0..24
    // both ways, so it takes a picture of 25 by 25 pixels to hold it whole.
    const int32_t pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& q : pts) gui_art_put(&d->picture, 12 + q[0], 12 + q[1], 128);
    ++y;
    // err starts at -11 and goes to -8, -3 and 4 while x stays 12 for y 0 to 3; the 4 then moves x
    // in to 11 at y 4 and takes err to -9.
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}
