// POSTEFFECTS PIPELINE: the diagram of the live block's sixty labels at their positions, joined
// in pipeline order from the pipe-in picture to the pipe-out picture, and the label drag.
#include "console/pfx_pipeline.h"

#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"
#include "console/pfx_page_art.h"
#include "console/pfx_page_back.h"
#include "console/pfx_windows.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/host/source_host.h"


namespace {
// Draws the effect chain as a diagram and lets the operator drag its labels, which changes the
// order. Positions and order both live in pe_live_block: drawing reads them, while a drag writes a
// new position, has the order sorted again and asks for a redraw. A set gui_pfx_pipeline_dirty is
// turned into the same redraw request by the update hook. The page and its pictures are made on
// the first request and kept until release, with built guarding both ends.
gui_window page{};
bool built = false;
image pic_in{}, pic_out{}, pic_order{};

// Lasts from press to release. The grab offset is the pointer's distance from the label's top left
// corner, so the label does not jump when the drag starts.
struct drag_state {
  uint8_t on;
  int32_t effect;
  int32_t grab_x, grab_y;
};
drag_state drag{};

constexpr uint8_t connector_rgb[3] = {200, 200, 200};
constexpr uint8_t active_rgb[3] = {255, 160, 0};
constexpr uint8_t black[3] = {0, 0, 0};

// The labels are the editor's pictures (gui_pfx_labels): framed, or highlighted when active.
int32_t label_w(int32_t e) { return gui_pfx_labels[e].w; }

void hook(int32_t);
void back_draw(int32_t x, int32_t y, gui_w_custom*);
void back_cells(int32_t col, int32_t row, gui_w_custom*) { gui_pfx_page_cells(col, row); }
void diagram_draw(int32_t x, int32_t y, gui_w_custom*);
void diagram_input(int32_t x, int32_t y, gui_w_custom*);

gui_w_hook w_hook{1 << GUI_MSG_UPDATE, hook};
gui_w_custom w_back{-1, back_draw, back_cells, nullptr, 0};
gui_w_custom w_diagram{-1, diagram_draw, nullptr, diagram_input, 0};
gui_w_button w_reset{"#09#~175~RST~134~", gui_pfx_page_reset, "^HELP^"};

const gui_layout_row layout[] = {
    {GUI_W_HOOK, 0, 0, &w_hook},
    {GUI_W_CUSTOM, 0, 0, &w_back},
    {GUI_W_CUSTOM, 0, 0, &w_diagram},
    {GUI_W_BUTTON, 41, 52, &w_reset},
    {-1, 0, 0, nullptr},
};

// Clearing the flag matters: left set, it would refill the countdown on every update and the
// diagram would never settle.
void hook(int32_t) {
  if (!gui_pfx_pipeline_dirty) return;
  w_diagram.pixel_countdown = redraw_count;
  gui_pfx_pipeline_dirty = 0;
}

void back_draw(int32_t x, int32_t y, gui_w_custom* d) {
  if (!gui_pfx_page_back_due(d)) return;
  gui_pfx_page_back(x, y);
  gui_blit_grey_keyed(x + 166, y + 2, -1, -1, &pic_in, 0, 0, 0);
  gui_blit_grey_keyed(x + 166, y + 401, -1, -1, &pic_out, 0, 0, 0);
  gui_blit_grey_keyed(x + 334, y + 7, -1, -1, &pic_order, 0, 0, 0);
}

// An entry outside the effect range counts as effect 0, so a bad order (-1, or pe_effect_count
// itself) cannot index past the label and position tables.
int32_t order_at(const pe_settings& b, int32_t k) {
  const int32_t e = b.order[k];
  return e >= 0 && e < pe_effect_count ? e : 0;
}

void diagram_draw(int32_t X, int32_t Y, gui_w_custom*) {
  const pe_settings& b = pe_live_block;
  // Wipes the old diagram. 378 rows from row 23 end at row 400, just above the pipe-out picture at
  // 401, so the background need not be redrawn after a drag.
  gui_fill_rect(X + 8, Y + 23, gui_pfx_pipe_w, 378, black);
  const int32_t ox = X + 8, oy = Y + 31;
  const int32_t first = order_at(b, 0), last = order_at(b, pe_effect_count - 1);
  gui_line_dotted(X + 186, Y + 23, ox + b.pos[first].x + label_w(first) / 2, oy - 1 + b.pos[first].y, 2,
                  connector_rgb);
  gui_line_dotted(ox + b.pos[last].x + label_w(last) / 2, oy + 9 + b.pos[last].y, X + 186, Y + 401, 2,
                  connector_rgb);
  for (int32_t k = 0; k + 1 < pe_effect_count; ++k) {
    const int32_t a = order_at(b, k), c = order_at(b, k + 1);
    const pe_pos A = b.pos[a], B = b.pos[c];
    const int32_t wa = label_w(a), wb = label_w(c);
    // Labels standing clear of each other sideways are joined at their facing edges, at mid
    // height. With A.x 10 and width 40, a B.x of 60 passes 50 and the line runs from 50 to 60; a
    // B.x of 30 overlaps, so the line goes from A's bottom centre to B's top centre.
    if (B.x > A.x + wa)
      gui_line_dotted(ox + A.x + wa, oy + 4 + A.y, ox + B.x, oy + 4 + B.y, 2, connector_rgb);
    else if (A.x > B.x + wb)
      gui_line_dotted(ox + B.x + wb, oy + 4 + B.y, ox + A.x, oy + 4 + A.y, 2, connector_rgb);
    else
      gui_line_dotted(ox + A.x + wa / 2, oy + 9 + A.y, ox + B.x + wb / 2, oy - 1 + B.y, 2, connector_rgb);
  }
  // Labels are drawn after the connectors so that they cover the line ends. An effect without an
  // active function is shown as inactive.
  for (int32_t e = 0; e < pe_effect_count; ++e) {
    const int32_t x = ox + b.pos[e].x, y = oy + b.pos[e].y;
    const bool on = pe_effects[e].active && pe_effects[e].active(&b);
    if (on) gui_blit_ramp(x, y, -1, -1, &gui_pfx_labels[e].highlighted, 0, 0, active_rgb);
    else gui_blit_grey(x, y, -1, -1, &gui_pfx_labels[e].normal, 0, 0);
  }
}

// Refused when the label would share a row with another or come within one pixel of it.
bool place_ok(const pe_settings& b, int32_t e, int32_t x, int32_t y) {
  const int32_t w = label_w(e);
  for (int32_t j = 0; j < pe_effect_count; ++j) {
    if (j == e) continue;
    const pe_pos p = b.pos[j];
    // The same row is refused however far apart the two labels are sideways.
    if (y == p.y) return false;
    // Labels are 9 rows high. Against one at y 20 (rows 20 to 28), a label overlapping it sideways
    // fits at y 10 or less, or at 30 or more.
    const bool apart = x + w - 1 < p.x - 1 || x > p.x + label_w(j) || y + 8 < p.y - 1 || y > p.y + 9;
    if (!apart) return false;
  }
  return true;
}

void diagram_input(int32_t, int32_t, gui_w_custom*) {
  if (gui_input.kind != 0) return;
  pe_settings& b = pe_live_block;
  const int32_t px = gui_input.x - 8, py = gui_input.y - 31;
  // A drag goes on only while both flags hold; if the capture was lost, the drag is dropped and a
  // new press is needed.
  if (!(gui_capture.held && drag.on)) {
    drag.on = 0;
    if (!gui_input.left_pressed) return;
    if (gui_input.x < 8 || gui_input.x > 368 || gui_input.y < 31 || gui_input.y > 392) return;
    for (int32_t e = 0; e < pe_effect_count; ++e) {
      const pe_pos p = b.pos[e];
      if (px >= p.x && px < p.x + label_w(e) && py >= p.y && py < p.y + 9) {
        drag = {1, e, px - p.x, py - p.y};
        gui_capture.held = 1;
        return;
      }
    }
    return;
  }
  if (!gui_input.left_held) {
    drag.on = 0;
    gui_capture.held = 0;
    return;
  }
  const int32_t e = drag.effect;
  // The right limit depends on the label's own width, so wide labels stop earlier and stay whole
  // inside the area.
  const int32_t x = gui_clamp(px - drag.grab_x, 0, gui_pfx_pipe_w - label_w(e));
  const int32_t y = gui_clamp(py - drag.grab_y, 0, gui_pfx_pipe_bottom);
  if (x == b.pos[e].x && y == b.pos[e].y) return;
  if (!place_ok(b, e, x, y)) return;
  // Store the position before sorting, since the sort is given only the block and has to find the
  // new place there.
  b.pos[e] = {x, y};
  gui_pfx_sort_order(gui_pfx_stage, &b);
  w_diagram.pixel_countdown = redraw_count;
}
}  // namespace

gui_window* gui_pfx_pipeline_page() {
  if (built) return &page;
  gui_pfx_art_load("wpe_pipe_in.tga", &pic_in);
  gui_pfx_art_load("wpe_pipe_out.tga", &pic_out);
  gui_pfx_art_load("wpe_pipe_order.tga", &pic_order);
  gui_pfx_make_effect_labels();
  gui_pfx_page_make(&page, "POSTEFFECTS PIPELINE", layout);
  // Chains started before the GUI came up have never been laid out: every stage (and the
  // live block) gets the default layout once, so the diagram is not sixty labels on one spot.
  // Only blocks of the post-effect chain's size are its settings (tests run smaller chains).
  for (int32_t s = 0; s < 4; ++s)
    if (stage_blocks[s] && stage_block_size >= static_cast<int32_t>(sizeof(pe_settings)))
      gui_pfx_layout_if_unset(reinterpret_cast<pe_settings*>(stage_blocks[s]));
  gui_pfx_layout_if_unset(&pe_live_block);
  drag = {};
  built = true;
  return &page;
}

// Forgets the page before freeing the pictures its background draws. Clearing built lets the next
// request load everything again.
void gui_pfx_pipeline_release() {
  if (!built) return;
  gui_pfx_page_forget(&page);
  for (image* p : {&pic_in, &pic_out, &pic_order}) img_free(p);
  drag = {};
  built = false;
}
