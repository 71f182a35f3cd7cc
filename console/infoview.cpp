// INFOVIEW: five small monitor pages (colour histogram of the output, empty, recorded events,
// log lines, MIDI monitor), each repainted only when its data changed (the histogram always).
#include <cstdio>
#include <cstring>

#include "control/control.h"
#include "control/midi_in.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/histogram.h"
#include "gui/gui_art.h"
#include "gui/gui_font.h"
#include "console/gui_main.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

// Paints the selected monitor page into an off-screen picture and copies it into its window. At
// each update message the hook compares the page's data with the stamp of what was last painted
// and arms the page widget if they differ. That widget's draw clears the picture, repaints it,
// stores the new stamp where the page keeps one, and blits. Selecting a tab resets the stamp and
// arms both frame and page.
int32_t gui_infoview_page = 0;
// Its meaning depends on the page: the address of the list's tail on page 2, the log serial on
// page 3, the MIDI line count on page 4. It must be reset when the page changes, since values of
// different pages cannot be compared.
intptr_t gui_infoview_shown = -1;
int32_t gui_infoview_scroll = 0;
image gui_infoview_text{}, gui_infoview_histo{}, gui_infoview_tabs{};
uint8_t gui_infoview_shade[34][34];
gui_window gui_infoview_window{};

namespace {
// The histogram bin that each of the 148 picture columns shows, filled by the builder.
int32_t bins[148];

void frame_draw(int32_t x, int32_t y, gui_w_custom*);
void page_draw(int32_t x, int32_t y, gui_w_custom*);
void hook(int32_t bit);

gui_w_hook w_hook{(1 << GUI_MSG_UPDATE) | (1 << GUI_MSG_INPUT), hook};
gui_w_custom w_frame{-1, frame_draw, nullptr, nullptr, 0};
gui_w_custom w_page{-1, page_draw, nullptr, nullptr, 0};
gui_w_tabs w_tabs{};

constexpr uint32_t outline_colours[5] = {0xE2D008, 0x658A00, 0xD87A00, 0x088DE2, 0xB61769};

void rgb_of(uint32_t c, uint8_t* rgb) {
  rgb[0] = uint8_t(c >> 16);
  rgb[1] = uint8_t(c >> 8);
  rgb[2] = uint8_t(c);
}

void frame_draw(int32_t x, int32_t y, gui_w_custom*) {
  uint8_t rgb[3];
  const int32_t p = gui_infoview_page;
  rgb_of(p >= 0 && p <= 4 ? outline_colours[p] : 0xFFFFFF, rgb);
  gui_rect(x, y + 4, 152, 44, rgb);
  // Fills the 3-pixel gaps between the tabs: 76 to 78, for example, lies between the tab ending at
  // 75 and the one starting at 79.
  for (int32_t sx : {32, 76, 110, 129}) gui_blit(x + sx, y + 4, 3, 7, &gui_infoview_tabs, 32, 0);
}

void text(int32_t x, int32_t y, const char* t) { gui_image_print_text(&gui_infoview_text, 200, x, y, 0, t); }

void paint_histogram() {
  // Without an output frame or a picture the page keeps the blank that gui_infoview_paint has just
  // cleared.
  if (!frame_output || !gui_infoview_histo.pixels) return;
  static int32_t h[histogram_bins];
  gfx_histogram_rgb(h, frame_output);
  gfx_histogram_scale(h, 33);
  auto* px = reinterpret_cast<uint32_t*>(gui_infoview_histo.pixels);
  const int32_t w = gui_infoview_histo.width;
  for (int32_t r = 0; r < 34; ++r)
    for (int32_t i = 0; i < 148; ++i) {
      // Holds the level inside the 34 entries of a shade row, whatever the scaling returns.
      auto clamp = [](int32_t v) { return v < 0 ? 0 : v > 33 ? 33 : v; };
      // The array holds blue from 0, green from 256 and red from 512, so one bin number serves all
      // three.
      const int32_t b = bins[i];
      const uint32_t B = gui_infoview_shade[r][clamp(h[b])], G = gui_infoview_shade[r][clamp(h[256 + b])],
                     R = gui_infoview_shade[r][clamp(h[512 + b])];
      px[r * w + i] = 0xFF000000u | R << 16 | G << 8 | B;
    }
}

void paint_records() {
  if (rec_recording_off) {
    text(40, 20, "RECORD DISABLED");
    return;
  }
  const rec_event* first = &rec_list.head;
  const rec_event* due = rec_last_due(eng_time_ms);
  if (due) {
    const rec_event* e = due;
    // Starts at the newest event already due and walks back in time, from the bottom row at y 28
    // up to y 0.
    for (int32_t k = 0; k < 5 && e; ++k) {
      char t[24], line[400];
      rec_format_time(t, e->time);
      if (e->value)
        std::snprintf(line, sizeof line, "%s,%s,%s", t, e->name ? e->name : "", e->value);
      else
        std::snprintf(line, sizeof line, "%s,%s", t, e->name ? e->name : "");
      text(0, 28 - 7 * k, line);
      // The head is drawn like the others, but its prev must not be followed.
      if (e == first) break;
      e = e->prev;
    }
  }
  gui_infoview_shown = reinterpret_cast<intptr_t>(rec_list.tail);
}

// Copies of the lines under the log's lock: the ring may drop one while another thread logs.
void paint_log() {
  // Read before the lines are copied: a line logged in between leaves the stamp behind the log, so
  // the next update paints again. Read afterwards, it could mark an unseen line as shown.
  const uint64_t serial = log_serial();
  char lines[5][log_line_max];
  const int32_t n = log_copy_newest(gui_infoview_scroll, 5, lines);
  // Fewer than five lines may come back; the rows above them stay blank.
  for (int32_t k = 0; k < n; ++k) text(0, 28 - 7 * k, lines[k]);
  gui_infoview_shown = static_cast<intptr_t>(serial);
}

void paint_midi() {
  if (midi_in_count == 0) {
    text(40, 14, "NO MIDI PRESENT");
    return;
  }
  for (int32_t k = 0; k < 5; ++k) {
    // The last array entry goes on the bottom row, and earlier entries go above it.
    const midi_monitor_line& l = midi_monitor.lines[midi_monitor_lines - 1 - k];
    const int32_t tag_len = static_cast<int32_t>(std::strlen(l.value));
    // Right-aligns the tag so that it ends at x 18, at 6 pixels a character: three characters
    // start at x 0 and one at x 12. The name follows at x 24.
    gui_image_print_text(&gui_infoview_text, 200, 18 - 6 * tag_len, 28 - 7 * k, 1, l.value);
    text(24, 28 - 7 * k, l.name);
  }
  gui_infoview_shown = static_cast<intptr_t>(midi_monitor.count);
}

void page_draw(int32_t x, int32_t y, gui_w_custom*) {
  gui_infoview_paint();
  // The histogram is a 32-bit picture and the text pages share an 8-bit one, hence the two blits.
  if (gui_infoview_page == 0)
    gui_blit(x + 2, y + 12, 148, 35, &gui_infoview_histo, 0, 0);
  else
    gui_blit_grey(x + 2, y + 12, 148, 35, &gui_infoview_text, 0, 0);
}

void hook(int32_t bit) {
  if (bit == 1 << GUI_MSG_UPDATE) {
    bool due = false;
    // Page 1 has no data, so it falls to the default and is not repainted by updates.
    switch (gui_infoview_page) {
      case 0: due = true; break;
      case 2: due = gui_infoview_shown != reinterpret_cast<intptr_t>(rec_list.tail); break;
      case 3: due = gui_infoview_shown != static_cast<intptr_t>(log_serial()); break;
      case 4: due = gui_infoview_shown != static_cast<intptr_t>(midi_monitor.count); break;
      default: break;
    }
    if (due) w_page.pixel_countdown = redraw_count;
  } else if (bit == 1 << GUI_MSG_INPUT && gui_input.kind == 0) {
    if (gui_infoview_page == 3 && gui_input.wheel) {
      // A stamp of 0 differs from the serial once something has been logged, so the next update
      // repaints at the new offset.
      gui_infoview_shown = 0;
      // With left Ctrl held a wheel step counts five lines; the result is stopped at 0 below.
      gui_infoview_scroll += gui_input.wheel * (app_input.left_ctrl ? 5 : 1);
    }
    if (gui_infoview_scroll < 0) gui_infoview_scroll = 0;
  }
}

void tabs_make() {
  static const int32_t x0[5] = {0, 35, 79, 113, 132}, x1[5] = {32, 75, 109, 128, 151};
  w_tabs = gui_w_tabs{};
  w_tabs.n = 5;
  w_tabs.x_off = 0;
  w_tabs.y_off = 4;
  w_tabs.picture = &gui_infoview_tabs;
  w_tabs.look_offset = 7;
  w_tabs.selected = gui_infoview_page;
  w_tabs.click = gui_infoview_select;
  w_tabs.countdown = -1;
  for (int32_t i = 0; i < 5; ++i) w_tabs.zones[i] = {x0[i], 0, x1[i], 6, "^HELP^"};
}
}  // namespace

void gui_infoview_paint() {
  if (gui_infoview_page == 0) {
    // Clears 35 of the picture's 42 rows, as many as page_draw copies.
    if (gui_infoview_histo.pixels) std::memset(gui_infoview_histo.pixels, 0, size_t(gui_infoview_histo.width) * 35 * 4);
    paint_histogram();
    return;
  }
  // Clearing comes first because the painters write just their text; for page 1 the clear is the
  // whole page.
  if (gui_infoview_text.pixels) std::memset(gui_infoview_text.pixels, 0, size_t(img_bytes(&gui_infoview_text)));
  switch (gui_infoview_page) {
    case 2: paint_records(); break;
    case 3: paint_log(); break;
    case 4: paint_midi(); break;
    default: break;
  }
}

// The index is stored unchecked. The painters draw nothing for an unknown page, and the frame
// turns white. The log's scroll offset is kept.
void gui_infoview_select(int32_t index) {
  gui_infoview_page = index;
  w_frame.pixel_countdown = redraw_count;
  w_page.pixel_countdown = redraw_count;
  gui_infoview_shown = -1;
}

void gui_infoview_build() {
  // The old pictures are freed before new ones are allocated, so the builder can run again without
  // leaking them.
  img_free(&gui_infoview_text);
  img_free(&gui_infoview_histo);
  gui_infoview_text = image{};
  gui_infoview_histo = image{};
  img_alloc8(&gui_infoview_text, 152, 35);
  img_alloc32(&gui_infoview_histo, 152, 42);
  gui_art_load("winfoview_sel.tga", &gui_infoview_tabs);
  // Spreads 256 bins over 148 columns, ends included: column 0 shows bin 0, column 73 bin 126 and
  // column 147 bin 255. The bins between are skipped, not summed.
  for (int32_t i = 0; i < 148; ++i) bins[i] = i * 255 / 147;
  for (int32_t r = 0; r < 34; ++r)
    for (int32_t h = 0; h < 34; ++h) {
      // j is the row's height above the bottom. A bar of level h is black above its top and
      // brightens downwards over 16 rows: for h 20, height 20 gives 239 / 16 = 14, height 10 gives
      // 2789 / 16 = 174, and heights 4 and below give 255. Bars under 16 fade over their own
      // length, so h 7 reaches 223 at the bottom.
      const int32_t j = 33 - r;
      int32_t v;
      if (h < j) v = 0;
      else if (h < 16) v = 255 * (h - j) / (h + 1);
      else if (h < j + 16) v = (255 * (h - j) + 239) / 16;
      else v = 255;
      gui_infoview_shade[r][h] = uint8_t(v);
    }
  gui_infoview_page = 0;
  gui_infoview_shown = -1;
  gui_infoview_scroll = 0;
  // Takes the selected tab from gui_infoview_page, so the page must be reset before this call.
  tabs_make();
  gui_window_release(&gui_infoview_window);
  gui_window_create(&gui_infoview_window, "INFOVIEW", 20 * gui_preview_col + 61, 89, 19, 6);
  gui_window_enlist(&gui_infoview_window);
  // The tabs are added after the frame so that they draw over its top edge.
  gui_window_add(&gui_infoview_window, 0, 0, &w_hook, GUI_W_HOOK);
  gui_window_add(&gui_infoview_window, 0, 0, &w_frame, GUI_W_CUSTOM);
  gui_window_add(&gui_infoview_window, 0, 0, &w_page, GUI_W_CUSTOM);
  gui_window_add(&gui_infoview_window, 0, 0, &w_tabs, GUI_W_TABS);
  gui_window_create_widgets(&gui_infoview_window);
  gui_window_draw(&gui_infoview_window);
}
