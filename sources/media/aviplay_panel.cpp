// The clip player's panel: row preview, clip name and time, the position bar with its loop
// handles, transport buttons, speed and cross-fade sliders, the scratch pad and mode switches.
#include "sources/media/aviplay_panel.h"

#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "gfx/icon.h"
#include "gfx/picture.h"
#include "gui/gui_font.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "gui/src_panel.h"
#include "sources/media/aviplay.h"
#include "sources/media/vec_file.h"

// Draws and steers the clip player through widgets that work on the one live parameter block, P. A
// build frees the old pictures, loads each place's set, then fills one shared layout and hands it
// to both windows. The widgets themselves are file-scope objects, so the two windows share them,
// along with the buttons, icons and time picture of place 0; the flash counters and the miniature
// belong to the place being served. Getters turn frames into bar pixels and setters turn pixels
// back, while clip() returning null is the common test for having nothing to show.
aviplay_panel aviplay_panel_state[2];
media_previews avi_row_previews;
gui_window aviplay_panels[2];

// The result indexes a two-element array unchecked, so it relies on media_panel_place() giving 0
// or 1.
aviplay_panel& aviplay_served() { return aviplay_panel_state[media_panel_place()]; }

namespace {
constexpr int32_t strip = 160;
// Several widgets below keep the addresses of fields of this block, so they edit whatever it holds
// at that moment.
aviplay_params& P = aviplay_live;

// Checks the index against the current clip count at each call, so callers should test the result
// instead of P.clip.
const avi_clip* clip() { return P.clip >= 0 && P.clip < avi_clip_count ? &avi_clips[P.clip] : nullptr; }
// Frames of the clip's range minus one; a clip of one frame has 0.
int32_t span() { return P.clip_length - 1; }
// The position, in source frames.
int32_t position() {
  // With deinterlace on, P.frame counts two steps for each source frame: 6 and 7 both give
  // position 3. The loop handles and the bar work in source frames, so compare them with this
  // value and not with P.frame.
  const avi_clip* c = clip();
  return c && c->deinterlace && P.frame != -1 ? P.frame >> 1 : P.frame;
}
// Ties the current frame to the current engine time. It follows a change of direction and the end
// of scratch mode; pos_set writes the same pair itself when it jumps. Both fields have to change
// together.
void rebase() {
  P.ref_time = eng_time_ms;
  P.ref_frame = P.frame;
}

// ---- preview, title, time ---------------------------------------------------------------------

gui_w_picture preview_w{nullptr, "^HELP^", nullptr, nullptr, 0};
gui_w_custom bar_w{};

void panel_update(int32_t) {
  if (!clip()) return;
  aviplay_panel& s = aviplay_served();
  const int32_t r = media_panel_row();
  // The row indexes the four preview pictures, so any other row leaves the widgets as they were.
  if (r < 0 || r > 3) return;
  preview_w.picture = &avi_row_previews.pic[r];
  preview_w.countdown = redraw_count;
  media_preview_refresh(&avi_row_previews, r);
  // The miniature is made from the preview that was refreshed just above, so this step has to stay
  // after the refresh.
  if (s.playing_slot != -1 && avi_row_previews.pic[r].pixels) img_remap_36x27(&s.miniature, &avi_row_previews.pic[r]);
  if (bar_w.pixel_countdown == 0) bar_w.pixel_countdown = redraw_count;
}

void preview_input(gui_w_picture*) {
  // The wheel only jogs in scratch mode, and only over the preview (80 x 60 at the left) or the
  // title and bar area that starts at x 88. These rectangles are fixed numbers and must follow the
  // layout if those widgets move.
  if (!gui_input.wheel || !P.scratch) return;
  if (gui_mouse_in(0, 0, 79, 59) || gui_mouse_in(88, 0, 247, 22)) P.jog = gui_input.wheel;
}

char title[32];
const char* clip_title(uintptr_t, uint8_t*) {
  const avi_clip* c = clip();
  if (!c) {
    std::snprintf(title, sizeof title, "~181~no video            ");
    return title;
  }
  // Writes the 5-character colour prefix and 20 blanks, 25 characters and a terminator in all. The
  // name is then laid over the blanks without its own terminator, so a short name keeps its
  // padding and a long one is cut at 20. The buffer is reused by the next call.
  std::snprintf(title, sizeof title, "~181~%-20s", "");
  const size_t n = strnlen(c->name, 20);
  std::memcpy(title + 5, c->name, n);
  return title;
}

void time_update(gui_w_picture* d) {
  // Both panels show this one picture, so it is drawn in place 0 whichever panel is served. It has
  // one byte per pixel, which is why width times height clears it.
  image& t = aviplay_panel_state[0].pic_time;
  if (!t.pixels) return;
  std::memset(t.pixels, 0, size_t(t.width) * t.height);
  d->countdown = redraw_count;
  const avi_clip* c = clip();
  if (!c) {
    gui_image_printf(&t, 255, 3, 2, 0, "-- : -- : -- . ---");
    return;
  }
  // A clip that reports under one frame a second shows its position as 0.
  const int64_t f = static_cast<int64_t>(c->fps);
  // The multiplication is done in 64 bits before the division, which keeps the milliseconds. At 25
  // frames a second, frame 90 gives 3600 ms, shown as 00 : 00 : 03 . 600.
  const int64_t ms = f > 0 ? int64_t{P.frame} * 1000 / f : 0;
  gui_image_printf(&t, 255, 3, 1, 0, "%02d : %02d : %02d . %03d", int(ms / 3600000), int(ms % 3600000 / 60000),
                   int(ms % 60000 / 1000), int(ms % 1000));
}

// ---- position bar and handles -----------------------------------------------------------------

// A clip of one frame has no span: its bar is full and every handle sits at pixel 0.
int32_t pixel_of(int32_t f) {
  const int32_t n = span();
  return n > 0 ? static_cast<int32_t>(int64_t{159} * f / n) : 0;
}

void bar_draw(int32_t x, int32_t y, gui_w_custom* d) {
  static const uint8_t black[3] = {0, 0, 0}, grey[3] = {128, 128, 128};
  static const uint8_t rows[4][3] = {{155, 25, 25}, {25, 120, 25}, {25, 25, 170}, {170, 170, 170}};
  if (!clip()) {
    gui_fill_rect(x - 5, y, 170, 8, black);
    gui_fill_pattern(x, y + 8, strip, 8, 10);
    // Without a clip the preview area is patterned too: it begins 88 pixels left of the bar and is
    // 80 x 60.
    gui_fill_pattern(x - 88, y, 80, 60, 10);
    gui_fill_rect(x - 5, y + 16, 170, 8, black);
    return;
  }
  const int32_t r = media_panel_row();
  const uint8_t* colour = rows[r >= 0 && r < 4 ? r : 3];
  // These values stay for a clip without a span, which gives a fully coloured bar and avoids the
  // division.
  int32_t s = 0, e = 159;
  if (span() > 0) {
    s = pixel_of(P.frame_start);
    e = pixel_of(P.frame_end);
  }
  // The black strips above and below reach 5 pixels past each end of the bar, as far as the start
  // and end handles stick out. They wipe the handles' old places, so the handles must be drawn
  // after the bar.
  gui_fill_rect(x - 5, y, 170, 8, black);
  gui_fill_rect(x - 5, y + 16, 170, 8, black);
  // Grey, row colour and grey together fill the 160 pixels. With s = 40 and e = 119 the three
  // parts are 40, 80 and 40 wide.
  if (s > 1) gui_fill_rect(x, y + 8, s, 8, grey);
  if (e - s > 0) gui_fill_rect(x + s, y + 8, e - s + 1, 8, colour);
  if (e < 159) gui_fill_rect(x + e + 1, y + 8, 159 - e, 8, grey);
  d->pixel_countdown += redraw_count;
}

const image& icons() { return aviplay_panel_state[0].pic_icons; }

// The handle getters give -1 when there is no clip, which cannot be mistaken for a pixel, as those
// start at 0.
int32_t start_get(int32_t) { return clip() ? pixel_of(P.frame_start) : -1; }
int32_t end_get(int32_t) { return clip() ? pixel_of(P.frame_end) : -1; }
int32_t pos_get(int32_t) { return clip() ? pixel_of(position()) : -1; }
// The inverse of pixel_of, rounded down, so a round trip can lose a frame: with a span of 100,
// frame 50 goes to pixel 79 and comes back as 49.
int32_t frame_at(int32_t p) { return static_cast<int32_t>(int64_t{span() > 0 ? span() : 0} * p / 159); }

// Dragging the start past the position stops it at the position, and a value that would reach the
// end is dropped. Together with end_set this keeps start below end and the position inside the
// loop while the handles are dragged.
void start_set(int32_t p, int32_t) {
  if (!clip()) return;
  int32_t f = frame_at(p);
  const int32_t q = position();
  if (f > q) f = q;
  if (f < P.frame_end) P.frame_start = f;
}
void end_set(int32_t p, int32_t) {
  if (!clip()) return;
  int32_t f = frame_at(p);
  const int32_t q = position();
  if (f < q) f = q;
  if (f > P.frame_start) P.frame_end = f;
}
void pos_set(int32_t p, int32_t) {
  const avi_clip* c = clip();
  if (!c) return;
  const int32_t f = frame_at(p);
  // The pixel gives a source frame, while P.frame counts double for a deinterlaced clip, so the
  // value is doubled before it is stored or compared with P.frame.
  const int32_t f2 = c->deinterlace ? 2 * f : f;
  if (P.scratch) {
    // In scratch mode the bar asks for a relative move and leaves P.frame alone. Dragging to 120
    // while at 100 sets a jog of 20.
    P.jog = f2 - P.frame;
    return;
  }
  // Outside scratch mode a click beyond the loop handles is ignored, not clamped.
  if (f < P.frame_start || f > P.frame_end) return;
  P.ref_time = eng_time_ms;
  P.ref_frame = P.frame = f2;
}

// The start icon covers x - 5 to x and the end icon x to x + 5, so their inner edges mark the
// loop's pixels. The position icon is centred on its pixel.
void start_draw(int32_t x, int32_t y) { gui_blit_keyed(x - 5, y + 5, 6, 19, &icons(), 10, 0, 0); }
void end_draw(int32_t x, int32_t y) { gui_blit_keyed(x, y + 5, 6, 19, &icons(), 0, 0, 0); }
void pos_draw(int32_t x, int32_t y) { gui_blit_keyed(x - 4, y + 3, 9, 16, &icons(), 20, 0, 0); }
// The start and end handles are grabbed by their lowest five rows, the position handle by rows 3
// to 15, so the position can still be picked when it lies on an end. The rows are fixed and do not
// use the y that drawing gets.
int32_t start_hit(int32_t x, int32_t) { return gui_mouse_in(x - 5, 19, x, 23); }
int32_t end_hit(int32_t x, int32_t) { return gui_mouse_in(x, 19, x + 5, 23); }
int32_t pos_hit(int32_t x, int32_t) { return gui_mouse_in(x - 4, 3, x + 4, 15); }

gui_w_handle start_w{strip, start_get, start_set, start_draw, start_hit, nullptr, "^HELP^", -1, 0, 0};
gui_w_handle end_w{strip, end_get, end_set, end_draw, end_hit, nullptr, "^HELP^", -1, 0, 0};
gui_w_handle pos_w{strip, pos_get, pos_set, pos_draw, pos_hit, nullptr, "^HELP^", -1, 0, 0};

// ---- transport --------------------------------------------------------------------------------

int32_t lit_flash(int32_t k) {
  int32_t& f = aviplay_served().flash[k];
  if (!f) return 0;
  --f;
  return 1;
}

int32_t transport_state(int32_t i) {
  const bool with = clip() != nullptr;
  switch (i) {
    case 0: return P.rewind_backward != 0;
    case 1: return P.rewind_forward != 0;
    case 2: return with && P.direction == 1 && !P.scratch;
    case 3: return with && P.direction == 0 && !P.scratch;
    case 4: return P.scratch != 0;
    case 5: return lit_flash(0);
    case 6: return lit_flash(1);
    case 7: return !with;
    case 8: return lit_flash(2);
    case 9: return lit_flash(3);
    default: return 0;
  }
}

// Button numbers match transport_state: 0 and 1 rewind, 2 and 3 set the direction, 4 toggles
// scratch, 5 and 6 step, 7 drops the clip, 8 and 9 set the loop's start and end.
void transport_click(int32_t i) {
  aviplay_panel& s = aviplay_served();
  const bool with = clip() != nullptr;
  switch (i) {
    case 0:
      // A click stops a rewind already running this way, even one started from the pad, and
      // otherwise starts it at a fixed speed and cancels the opposite one. At most one of the two
      // speeds is non-zero after a click.
      if (P.rewind_backward == 0) {
        P.rewind_backward = 500;
        P.rewind_forward = 0;
      } else {
        P.rewind_backward = 0;
      }
      break;
    case 1:
      if (P.rewind_forward == 0) {
        P.rewind_forward = 250;
        P.rewind_backward = 0;
      } else {
        P.rewind_forward = 0;
      }
      break;
    case 2:
    case 3:
      if (!with) break;
      P.direction = i == 2 ? 1 : 0;
      P.scratch = 0;
      rebase();
      break;
    case 4:
      if (!P.scratch) {
        P.scratch = 1;
        P.manual_frame = P.frame;
      } else {
        P.scratch = 0;
        rebase();
      }
      break;
    case 5:
    case 6:
      // Stepping works through the jog, so it does nothing and does not light up outside scratch
      // mode.
      if (!P.scratch) break;
      P.jog = i == 5 ? -1 : 1;
      s.flash[i - 5] = 4;
      break;
    case 7:
      if (!with) break;
      avi_clip_release(&P);
      if (avi_vec_file.load() >= 0) aviplay_vec_close();
      P.scratch = 0;
      P.rewind_forward = P.rewind_backward = 0;
      // The pick comes last, so a clip it chooses is not released by the steps above.
      if (P.group_timer != 0) avi_group_pick(&P);
      break;
    case 8: {
      const int32_t q = position();
      // The new start must lie at least two frames before the end: with the end at 50, position 48
      // is taken and 49 is refused. The button flashes either way. Case 9 mirrors this for the
      // end.
      if (P.frame_end - q > 1) P.frame_start = q;
      s.flash[2] = 4;
      break;
    }
    case 9: {
      const int32_t q = position();
      if (q - P.frame_start > 1) P.frame_end = q;
      s.flash[3] = 4;
      break;
    }
    default: break;
  }
}

gui_w_picbuttons transport_w{};
void make_transport() {
  static const int32_t xs[10] = {0, 14, 28, 39, 50, 64, 78, 92, 106, 117};
  transport_w.n = 10;
  transport_w.x_off = 0;
  transport_w.y_off = 6;
  transport_w.picture = &aviplay_panel_state[0].pic_buttons;
  transport_w.look_h = 11;
  transport_w.hovered = -1;
  transport_w.state = nullptr;
  transport_w.get = transport_state;
  transport_w.set = transport_click;
  for (int32_t i = 0; i < 10; ++i) transport_w.buttons[i] = {xs[i], 0, 11, 11, -1, 0, "^HELP^", -1, 0};
}

// ---- scratch pad ------------------------------------------------------------------------------

int32_t clamp127(int32_t v) { return v < 0 ? 0 : v > 127 ? 127 : v; }
void pad_get(gui_w_xypadfn* d) {
  const int32_t t = P.touch_offset;
  // Puts back the dead zone that pad_set removes: an offset of -18 shows at 30, 10 shows at 90,
  // and 0 shows at the centre, 64.
  d->y = clamp127(t == 0 ? 64 : t < 0 ? t + 48 : t + 80);
  // The clamp matters for the transport buttons, whose speeds exceed what the pad can set: 500
  // backward gives 64 - 250, shown at 0.
  d->x = clamp127(P.rewind_backward != 0 ? 64 - P.rewind_backward / 2 : 64 + P.rewind_forward / 2);
}
void pad_set(gui_w_xypadfn* d) {
  const int32_t down = d->y, across = d->x;
  // Positions 48 to 80 are a dead zone giving offset 0. Beyond it the offset grows from the zone's
  // edge, so 30 gives -18 and 90 gives 10.
  P.touch_offset = down < 48 ? down - 48 : down > 80 ? down - 80 : 0;
  if (across < 64) {
    P.rewind_forward = 0;
    // Across, 60 to 67 means no rewind. Speeds rise by 2 per step outside that: 59 gives 2 and 0
    // gives 120 backward, 68 gives 2 and 127 gives 120 forward.
    P.rewind_backward = across <= 59 ? 120 - 2 * across : 0;
  } else {
    P.rewind_backward = 0;
    P.rewind_forward = across >= 68 ? 2 * across - 134 : 0;
  }
}
void pad_draw(gui_w_xypadfn* d) {
  image& p = d->picture;
  // Column 26 and rows 18 and 34 are written directly below, so a smaller picture has to be
  // refused.
  if (!p.pixels || p.width < 27 || p.height < 35) return;
  for (int32_t y = 0; y < p.height; ++y) p.pixels[y * p.width + 26] = 128;
  std::memset(p.pixels + 18 * p.width, 128, size_t(p.width));
  std::memset(p.pixels + 34 * p.width, 128, size_t(p.width));
}
gui_w_xypadfn pad_w{53, 53, 0, 127, 0, 127, 64, 64, pad_get, pad_set, "^HELP^", pad_draw, 0, {}, 64, 64, -1, -1};

// ---- the rest ---------------------------------------------------------------------------------

int32_t pingpong_get() { return clip() ? clip()->pingpong : 0; }
// Ping-pong and loop are stored in the clip table and not in P, so the setting stays with the clip
// when another one is selected.
void pingpong_set(int32_t v) {
  if (clip()) avi_clips[P.clip].pingpong = static_cast<uint8_t>(v);
}
int32_t loop_get() { return clip() ? clip()->loop : 0; }
void loop_set(int32_t v) {
  if (clip()) avi_clips[P.clip].loop = static_cast<uint8_t>(v);
}
const gui_cycle_entry pingpong_entries[2] = {{"#00#NORM#03#~166~loop", "^HELP^"}, {"#00#PONG#03#~166~loop", "^HELP^"}};
const gui_cycle_entry loop_entries[2] = {{"#03#~166~#05#~160~~161~", "^HELP^"}, {"#03#~166~#01#~162~~163~", "^HELP^"}};
gui_w_cycle pingpong_w{2, -1, pingpong_get, pingpong_set, pingpong_entries};
gui_w_cycle loop_w{2, -1, loop_get, loop_set, loop_entries};

gui_w_slider vbar(int32_t* v, int32_t lo, int32_t hi, uint8_t w) {
  return gui_slider_bar(0, "", w, 6, lo, hi, v, "");
}

gui_w_hook update_w{1 << GUI_MSG_UPDATE, panel_update};
gui_w_textfn title_w{{}, clip_title, 0, nullptr, "", 0};
gui_w_label fps_label_w{"FPS"};
gui_w_slider fps_w = vbar(&P.fps_scale, -128, 128, 3);
gui_w_toggle rand_w{&P.rand_frame, -1, "#03#rnd~166~#05#~160~~161~", "^HELP^", "#03#rnd~166~#01#~162~~163~", "^HELP^"};
gui_w_label x_label_w{"X"};
gui_w_slider xfade_time_w = vbar(&P.xfade_time, 0, 5000, 1);
gui_w_toggle xfade_w{&P.xfade, -1, "#03#xfd~166~#05#~160~~161~", "^HELP^", "#03#xfd~166~#01#~162~~163~", "^HELP^"};
gui_w_toggle mouse_w{&P.mouse_pos, -1, "#03#mpos~166~#05#~160~~161~", "^HELP^", "#03#mpos~166~#01#~162~~163~",
                     "^HELP^"};
gui_w_label scratch_label_w{"scratch"};
gui_w_picture time_w{nullptr, "", nullptr, time_update, 0};

// Holds 20 own rows, 6 grid rows and the end mark. Adding a widget means raising this size as well
// as that of rows.
gui_layout_row layout[27];
void make_layout() {
  bar_w = gui_w_custom{0, bar_draw, nullptr, nullptr, 0};
  preview_w.input = preview_input;
  time_w.picture = &aviplay_panel_state[0].pic_time;
  make_transport();
  // The bar stands before its three handles, since its black strips would otherwise paint over
  // them.
  const gui_layout_row rows[20] = {
      {GUI_W_HOOK, 0, 0, &update_w},          {GUI_W_PICTURE, 1, 0, &preview_w},
      {GUI_W_TEXTFN, 11, 6, &title_w},        {GUI_W_LABEL, 33, 0, &fps_label_w},
      {GUI_W_SLIDER, 33, 1, &fps_w},          {GUI_W_PICBUTTONS, 14, 3, &transport_w},
      {GUI_W_CUSTOM, 12, 0, &bar_w},          {GUI_W_HANDLE, 12, 0, &start_w},
      {GUI_W_HANDLE, 12, 0, &end_w},          {GUI_W_HANDLE, 12, 0, &pos_w},
      {GUI_W_TOGGLE, 25, 8, &rand_w},         {GUI_W_LABEL, 37, 0, &x_label_w},
      {GUI_W_SLIDER, 37, 1, &xfade_time_w},   {GUI_W_TOGGLE, 32, 8, &xfade_w},
      {GUI_W_TOGGLE, 39, 8, &mouse_w},        {GUI_W_LABEL, 39, 0, &scratch_label_w},
      {GUI_W_XYPADFN, 39, 1, &pad_w},         {GUI_W_PICTURE, 1, 8, &time_w},
      {GUI_W_CYCLE, 12, 8, &pingpong_w},      {GUI_W_CYCLE, 21, 8, &loop_w}};
  int n = 0;
  for (const auto& r : rows) layout[n++] = r;
  for (const auto& r : aviplay_grid_layout) layout[n++] = r;
  layout[n] = {-1, 0, 0, nullptr};
}

void release(aviplay_panel& s) {
  for (image* i : {&s.pic_buttons, &s.pic_icons, &s.pic_time, &s.pic_banks, &s.pic_info, &s.pic_corrupt, &s.miniature})
    img_free(i);
  // Zero is a real clip number in slots and playing_slot, so load_place has to run afterwards to
  // put the -1 marks back.
  std::memset(&s, 0, sizeof s);
}

void load_place(aviplay_panel& s) {
  img_load("sormandelix/gui/aviplay/buttons.tga", &s.pic_buttons, -1, -1);
  img_load("sormandelix/gui/aviplay/icons.tga", &s.pic_icons, -1, -1);
  img_load("sormandelix/gui/aviplay/banks.tga", &s.pic_banks, -1, -1);
  img_load("sormandelix/gui/aviplay/info.tga", &s.pic_info, -1, -1);
  img_load("sormandelix/gui/aviplay/corrupt.tga", &s.pic_corrupt, -1, -1);
  img_alloc8(&s.pic_time, 80, 8);
  s.bank_shown = -1;
  for (int32_t& v : s.slots) v = -1;
  s.playing_slot = -1;
  img_alloc32(&s.miniature, media_cell_w, media_cell_h);
}

// Clips that failed to open and have no thumbnail show the corrupt picture in the grid.
void give_corrupt_thumbs(const image& corrupt) {
  // The bytes are copied straight into a 32-bit thumbnail of the same size, so only a picture of
  // the matching kind will do.
  if (!corrupt.pixels || corrupt.kind != 2) return;
  for (int32_t i = 0; i < avi_clip_count; ++i) {
    avi_clip& c = avi_clips[i];
    if (c.thumb.pixels || !c.open_failed) continue;
    if (!img_alloc32(&c.thumb, corrupt.width, corrupt.height)) continue;
    // Each failed clip gets its own copy of the pixels, so its thumbnail does not depend on the
    // panel's picture, which the next build frees.
    std::memcpy(c.thumb.pixels, corrupt.pixels, size_t(img_bytes(&corrupt)));
  }
}
}  // namespace

void aviplay_build_panels(source_ctx* ctx) {
  // Both places are freed before either is loaded, because the widgets of both panels point at
  // pictures in place 0.
  for (aviplay_panel& s : aviplay_panel_state) release(s);
  media_previews_alloc(&avi_row_previews);
  for (int32_t k = 0; k < 2; ++k) {
    load_place(aviplay_panel_state[k]);
    if (k == 0) give_corrupt_thumbs(aviplay_panel_state[0].pic_corrupt);
    make_layout();
    src_panel_build(&aviplay_panels[k], "AVIPLAY", layout);
  }
  ctx->panel1 = &aviplay_panels[0];
  ctx->panel2 = &aviplay_panels[1];
}
