/*
 * Draws a time ruler with cue pictures and lets the mouse hover, click and drag the cues. The
 * scale gives the pixels per minute, which sets the visible span; position and duration give its
 * start. Drawing and hit testing share this mapping, so a cue is hit where it is drawn. Hovering
 * records the cue's id, time and x, and a drag works from those until the button is released.
 * Input only restarts the countdown, and update clears and redraws while it runs.
 */
#include <cstdint>

#include "gui/gui_font.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"
#include "gui/gui.h"

namespace {
const uint8_t minute_rgb[3] = {255, 192, 0};
const uint8_t tick_rgb[3] = {255, 255, 255};
const uint8_t dotted_rgb[3] = {0x20, 0x20, 0x20};
const uint8_t outer_rgb[3] = {255, 255, 255};
const uint8_t inner_rgb[3] = {0, 0, 0};
const uint8_t black_rgb[3] = {0, 0, 0};
constexpr int32_t label_w = 55;

int32_t clamp32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// The cue's time alone decides: a cue just before the start is dropped even if its picture would
// reach into the window.
bool visible(const gui_ruler_cue& c, int64_t start, int64_t span) {
  return c.picture && c.picture->pixels && c.time >= start && c.time < start + span;
}

// The label of time t, shown when it ends left of the ruler's right edge.
void label(gui_ruler_desc* d, int32_t x, int32_t y, int32_t v, int32_t w, int64_t t, bool minute) {
  // On a ruler 800 pixels wide, v 744 still gets a label and 745 does not.
  if (!d->label.pixels || v + label_w >= w) return;
  // One buffer serves every label, so the previous text is wiped first.
  for (int64_t i = 0, n = int64_t{d->label.width} * d->label.height; i < n; ++i) d->label.pixels[i] = 0;
  // Negative times print as zero; 3725004 ms prints as 01:02:05.004.
  const int64_t ms = t < 0 ? 0 : t;
  gui_image_printf(&d->label, 255, 3, 1, 0, "%02d:%02d:%02d.%03d", int32_t(ms / 3600000),
                   int32_t(ms % 3600000 / 60000), int32_t(ms % 60000 / 1000), int32_t(ms % 1000));
  if (minute) gui_blit_ramp(x, y, -1, -1, &d->label, 0, 0, minute_rgb);
  else gui_blit_grey(x, y, -1, -1, &d->label, 0, 0);
}

// The black area behind the ruler, kept on the surface (the fill refuses what crosses an edge).
void clear_area(int32_t x, int32_t y, int32_t w, int32_t h) {
  // The far corner is taken before x and y are clipped, so the right and bottom edges stay put: x
  // -5 with w 810 fills 0 to 805.
  int32_t x1 = x + w, y1 = y + h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x1 > gui_display_width - 1) x1 = gui_display_width - 1;
  if (y1 > gui_display_height - 1) y1 = gui_display_height - 1;
  if (x1 > x && y1 > y) gui_fill_rect(x, y, x1 - x, y1 - y, black_rgb);
}
}  // namespace

// Products of times and pixel widths pass 32 bits on long timelines: all in 64 bits.
int32_t gui_ruler_ppm(const gui_ruler_desc* d) {
  // Pixels per minute: a scale of 100 gives 1638.
  const int64_t p = (d->scale ? int64_t{*d->scale} : 0) * 16384 / 1000;
  // At least 1, because the span and the drag divide by this result.
  return p <= 0 ? 1 : clamp32(p);
}

// The width counts cells of 8 pixels, and 480000 is 8 times the 60000 ms of a minute: width 100 at
// 1638 pixels per minute spans 29304 ms.
int32_t gui_ruler_span_ms(const gui_ruler_desc* d) { return clamp32(int64_t{d->width} * 480000 / gui_ruler_ppm(d)); }

int32_t gui_ruler_start_ms(const gui_ruler_desc* d) {
  if (!d->position || !d->duration) return 0;
  // The position counts 2048ths of the duration: 512 in 60000 ms starts at 15000.
  return clamp32(int64_t{*d->position} * *d->duration / 2048);
}

int32_t gui_ruler_x(const gui_ruler_desc* d, int32_t time) {
  const int64_t span = gui_ruler_span_ms(d);
  if (span <= 0) return 0;
  const int64_t w = int64_t{d->width} * 8;
  return clamp32((int64_t{time} * w - w * gui_ruler_start_ms(d)) / span);
}

void gui_ruler_draw(int32_t x, int32_t y, gui_ruler_desc* d) {
  const int64_t p = gui_ruler_ppm(d), span = gui_ruler_span_ms(d), start = gui_ruler_start_ms(d);
  const int32_t w = d->width * 8, b = y + d->height * 8;
  const int32_t count = d->count ? d->count() : 0;
  gui_line_dotted(x, y, x + w - 1, y, 2, dotted_rgb);
  gui_line(x, b - 8, x + w - 1, b - 8, tick_rgb);
  // The minute at or before the start, so that the seconds of a partly visible first minute are
  // drawn too.
  int64_t t = start / 60000 * 60000;
  // The x of that minute, zero or negative: start 90000 with p 1638 gives t 60000 and u 819 - 1638
  // = -819.
  int64_t u = (60000 - (start - t)) * p / 60000 - p;
  do {
    for (int32_t i = 1; i <= 59; ++i) {
      const int64_t v = u + i * p / 60;
      if (v < 0 || v >= w) continue;
      const int32_t vx = static_cast<int32_t>(v);
      const int64_t tt = t + 1000 * i;
      int32_t top = b - 12, bottom = b - 8;
      if (i == 30) {
        label(d, x + vx, b - 6, vx, w, tt, false);
        top = b - 16;
        bottom = b - 1;
      } else if (i % 10 == 0) {
        // Labels thin out with the scale: ten-second ticks need more than 20 and single seconds
        // more than 200, while half minutes ask for one at any scale.
        if (d->scale && *d->scale > 20) label(d, x + vx, b - 6, vx, w, tt, false);
        bottom = b - 4;
      } else if (d->scale && *d->scale > 200) {
        label(d, x + vx, b - 6, vx, w, tt, false);
      }
      gui_line(x + vx, bottom, x + vx, top, tick_rgb);
    }
    if (u >= 0 && u < w) {
      const int32_t ux = static_cast<int32_t>(u);
      label(d, x + ux, b - 6, ux, w, t, true);
      gui_line(x + ux, b - 1, x + ux, b - 16, minute_rgb);
    }
    u += p;
    t += 60000;
  } while (u < w + p);
  for (int32_t i = 0; i < count && d->get; ++i) {
    gui_ruler_cue c{};
    d->get(i, &c);
    if (!visible(c, start, span)) continue;
    const int32_t px = gui_ruler_x(d, c.time);
    gui_blit(x + px, y + 16, -1, -1, c.picture, 0, 0);
    if (d->after_draw) d->after_draw(&c, x + px, y + 16);
    if (c.id == d->hovered_id) {
      gui_rect(x + px, y + 16, 40, 40, outer_rgb);
      gui_rect(x + px + 1, y + 17, 38, 38, inner_rgb);
    }
  }
}

void gui_ruler_hover(gui_ruler_desc* d) {
  const int32_t count = d->count ? d->count() : 0;
  if (count <= 0 || !d->get) return;
  const int64_t span = gui_ruler_span_ms(d), start = gui_ruler_start_ms(d);
  const int32_t old = d->hovered_id;
  bool clicked = false;
  d->hovered_id = -1;
  for (int32_t i = 0; i < count; ++i) {
    gui_ruler_cue c{};
    d->get(i, &c);
    // An id of -1 means no cue in hovered_id, so a cue carrying it can't be hovered.
    if (!visible(c, start, span) || c.id == -1) continue;
    const int32_t px = gui_ruler_x(d, c.time);
    if (!gui_mouse_in(px, 16, px + c.picture->width - 1, 16 + c.picture->height)) continue;
    d->hovered_id = c.id;
    d->hovered_time = c.time;
    d->hovered_x = px;
    if (gui_input.left_pressed && d->click) {
      d->click(&c);
      clicked = true;
    }
    break;
  }
  // A click restarts the countdown even if the hovered cue is the same, so changes made by the
  // callback get drawn.
  if (d->hovered_id != old || clicked) d->countdown = redraw_count;
}

// The time ruler: ticks and labels of the time window the scale and position choose, the cues'
// pictures at their times; a press on a cue selects it and dragging moves it in time.
void gui_ruler_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_ruler_desc*>(p);
  switch (msg) {
    case GUI_MSG_CREATE:
      d->label.pixels = nullptr;
      img_alloc8(&d->label, label_w, 8);
      d->hovered_id = -1;
      break;
    case GUI_MSG_DESTROY: gui_picture_free(&d->label); break;
    case GUI_MSG_DRAW: d->countdown = redraw_count; break;
    case GUI_MSG_UPDATE: {
      const int32_t scale = d->scale ? *d->scale : 0, position = d->position ? *d->position : 0;
      if (scale != d->last_scale || position != d->last_position) {
        d->countdown = redraw_count;
        d->last_scale = scale;
        d->last_position = position;
      }
      if (d->countdown > 0) {
        const int32_t x0 = 8 * gui_origin.col, y0 = 8 * gui_origin.row;
        clear_area(x0 - 5, y0, 8 * d->width + 10, 8 * d->height);
        gui_ruler_draw(x0, y0, d);
        --d->countdown;
      }
      break;
    }
    case GUI_MSG_INPUT:
      if (!gui_capture.held) {
        // Must run before the press test, as it sets the hovered id, time and x that the drag
        // starts from.
        gui_ruler_hover(d);
        if (d->hovered_id != -1 && gui_input.left_pressed) {
          gui_capture.held = 1;
          d->grab_x = gui_input.x;
        }
      } else if (!gui_input.left_held) {
        gui_capture.held = 0;
      } else {
        const int32_t w = 8 * d->width, x = gui_input.x;
        // Measured from the press point while hovered_time stays fixed, so rounding doesn't add up
        // over a drag. A cue stops at x 0 on the left, and a mouse beyond the right edge puts it 8
        // pixels short of that edge.
        int64_t shift;
        if (x < 0) shift = -d->hovered_x;
        else if (x < w) shift = x - d->grab_x < -d->hovered_x ? -d->hovered_x : x - d->grab_x;
        else shift = w - d->hovered_x - 8;
        // Turns pixels back into time: a shift of 819 at 1638 pixels per minute is 30000 ms.
        if (d->move) d->move(d->hovered_id, clamp32(d->hovered_time + shift * 60000 / gui_ruler_ppm(d)));
        d->countdown = redraw_count;
      }
      break;
    default: break;  // hide frees nothing: the label picture is drawn again later
  }
}
