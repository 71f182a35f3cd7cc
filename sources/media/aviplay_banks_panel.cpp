// The clip player panel's bank grid: the clips of the row's bank on the keys of their slot
// letters, the playing clip as a live miniature with a blinking letter, and the bank choosers.
#include <cstring>

#include "core/clock.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"
#include "sources/media/aviplay.h"
#include "sources/media/aviplay_panel.h"

namespace {
aviplay_params& P = aviplay_live;
// Pixel shift of each row of ten, staggered like the rows of a keyboard.
constexpr int32_t row_shift[3] = {0, 7, 28};

// Gives the cell's corner relative to the grid, shift included. Slot 13 is column 3 of row 1, so x
// is 3 cell widths plus 7 and y is one cell height.
void cell_xy(int32_t i, int32_t* x, int32_t* y) {
  *x = (i % 10) * media_cell_w + row_shift[i / 10];
  *y = (i / 10) * media_cell_h;
}

// Declared ahead because grid_w needs their addresses and its callbacks are defined further down.
int32_t slot_used(int32_t i);
void slot_draw(int32_t i, int32_t, int32_t x, int32_t y, int32_t hover);
void slot_click(int32_t i, int32_t, int32_t);
int32_t slot_hit(int32_t i, int32_t x, int32_t y);
gui_w_icongrid grid_w{10, 3, 0, 0, slot_used, media_cell_w, media_cell_h, slot_draw, slot_click, slot_hit, "^HELP^", 0, 0, 0};

// Small marks in the corners of a cell: sound top right, previous clip bottom left, next clip
// bottom right, group top left. Both drawing paths call this last, so the marks lie over the
// picture.
void badges(const aviplay_panel& s, const avi_clip& c, int32_t x, int32_t y) {
  const uint32_t white = 0xFFFFFF;
  if (c.has_sound) gui_blit_keyed(x + 25, y + 2, 9, 9, &s.pic_info, 0, 0, white);
  if (c.prev[0]) gui_blit_keyed(x + 2, y + 17, 5, 9, &s.pic_info, 9, 0, white);
  if (c.next[0]) gui_blit_keyed(x + 29, y + 17, 5, 9, &s.pic_info, 13, 0, white);
  if (c.group[0]) gui_blit_keyed(x + 2, y + 2, 6, 7, &s.pic_info, 18, 1, white);
}

// Returns null for a slot number outside 0..29, an empty slot, or an index beyond the current
// table. The last check matters because slots are kept between rebuilds.
const avi_clip* slot_clip(const aviplay_panel& s, int32_t i) {
  const int32_t c = i >= 0 && i < 30 ? s.slots[i] : -1;
  return c >= 0 && c < avi_clip_count ? &avi_clips[c] : nullptr;
}

int32_t slot_used(int32_t i) { return slot_clip(aviplay_served(), i) != nullptr; }

// Expects x without the row's shift and adds it here, so the mouse area follows the staggered
// cells.
int32_t slot_hit(int32_t i, int32_t x, int32_t y) {
  const int32_t s = row_shift[i / 10];
  return gui_mouse_in(x + s, y, x + s + media_cell_w - 1, y + media_cell_h - 1);
}

void slot_draw(int32_t i, int32_t, int32_t x, int32_t y, int32_t hover) {
  const aviplay_panel& s = aviplay_served();
  // The playing cell belongs to playing_draw; painting it here too would cover the live miniature
  // with the still thumbnail.
  if (i == s.playing_slot) return;
  x += row_shift[i / 10];
  const avi_clip* c = slot_clip(s, i);
  if (!c) {
    static const uint8_t black[3] = {0, 0, 0};
    // A '?' in the letter table is a position without a key, so it is left unpainted. A real key
    // without a clip gets a black cell.
    if (avi_grid_letters[i] != '?') gui_fill_rect(x, y, media_cell_w, media_cell_h, black);
    return;
  }
  if (s.slots[i] != P.clip && c->thumb.pixels) gui_blit(x, y, -1, -1, &c->thumb, 0, 0);
  if (hover) media_cell_hover(x, y);
  // A clip that failed to open shows no letter, but it keeps its thumbnail and marks.
  if (!c->open_failed) media_key_letter(x + 13, y + 9, avi_grid_letters[i], media_row_letter_rgb(media_panel_row()));
  badges(s, *c, x, y);
}

void slot_click(int32_t i, int32_t, int32_t) {
  const int32_t c = aviplay_served().slots[i];
  if (c >= 0 && c < avi_clip_count) avi_clip_select(&P, c);
}

void playing_draw(int32_t x, int32_t y, gui_w_custom* d) {
  // Done before the early return, so it happens on every call. The blinking letter and the live
  // miniature change without any user input and depend on repeated drawing.
  d->pixel_countdown += redraw_count;
  const aviplay_panel& s = aviplay_served();
  const avi_clip* c = slot_clip(s, s.playing_slot);
  if (!c) return;
  int32_t cx, cy;
  cell_xy(s.playing_slot, &cx, &cy);
  x += cx;
  y += cy;
  if (s.miniature.pixels) gui_blit(x, y, -1, -1, &s.miniature, 0, 0);
  // cell_xy has already added the row's shift and slot_hit adds it again, so it is taken off
  // first. For slot 13 that is 7 pixels.
  if (slot_hit(s.playing_slot, x - row_shift[s.playing_slot / 10], y)) media_cell_hover(x, y);
  // The letter shows during the first half of each second since the clip took this slot: at 1250
  // ms the remainder is 250 and it is visible, at 1700 ms it is 700 and hidden.
  if ((eng_time_ms - s.playing_since) % 1000 < 500 && !c->open_failed)
    media_key_letter(x + 13, y + 9, avi_grid_letters[s.playing_slot], media_row_letter_rgb(media_panel_row()));
  badges(s, *c, x, y);
}

// ---- bank choosers ----------------------------------------------------------------------------

int32_t units_get(int32_t i) { return P.bank % 10 == i; }
// Replaces the last digit and keeps the tens: bank 47 with button 3 becomes 43.
void units_set(int32_t i) { P.bank = i + 10 * (P.bank / 10); }
// A bank outside 0..99 (a parameter line) shows the nearest tens option.
int32_t tens_get() { return P.bank < 0 ? 0 : P.bank > 99 ? 9 : P.bank / 10; }
// Replaces the tens and keeps the last digit: bank 47 with option 2 becomes 27.
void tens_set(int32_t t) { P.bank = P.bank % 10 + 10 * t; }
// Reports the middle option as the current one whatever the bank is, so the outer two act as plain
// step buttons.
int32_t step_get() { return 1; }
void step_set(int32_t o) {
  // Steps wrap around: down from 0 gives 99, up from 99 gives 0.
  if (o == 0) P.bank = P.bank <= 0 ? AVI_BANKS - 1 : P.bank - 1;
  else P.bank = P.bank >= AVI_BANKS - 1 ? 0 : P.bank + 1;
}

const gui_option tens_options[10] = {{"#01#00+", ""}, {"#01#10+", ""}, {"#01#20+", ""}, {"#01#30+", ""},
                                     {"#01#40+", ""}, {"#01#50+", ""}, {"#01#60+", ""}, {"#01#70+", ""},
                                     {"#01#80+", ""}, {"#01#90+", ""}};
const gui_option step_options[3] = {{"#01#-#00#/#01#+", ""}, {"#01#-#00#/#01#+", ""}, {"#01#-#00#/#01#+", ""}};
gui_w_choicefn tens_w{10, tens_get, tens_set, -1, tens_options};
gui_w_choicefn step_w{3, step_get, step_set, -1, step_options};

gui_w_picbuttons make_units() {
  gui_w_picbuttons d{};
  d.n = 10;
  d.y_off = -2;
  // The digit picture comes from the first panel's state, whichever panel is being served.
  d.picture = &aviplay_panel_state[0].pic_banks;
  d.look_h = 11;
  d.hovered = -1;
  d.get = units_get;
  d.set = units_set;
  // The ten digits sit side by side, 11 pixels each, so button 3 starts at 33.
  for (int32_t i = 0; i < 10; ++i) d.buttons[i] = {11 * i, 0, 11, 11, -1, 0, "^HELP^", -1, 0};
  return d;
}
gui_w_picbuttons units_w = make_units();
// The first value is a bit mask of messages; only the update message reaches aviplay_grid_map.
gui_w_hook map_w{1 << GUI_MSG_UPDATE, aviplay_grid_map};
gui_w_custom playing_w{0, playing_draw, nullptr, nullptr, 0};
}  // namespace

// A const at namespace scope is local to its file unless declared extern. The playing cell and the
// grid share the origin 1, 12 because cell_xy counts from the grid's corner.
extern const gui_layout_row aviplay_grid_layout[6] = {
    {GUI_W_HOOK, 0, 0, &map_w},          {GUI_W_CUSTOM, 1, 12, &playing_w},
    {GUI_W_ICONGRID, 1, 12, &grid_w},    {GUI_W_PICBUTTONS, 9, 10, &units_w},
    {GUI_W_CHOICEFN, 1, 10, &tens_w},    {GUI_W_CHOICEFN, 24, 10, &step_w}};

// Brings the slot table and the playing slot up to date, and asks for a redraw only if one of them
// changed. Slots are refilled when the bank differs from the one shown or when bank_shown is -1.
void aviplay_grid_map(int32_t) {
  aviplay_panel& s = aviplay_served();
  bool redraw = false;
  if (s.bank_shown == -1 || s.bank_shown != P.bank) {
    for (int32_t& v : s.slots) v = -1;
    for (int32_t i = 0; i < avi_clip_count; ++i) {
      if (avi_clips[i].bank != P.bank) continue;
      const char* at = std::strchr(avi_grid_letters, avi_clips[i].key);
      // The zero test is needed because strchr finds the string's terminator for key 0, giving an
      // index that is no letter. If two clips share a key, the later one in the table takes the
      // slot.
      if (avi_clips[i].key && avi_clips[i].key != '?' && at) s.slots[at - avi_grid_letters] = i;
    }
    s.bank_shown = P.bank;
    redraw = true;
  }
  const int32_t before = s.playing_slot;
  if (P.clip == -1) {
    s.playing_slot = -1;
  } else if (s.playing_slot == -1 || s.slots[s.playing_slot] != P.clip) {
    s.playing_slot = -1;
    for (int32_t i = 0; i < 30; ++i)
      if (s.slots[i] == P.clip) {
        s.playing_slot = i;
        // The blink is counted from here, so the letter starts out visible.
        s.playing_since = eng_time_ms;
        break;
      }
  }
  if (s.playing_slot != before) redraw = true;
  if (redraw) {
    // Both get the same value, which is no slot number, so a hover from the old contents does not
    // carry over.
    grid_w.hovered = grid_w.previous = -11;
    grid_w.countdown = redraw_count;
  }
}
