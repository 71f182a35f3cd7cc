/*
 * Supplies the GUI's small pictures, from a file when one of the right size exists and otherwise
 * from drawing code. A table ties each file name to a size, a draw function and an icon flag.
 * Loading looks the name up, tries the file, checks it against the entry, and then either draws
 * the entry or, for an icon, leaves a blank of its size. The draw functions use fixed coordinates,
 * so they and the table's sizes have to change together.
 */
#include "gui/gui_art.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "gfx/picture.h"
#include "gui/art_pixels.h"
#include "gui/panel_art.h"
#include "gui/pfx_art.h"

namespace {
// A strip of tabs in two looks: tab i spans x0[i]..x1[i], its selected look (face, ink) in
// rows 0..h-1 and its other look (dim face, dim ink) h rows lower, its name dx, dy inside.
struct tab_looks {
  int32_t h, dx, dy;
  uint32_t face, ink, dim_face, dim_ink;
};
// Both looks are painted for each tab in one pass, so a user of the strip can switch a tab's look
// by reading h rows lower. The strip must be 2 * h rows high, as anything below the picture is
// clipped away.
void draw_tabs(image* p, int32_t n, const int32_t* x0, const int32_t* x1, const char* const* names,
               const tab_looks& l) {
  for (int32_t i = 0; i < n; ++i) {
    // x1 is the last column of the tab, not one past it: the first view tab, 0 to 51, is 52 wide.
    const int32_t w = x1[i] - x0[i] + 1;
    gui_art_fill(p, x0[i], 0, w, l.h, l.face);
    gui_art_text(p, x0[i] + l.dx, l.dy, l.ink, names[i]);
    gui_art_fill(p, x0[i], l.h, w, l.h, l.dim_face);
    gui_art_text(p, x0[i] + l.dx, l.h + l.dy, l.dim_ink, names[i]);
  }
}

// View tabs: the selected look on rows 0..8, the other look 9 rows lower.
constexpr int32_t tab_x0[9] = {0, 56, 113, 164, 215, 284, 353, 422, 480};
// Columns between one tab's end and the next one's start, such as 52 to 55, are not painted and
// stay black. The last value plus one is the strip's width in the table, 519.
constexpr int32_t tab_x1[9] = {51, 108, 159, 210, 279, 348, 417, 475, 518};
const char* const tab_names[9] = {"OUT", "QUAD", "MIX 1", "MIX 2", "SOURCE 1", "SOURCE 2",
                                  "SOURCE 3", "SOURCE M", "TOOL"};
void draw_view_tabs(image* p) {
  draw_tabs(p, 9, tab_x0, tab_x1, tab_names, {9, 3, 1, 0xC0C0C0, 0x000000, 0x303030, 0xA0A0A0});
}
void draw_underlay(image* p) {
  gui_art_fill(p, 0, 0, p->width, p->height, 0x101010);
  gui_art_fill(p, 0, 0, p->width, 1, 0x404040);
}
// Marker cells of 11 pixels: a ring in the input's colour around a black (see-through) middle.
constexpr uint32_t marker_colours[8] = {0xFFFFFF, 0xC08000, 0x808080, 0xC00000,
                                        0x00C000, 0x4040FF, 0xFFFF00, 0xFFA800};
// Cell i starts at column 11 * i, and a radius of 5 around its centre fills exactly 11 columns, so
// eight cells make the table's width of 88. The order matters: the black disc cuts the coloured
// one down to a ring, and the centre dot goes on top of the black.
void draw_markers(image* p) {
  for (int32_t i = 0; i < 8; ++i) {
    gui_art_disc(p, 11 * i + 5, 5, 5, marker_colours[i]);
    gui_art_disc(p, 11 * i + 5, 5, 3, 0x000000);
    gui_art_put(p, 11 * i + 5, 5, marker_colours[i]);
  }
}
// Information-view tabs: selected looks on rows 0..6, normal looks on rows 7..13; x 32..34
// is the separator.
constexpr int32_t info_x0[5] = {0, 35, 79, 113, 132};
constexpr int32_t info_x1[5] = {32, 75, 109, 128, 151};
const char* const info_names[5] = {"HIST", "EMPTY", "REC", "LOG", "MIDI"};
void draw_info_tabs(image* p) {
  draw_tabs(p, 5, info_x0, info_x1, info_names, {7, 1, 0, 0xB0B0B0, 0x000000, 0x282828, 0x909090});
  // Painted after the tabs because the first tab's face also covers column 32. It reaches only the
  // selected rows, 0 to 6.
  gui_art_fill(p, 32, 0, 3, 7, 0x606060);
}

// Paints the whole picture, so it has to come before the icon's own shapes.
void icon_base(image* p, uint32_t c) {
  gui_art_fill(p, 0, 0, p->width, p->height, 0x202020);
  gui_art_frame(p, 0, 0, p->width, p->height, c);
}
void ico_fps25(image* p, bool on) {
  icon_base(p, on ? 0x40FF40 : 0x606060);
  gui_art_text(p, 2, 4, on ? 0x40FF40 : 0x808080, "25");
}
void ico_fps25_off(image* p) { ico_fps25(p, false); }
void ico_fps25_on(image* p) { ico_fps25(p, true); }
void ico_monoscope(image* p) {
  const uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
  // Eight bars of 4 columns fill the 32 columns the table gives this icon.
  for (int32_t i = 0; i < 8; ++i) gui_art_fill(p, 4 * i, 0, 4, p->height, bars[i]);
  gui_art_frame(p, 0, 0, p->width, p->height, 0x808080);
}
void ico_rec(image* p, bool on) {
  icon_base(p, 0x606060);
  gui_art_disc(p, 8, 8, 5, on ? 0xFF2020 : 0x602020);
}
void ico_rec_on(image* p) { ico_rec(p, true); }
void ico_rec_off(image* p) { ico_rec(p, false); }
void ico_snap(image* p) {
  gui_art_fill(p, 1, 3, 15, 10, 0x909090);
  gui_art_fill(p, 5, 1, 6, 2, 0x909090);
  gui_art_disc(p, 8, 8, 3, 0x202020);
  gui_art_fill(p, 1, 13, 16, 3, 0x606060);
}
void ico_preset(image* p) {
  gui_art_fill(p, 2, 1, 13, 12, 0xC0A040);
  gui_art_frame(p, 2, 1, 13, 12, 0x806020);
  gui_art_fill(p, 1, 13, 16, 3, 0x606060);
}
void ico_setup(image* p) {
  icon_base(p, 0x808080);
  // Gives three bars two rows high, starting at rows 3, 7 and 11.
  for (int32_t r = 3; r < 14; r += 4) gui_art_fill(p, 3, r, 11, 2, 0xC0C0C0);
}
void ico_structure(image* p) {
  icon_base(p, 0x808080);
  gui_art_frame(p, 2, 3, 6, 4, 0xFF4040);
  gui_art_frame(p, 2, 9, 6, 4, 0x40FF40);
  gui_art_frame(p, 13, 6, 6, 4, 0xFFFFFF);
  gui_art_fill(p, 8, 5, 5, 1, 0xC0C0C0);
  gui_art_fill(p, 8, 10, 5, 1, 0xC0C0C0);
}
void ico_tolvek(image* p) {
  icon_base(p, 0x808080);
  gui_art_text(p, 5, 4, 0xFFC040, "i");
}
void ico_off(image* p) {
  icon_base(p, 0x40C040);
  gui_art_disc(p, 12, 8, 5, 0x40C040);
  gui_art_disc(p, 12, 8, 3, 0x202020);
  // The stem comes last so that it runs over the top of the ring, which the two discs before it
  // leave at rows 3 to 5.
  gui_art_fill(p, 11, 2, 3, 6, 0x40C040);
}
void ico_lock(image* p) {
  gui_art_fill(p, 3, 7, 10, 8, 0xC0C0C0);
  // The shackle's bottom edge falls on row 7, the first row of the body, so the two join without a
  // gap.
  gui_art_frame(p, 5, 2, 6, 6, 0xC0C0C0);
}
}  // namespace

// The sizes serve twice: gui_art_make allocates by them, and gui_art_load_as refuses a file that
// differs from them. A strip's size follows from its coordinates, for example 152 x 14 for
// information tabs that end at column 151 and have two looks of 7 rows.
const gui_art_entry gui_art_table[] = {
    {"view_tabs.tga", 519, 18, draw_view_tabs, 0},
    {"preview_underlay.tga", 640, 16, draw_underlay, 0},
    {"preview_markers.tga", 88, 11, draw_markers, 0},
    {"winfoview_sel.tga", 152, 14, draw_info_tabs, 0},
    {"wsrcsel.tga", 284, 16, gui_srcpanel_draw_tabs, 0},
    {"ico_fps25_off.tga", 16, 16, ico_fps25_off, 1},
    {"ico_fps25_on.tga", 16, 16, ico_fps25_on, 1},
    {"ico_monoscope.tga", 32, 24, ico_monoscope, 1},
    {"ico_rec_on.tga", 16, 16, ico_rec_on, 1},
    {"ico_rec_off.tga", 16, 16, ico_rec_off, 1},
    {"ico_snap.tga", 17, 16, ico_snap, 1},
    {"ico_preset.tga", 17, 16, ico_preset, 1},
    {"ico_setup.tga", 17, 16, ico_setup, 1},
    {"ico_structure.tga", 21, 16, ico_structure, 1},
    {"ico_tolvek.tga", 17, 17, ico_tolvek, 1},
    {"ico_off.tga", 24, 17, ico_off, 1},
    {"ico_lock.tga", 16, 16, ico_lock, 1},
    {"pst.tga", 376, 8, gui_art_pst, 0},
    {"pst_sel.tga", 40, 40, gui_art_pst_sel, 0},
    {"pst_noicon.tga", 40, 40, gui_art_pst_noicon, 0},
    {"tml.tga", 1568, 120, gui_art_tml, 0},
    {"tml_cur.tga", 21, 10, gui_art_tml_cur, 0},
    {"tml_buttons.tga", 44, 44, gui_art_tml_buttons, 0},
    {"wpesel_sub.tga", 240, 64, gui_pfx_art_page_tabs, 0},
    {"wpe_stage_sel.tga", 318, 16, gui_pfx_art_stage_tabs, 0},
};
const int32_t gui_art_count = static_cast<int32_t>(sizeof gui_art_table / sizeof gui_art_table[0]);

// The match is exact, including case. Null means the name is not in the table, which gui_art_load
// passes on as "take any size, draw nothing".
const gui_art_entry* gui_art_find(const char* name) {
  for (const gui_art_entry& e : gui_art_table)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

// Whatever pic held is released first, so pic must be a valid or empty image on entry. When the
// allocation fails, the draw function is not called and the result is 0.
int gui_art_make(const gui_art_entry& e, image* pic) {
  img_free(pic);
  *pic = image{};
  if (!img_alloc32(pic, e.w, e.h)) return 0;
  e.draw(pic);
  // Opaque, so a keyed or plain copy shows what was drawn.
  for (int64_t i = 0; i < int64_t{e.w} * e.h; ++i) pic->pixels[4 * i + 3] = 0xFF;
  return 1;
}

int gui_art_load(const char* name, image* pic) { return gui_art_load_as(name, gui_art_find(name), pic); }

// The result says only whether the file was taken. After a 0, pic may still hold a drawn or blank
// picture, so a caller that needs pixels has to look at pic itself.
int gui_art_load_as(const char* name, const gui_art_entry* e, image* pic) {
  char path[160];
  // The prefix takes 16 characters, which leaves room for names of up to 143; a longer one is cut.
  std::snprintf(path, sizeof path, "sormandelix/gui/%s", name);
  img_free(pic);
  *pic = image{};
  const bool loaded = img_load32(path, pic) == 0 && pic->pixels;
  // kind 2 is the 32-bit form. With an entry both sides must match exactly, since the GUI's strip
  // coordinates assume that size; without one, any size passes.
  if (loaded && pic->kind == 2 && (!e || (pic->width == e->w && pic->height == e->h))) return 1;
  if (loaded) log_msg("> gui < %s is %dx%d, not %dx%d", path, pic->width, pic->height, e ? e->w : 0, e ? e->h : 0);
  // Drops a file that loaded but was refused before the replacement is allocated.
  img_free(pic);
  *pic = image{};
  if (!e) return 0;
  if (e->icon) {
    // The icon is left blank at its size: nothing of another size is copied.
    img_alloc32(pic, e->w, e->h);
    log_msg("> gui < icon %s left blank", path);
    return 0;
  }
  gui_art_make(*e, pic);
  return 0;
}
