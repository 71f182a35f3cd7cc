// The slide show's two panels: the row's preview, the current bank's name, times, order and
// transition, the row's scroll and pause, and the key grid of bank thumbnails.
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "gui/src_panel.h"
#include "gfx/icon.h"
#include "sources/media/media_panel.h"
#include "sources/media/slider.h"

// Two windows are built from one shared set of widget descriptors; what differs between them is
// kept in state, picked by media_panel_place(). slider_panel_build() needs the banks loaded first,
// because it turns their keys into slider_cell_map, which drawing, clicking and the hook all read.
// On an update the hook follows the live block's bank: it finds the bank's cell, restarts the
// blink and refreshes the row's preview and icon. The controls write straight to the live block or
// the current bank, so a clicked cell becomes the selected one only at the next hook.
gui_window slider_panels[2];
// Bank index for each grid cell, or -1 for a cell without a bank.
int32_t slider_cell_map[40];

namespace {
// One character per cell, ten to a row; '?' fills the places without a key, and cell_draw() paints
// nothing there while they are disabled.
constexpr char grid_keys[] = "1234567890QWERTYUIOPASDFGHJKL?ZXCVBNM???";
constexpr int32_t row_shift[4] = {0, 0, 7, 28};
// Widget steps of the time controls.
constexpr int32_t step_ms = 40;

// The selected cell (-1 for none), its small picture, and the engine time in ms at which it became
// selected.
struct panel_state {
  int32_t selected;
  image icon;
  int32_t since;
};
panel_state state[2];
media_previews previews;

slider_params& P() { return *slider_live_block(); }
panel_state& S() { return state[media_panel_place()]; }
// Null when the live index lies outside the bank list, so callers must test the result.
slider_bank* bank() {
  const int32_t b = P().bank;
  return b >= 0 && b < slider_bank_count ? &slider_banks[b] : nullptr;
}

// Cell 25 is column 5 of row 2, so x is 5 * media_cell_w + 7 and y is 2 * media_cell_h.
void cell_xy(int32_t cell, int32_t* x, int32_t* y) {
  *x = (cell % 10) * media_cell_w + row_shift[cell / 10];
  *y = (cell / 10) * media_cell_h;
}

// ---- bank values ------------------------------------------------------------------------------

char name_text[64];
const char* bank_name(uintptr_t, uint8_t*) {
  const slider_bank* b = bank();
  if (!b) {
    std::snprintf(name_text, sizeof name_text, "~174~none~175~%-33s", "");
    return name_text;
  }
  char n[34];
  std::snprintf(n, sizeof n, "%.33s", b->name);
  for (char* c = n; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  // Padding keeps the text 33 characters wide whatever the name's length. The upper-casing was
  // done on the copy in n, so the bank's own name is unchanged.
  std::snprintf(name_text, sizeof name_text, "%-33s", n);
  return name_text;
}

// Times are held in ms and shown in whole steps, rounded down: 1990 ms reads as 49.
int32_t still_get() { return bank() ? bank()->still_ms / step_ms : 0; }
int32_t cross_get() { return bank() ? bank()->cross_ms / step_ms : 0; }
// The slot (still + cross) never drops below 1 ms: the still time has one step at least, and
// a cross time set while the still time is 0 brings the still time up to one step.
void still_set(int32_t v) {
  // The clamp works in steps, so the stored time runs from 40 to 20000 ms.
  if (slider_bank* b = bank()) b->still_ms = (v < 1 ? 1 : v > 500 ? 500 : v) * step_ms;
}
void cross_set(int32_t v) {
  slider_bank* b = bank();
  if (!b) return;
  b->cross_ms = (v < 0 ? 0 : v > 500 ? 500 : v) * step_ms;
  if (int64_t{b->still_ms} + b->cross_ms < 1) b->still_ms = step_ms;
}
int32_t rand_get() { return bank() ? bank()->rand : 0; }
void rand_set(int32_t v) {
  if (slider_bank* b = bank()) b->rand = v ? 1 : 0;
}
int32_t mode_get() { return bank() ? bank()->transition : 0; }
void mode_set(int32_t v) {
  if (slider_bank* b = bank()) b->transition = static_cast<uint8_t>(v < 0 ? 0 : v > 2 ? 2 : v);
}

// ---- the grid ---------------------------------------------------------------------------------

int32_t cell_enabled(int32_t cell) { return cell >= 0 && cell < 40 && slider_cell_map[cell] != -1; }

// Expects x without the row's shift and adds it here; a caller holding a shifted x takes the shift
// off first, as selected_draw() does.
int32_t cell_hit(int32_t cell, int32_t x, int32_t y) {
  const int32_t s = row_shift[cell / 10];
  return gui_mouse_in(x + s, y, x + s + media_cell_w - 1, y + media_cell_h - 1);
}

void cell_draw(int32_t cell, int32_t enabled, int32_t x, int32_t y, int32_t hover) {
  // selected_draw() paints this cell with its own icon and blinking letter, so the grid must leave
  // it alone.
  if (cell == S().selected) return;
  x += row_shift[cell / 10];
  if (!enabled) {
    static const uint8_t black[3] = {0, 0, 0};
    if (grid_keys[cell] != '?') gui_fill_rect(x, y, media_cell_w, media_cell_h, black);
    return;
  }
  const int32_t b = slider_cell_map[cell];
  // Between a click and the next hook the new bank's cell is not yet the selected one; its
  // thumbnail is already left out here.
  if (b != P().bank && slider_banks[b].thumb.pixels) gui_blit(x, y, -1, -1, &slider_banks[b].thumb, 0, 0);
  if (hover) media_cell_hover(x, y);
  media_key_letter(x + 13, y + 9, grid_keys[cell], media_row_letter_rgb(media_panel_row()));
}

void cell_click(int32_t cell, int32_t, int32_t) {
  if (!cell_enabled(cell)) return;
  const int32_t b = slider_cell_map[cell];
  if (!slider_banks[b].has_pictures) return;
  // The slots are emptied while the live block still names the old bank; only then does the new
  // one start, from time 0 and unpaused. Clicking the current bank restarts it too.
  slider_slots_empty(&P());
  P().bank = b;
  P().time_ms = 0;
  P().paused = 0;
}

void selected_draw(int32_t x, int32_t y, gui_w_custom* d) {
  d->pixel_countdown += redraw_count;
  const panel_state& s = S();
  if (s.selected < 0) return;
  int32_t cx, cy;
  cell_xy(s.selected, &cx, &cy);
  if (s.icon.pixels) gui_blit(x + cx, y + cy, -1, -1, &s.icon, 0, 0);
  if (cell_hit(s.selected, x + cx - row_shift[s.selected / 10], y + cy)) media_cell_hover(x + cx, y + cy);
  // The letter shows for the first half of each second since selection: after 2300 ms the
  // remainder is 300 and it is drawn, after 2700 ms it is 700 and it is not.
  if ((eng_time_ms - s.since) % 1000 < 500)
    media_key_letter(x + cx + 13, y + cy + 9, grid_keys[s.selected], media_row_letter_rgb(media_panel_row()));
}

void placeholder(int32_t x, int32_t y, gui_w_custom* d) {
  // With a bank present nothing is painted, but the countdown is topped up so that redraws remain
  // for the pattern once the bank is gone.
  if (bank()) {
    d->pixel_countdown += redraw_count;
    return;
  }
  gui_fill_pattern(x, y, 80, 60, 10);
}

// ---- descriptors ------------------------------------------------------------------------------

void hook(int32_t);
gui_w_hook hook_w{1 << GUI_MSG_UPDATE, hook};
gui_w_custom placeholder_w{0, placeholder, nullptr, nullptr, 0};
gui_w_picture preview_w{nullptr, "^HELP^", nullptr, nullptr, 0};
gui_w_label bank_label_w{"bank:"};
gui_w_textfn name_w{{}, bank_name, 0, nullptr, "", 0};
// Each knob shares its getter and setter with the number beside it, so both show and change the
// same value.
gui_w_knobfn cross_knob_w{"", 0, 500, cross_get, cross_set, -1, "", 0, {}};
gui_w_numberfn cross_num_w{"~169~~170~CROSS", 0, 500, cross_get, cross_set, -1, ""};
gui_w_knobfn still_knob_w{"", 1, 500, still_get, still_set, -1, "", 0, {}};
gui_w_numberfn still_num_w{"~169~~170~STILL", 1, 500, still_get, still_set, -1, ""};
const gui_cycle_entry rand_entries[2] = {{"rand~166~#05#~160~~161~", "^HELP^"}, {"rand~166~#01#~162~~163~", "^HELP^"}};
gui_w_cycle rand_w{2, -1, rand_get, rand_set, rand_entries};
const gui_option mode_options[3] = {{"crs", ""}, {"ads", ""}, {"lum", ""}};
gui_w_choicefn mode_w{3, mode_get, mode_set, -1, mode_options};
// The address is taken once, during static initialization, so slider_live_block() must already
// work then and keep returning the same block.
gui_w_toggle scroll_w{&slider_live_block()->scroll, -1, "scroll~166~#05#~160~~161~", "^HELP^",
                      "scroll~166~#01#~162~~163~", "^HELP^"};
gui_w_toggle pause_w{&slider_live_block()->paused, -1, "pause~166~#05#~160~~161~", "^HELP^",
                     "pause~166~#01#~162~~163~", "^HELP^"};
gui_w_custom selected_w{0, selected_draw, nullptr, nullptr, 0};
gui_w_icongrid grid_w{10, 4, 0, 0, cell_enabled, media_cell_w, media_cell_h, cell_draw, cell_click, cell_hit,
                      "^HELP^", 0, 0, 0};

// The placeholder and the preview share one position, as do the selected cell and the grid, whose
// cells must line up. The -1 row ends the list.
const gui_layout_row layout[] = {
    {GUI_W_HOOK, 0, 0, &hook_w},          {GUI_W_CUSTOM, 1, 0, &placeholder_w},
    {GUI_W_PICTURE, 1, 0, &preview_w},    {GUI_W_LABEL, 12, 0, &bank_label_w},
    {GUI_W_TEXTFN, 12, 1, &name_w},       {GUI_W_KNOBFN, 23, 3, &cross_knob_w},
    {GUI_W_NUMBERFN, 23, 6, &cross_num_w}, {GUI_W_KNOBFN, 12, 3, &still_knob_w},
    {GUI_W_NUMBERFN, 12, 6, &still_num_w}, {GUI_W_CYCLE, 39, 3, &rand_w},
    {GUI_W_CHOICEFN, 39, 4, &mode_w},     {GUI_W_TOGGLE, 37, 5, &scroll_w},
    {GUI_W_TOGGLE, 38, 6, &pause_w},      {GUI_W_CUSTOM, 1, 8, &selected_w},
    {GUI_W_ICONGRID, 1, 8, &grid_w},      {-1, 0, 0, nullptr}};

void hook(int32_t) {
  panel_state& s = S();
  const int32_t r = media_panel_row();
  if (!bank()) {
    preview_w.countdown = 0;
    s.selected = -1;
    return;
  }
  int32_t cell = -1;
  for (int32_t c = 0; c < 40; ++c)
    if (slider_cell_map[c] == P().bank) {
      cell = c;
      break;
    }
  // A new selection restarts the blink with the letter visible and redraws the grid, because
  // cell_draw() now skips a different cell.
  if (cell != -1 && cell != s.selected) {
    s.selected = cell;
    s.since = eng_time_ms;
    grid_w.hovered = grid_w.previous = -11;
    grid_w.countdown = redraw_count;
  }
  // The selection is already up to date here; only the preview and icon need a row from 0 to 3.
  if (r < 0 || r > 3) return;
  preview_w.picture = &previews.pic[r];
  preview_w.countdown = redraw_count;
  media_preview_refresh(&previews, r);
  // Made after the refresh, so the icon is scaled from the same picture the preview shows.
  if (s.selected != -1 && previews.pic[r].pixels) img_remap_36x27(&s.icon, &previews.pic[r]);
  if (placeholder_w.pixel_countdown == 0) placeholder_w.pixel_countdown = redraw_count;
}
}  // namespace

void slider_preview_store(int32_t row, const uint32_t* frame) { media_preview_store(&previews, row, frame); }

void slider_panel_build(source_ctx* ctx) {
  media_previews_alloc(&previews);
  // Cleared first, so a rebuild leaves no cell pointing at a bank from an earlier list.
  for (int32_t& c : slider_cell_map) c = -1;
  for (int32_t b = 0; b < slider_bank_count; ++b) {
    if (!slider_banks[b].key) continue;
    // Key 'Q' lands in cell 10, the start of row 1. A key not in grid_keys gets no cell, and of
    // two banks with the same key the later one keeps it.
    for (int32_t c = 0; c < 40; ++c)
      if (grid_keys[c] == slider_banks[b].key) slider_cell_map[c] = b;
  }
  for (int32_t k = 0; k < 2; ++k) {
    state[k].selected = -1;
    state[k].since = 0;
    // Icons from an earlier build are kept, not allocated again.
    if (!state[k].icon.pixels) img_alloc32(&state[k].icon, media_cell_w, media_cell_h);
    src_panel_build(&slider_panels[k], "SLIDER", layout);
  }
  ctx->panel1 = &slider_panels[0];
  ctx->panel2 = &slider_panels[1];
}
