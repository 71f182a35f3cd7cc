// The STRUCTURE page: the mixer's signal path as boxes and links (sources, post-effect
// chains, mixes, final correction, output), repainted from live data while it is open.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/eng_settings.h"
#include "gui/gui_font.h"
#include "console/gui_main.h"
#include "gui/gui_surface.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "mixer/mixer_state.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/host/source_host.h"

gui_window gui_structure_window{};

namespace {
// One scratch picture serves all the texts: print_label wipes and fills it, tinted draws it. A
// text has to be drawn before the next one is printed.
image label_pic{};

// Node id, its column and up to two inputs, with -2 for no input. N(9, 3, 6, 8) is box 9 in column
// 3, fed by boxes 6 and 8. Inputs must stand in a lower column, because painting reads their
// positions.
constexpr structure_node N(int32_t id, int32_t col, int32_t a = -2, int32_t b = -2) {
  return structure_node{id, col, {255, 255, 255}, a, b, 0, 0};
}
// The loops over a table stop at id -1, so each table has to end with this.
constexpr structure_node END{-1, 0, {0, 0, 0}, -2, -2, 0, 0};
}  // namespace

// By (master with fx, master last): (1, 0), (1, 1), (0, 1), (0, 0).
structure_node gui_structure_diagrams[4][14] = {
    {N(3, 0), N(2, 0), N(1, 0), N(0, 0), N(7, 1, 3), N(6, 1, 2), N(5, 1, 1), N(4, 1, 0),
     N(8, 2, 5, 4), N(9, 3, 6, 8), N(10, 4, 7, 9), N(11, 5, 10), N(12, 6, 11), END},
    {N(3, 0), N(2, 0), N(1, 0), N(0, 0), N(7, 1, 3), N(6, 1, 2), N(5, 1, 1), N(4, 1, 0),
     N(8, 2, 5, 4), N(9, 3, 6, 8), N(11, 4, 9), N(10, 5, 7, 11), N(12, 6, 10), END},
    {N(3, 0), N(2, 0), N(1, 0), N(0, 0), N(6, 1, 2), N(5, 1, 1), N(4, 1, 0), N(8, 2, 5, 4),
     N(9, 3, 6, 8), N(11, 4, 9), N(7, 5, 11), N(10, 6, 3, 7), N(12, 7, 10), END},
    {N(3, 0), N(2, 0), N(1, 0), N(0, 0), N(6, 1, 2), N(5, 1, 1), N(4, 1, 0), N(8, 2, 5, 4),
     N(9, 3, 6, 8), N(10, 4, 3, 9), N(11, 5, 10), N(7, 6, 11), N(12, 7, 7), END},
};

namespace {
// Ids other than 0, 1, 2, 8 and 9 are white. A link takes the colour of the box it comes from.
void colour_of(int32_t id, uint8_t* rgb) {
  static const uint8_t c[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 128, 0}, {176, 176, 176}};
  const uint8_t* s = id >= 0 && id <= 2 ? c[id] : id == 8 ? c[3] : id == 9 ? c[4] : nullptr;
  for (int k = 0; k < 3; ++k) rgb[k] = s ? s[k] : 255;
}

structure_node* find(structure_node* t, int32_t id) {
  for (; t->id != -1; ++t)
    if (t->id == id) return t;
  return nullptr;
}

// Ids run in bands: 0..3 sources, 4..7 chains, 8..10 mixes, then 11 and 12. Id 6 reads "PFX 3" and
// counts the active effects of chain 2.
void label_text(int32_t id, char* out, size_t n) {
  if (id <= 3) std::snprintf(out, n, "Source %d", id + 1);
  else if (id <= 7) std::snprintf(out, n, "PFX %d | %d", id - 3, pe_count_active(id - 4));
  else if (id <= 10) std::snprintf(out, n, "Mix %d", id - 7);
  else if (id == 11) std::snprintf(out, n, "Final Color\nCorrection\n+ Blur\n+Time Dst");
  else std::snprintf(out, n, "Output");
}

// Gives the text under the label. Ids 11 and 12 get an empty string, which the painter takes as
// nothing to draw.
void body_text(int32_t id, char* out, size_t n) {
  out[0] = 0;
  if (id <= 3) {
    const int32_t s = source_rows[id].source;
    const char* name = s >= 0 && s < src_registry_count ? source_registry[s].short_name : nullptr;
    char up[64] = "<none>";
    if (name) {
      size_t i = 0;
      // The cast is needed because toupper is undefined for negative char values other than EOF.
      for (; name[i] && i < sizeof up - 1; ++i) up[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
      up[i] = 0;
    }
    std::snprintf(out, n, "\n%s", up);
  } else if (id <= 7) {
    pe_active_names(id - 4, out, int32_t(n));
  } else if (id <= 10) {
    std::snprintf(out, n, "\n%s", mix_state.fader_state[id - 8].name);
  }
}

void print_label(const char* t) {
  if (!label_pic.pixels) return;
  // Without this wipe the previous text would show through.
  std::memset(label_pic.pixels, 0, size_t(img_bytes(&label_pic)));
  gui_image_print_text(&label_pic, 255, 3, 1, 0, t);
}

void tinted(int32_t x, int32_t y, const uint8_t* rgb) { gui_blit_tinted(x, y, -1, -1, &label_pic, 0, 0, 0, 255, rgb); }

// Focus 0..3 marks a source and its chain; 5..7 marks a mix together with box 11. Focus 6, for
// example, marks boxes 9 and 11.
bool focused(int32_t id) {
  switch (input_focus) {
    case 0: return id == 0 || id == 4;
    case 1: return id == 1 || id == 5;
    case 2: return id == 2 || id == 6;
    case 3: return id == 3 || id == 7;
    case 5: return id == 8 || id == 11;
    case 6: return id == 9 || id == 11;
    case 7: return id == 10 || id == 11;
    default: return false;
  }
}

void structure_panel(int32_t, int32_t, gui_w_custom*) {
  gui_cells_clear(gui_origin.col, gui_origin.row, 80, 60);
  gui_cells_fill(gui_origin.col + 5, gui_origin.row + 15, 70, 30, ' ', 0x20);
  std::string line = "#20#";
  for (int32_t i = 0; i < 30; ++i) line += "~196~";
  // 30 line glyphs, 11 cells of title and 29 more glyphs make 70, the width of the filled area.
  line += "#21# STRUCTURE #20#";
  for (int32_t i = 0; i < 29; ++i) line += "~196~";
  gui_print_text(5, 17, line.c_str());
}

// structure_panel sits in the clear slot and the draw slot is null; the diagram itself comes from
// gui_structure_draw.
gui_w_custom w_panel{0, nullptr, structure_panel, nullptr, 0};
gui_w_toggle w_with_fx{&eng_master_with_fx, -1, "#23#master with fx~166~#15#~160~~161~", "^HELP^",
                       "#23#master with fx~166~#11#~162~~163~", "^HELP^"};
gui_w_toggle w_last{&eng_master_last, -1, "#23#master last~166~#15#~160~~161~", "^HELP^",
                    "#23#master last~166~#11#~162~~163~", "^HELP^"};
const gui_layout_row layout[] = {{GUI_W_CUSTOM, 0, 0, &w_panel},
                                 {GUI_W_TOGGLE, 55, 39, &w_with_fx},
                                 {GUI_W_TOGGLE, 58, 41, &w_last},
                                 {-1, 0, 0, nullptr}};
}  // namespace

// Order of the tables: fx only, both, last only, neither. In the last two, source box 3 goes
// straight into mix 10 and box 7 is fed by box 11 instead.
structure_node* gui_structure_table(uint8_t with_fx, uint8_t last) {
  if (with_fx) return gui_structure_diagrams[last ? 1 : 0];
  return gui_structure_diagrams[last ? 2 : 3];
}

// Works column by column, so a box's inputs already have their positions when it is reached.
// Within a column, table order is top to bottom. The position and colour are written back into the
// table, which is why it isn't const.
void gui_structure_paint(int32_t x0, int32_t y0, structure_node* table) {
  for (int32_t c = 0; c <= 7; ++c) {
    const int32_t cx = x0 + 68 * c;
    int32_t y = y0;
    for (structure_node* nd = table; nd->id != -1; ++nd) {
      if (nd->column != c) continue;
      uint8_t rgb[3];
      colour_of(nd->id, rgb);
      std::memcpy(nd->rgb, rgb, 3);
      int32_t by = y;
      const structure_node* a = nd->in1 != -2 ? find(table, nd->in1) : nullptr;
      const structure_node* b = nd->in2 != -2 ? find(table, nd->in2) : nullptr;
      if (c > 0 && a && !b) {
        by = a->y;
        // Spans just the 16-pixel gap between columns, so a single input has to be in the column
        // directly before.
        gui_line(cx - 16, by + 16, cx, by + 16, a->rgb);
      } else if (c > 0 && a && b) {
        by = (a->y + b->y) / 2;
        // Two inputs put the box halfway between them: inputs at y 96 and 144 give 120. The links
        // end at a quarter and three quarters of its height, the first input on top, and may cross
        // several columns.
        gui_line(a->x + 52, a->y + 16, cx, by + 8, a->rgb);
        gui_line(b->x + 52, b->y + 16, cx, by + 24, b->rgb);
      }
      const uint8_t grey[3] = {0x80, 0x80, 0x80}, black[3] = {0, 0, 0};
      // Box 9 is light grey itself, so it gets a black shadow to stand out.
      const uint8_t* shadow = nd->id == 9 ? black : grey;
      char t[160];
      label_text(nd->id, t, sizeof t);
      print_label(t);
      if (nd->id != 12) {
        gui_rect(cx, by, 52, 32, rgb);
        // Box 11 has a label of four lines, so no rule is drawn under its first.
        if (nd->id != 11) gui_line(cx + 2, by + 10, cx + 49, by + 10, rgb);
        tinted(cx + 1, by + 3, shadow);
        tinted(cx, by + 2, rgb);
      } else {
        gui_line(cx, by + 16, cx + 17, by, rgb);
        gui_line(cx + 52, by, cx + 52, by + 32, rgb);
        gui_line(cx + 52, by + 32, cx, by + 17, rgb);
        tinted(cx + 17, by + 14, shadow);
        tinted(cx + 16, by + 13, rgb);
      }
      // Three pixels outside the 52 x 32 box on each side, hence 58 x 38.
      if (focused(nd->id)) gui_rect_dotted(cx - 3, by - 3, 58, 38, 3, rgb);
      body_text(nd->id, t, sizeof t);
      if (t[0]) {
        print_label(t);
        tinted(cx + 1, by + 13, shadow);
        tinted(cx, by + 12, rgb);
      }
      nd->x = cx;
      nd->y = by;
      // Counted from where the box really went, not from y, so a box moved to its inputs pushes
      // the next one down. The step is 32 for the box and 16 for the gap.
      y = by + 48;
    }
  }
}

// The table is chosen on each call, so a click on either toggle shows in the next draw.
void gui_structure_draw() {
  const int32_t x0 = 8 * gui_structure_window.x + 48, y0 = 8 * gui_structure_window.y + 160;
  gui_structure_paint(x0, y0, gui_structure_table(eng_master_with_fx, eng_master_last));
}

// Can be called again: the old picture and window are released before new ones are made.
void gui_structure_build() {
  img_free(&label_pic);
  label_pic = image{};
  img_alloc8(&label_pic, 52, 32);
  gui_window_release(&gui_structure_window);
  gui_window_create(&gui_structure_window, "STRUCTURE", 20 * gui_preview_col, 0, 80, 60);
  gui_window_enlist(&gui_structure_window);
  gui_window_add_layout(&gui_structure_window, layout);
}
