/*
 * Builds and drives a post-effect editor whose four stage windows take turns showing the same set
 * of page windows in their child slots. gui_pfx_build makes the windows, fills the slots and shows
 * the current stage. After that, stage clicks and keys swap the settings block, while tab clicks
 * and keys end in gui_pfx_tab_select, which swaps the page. gui_pfx_release undoes the build and
 * must also work when nothing was built, because the build calls it first.
 */
#include "console/pfx_windows.h"

#include <cstring>

#include "core/globals.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_art.h"
#include "gui/gui_font.h"
#include "console/gui_main.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_text_repaint.h"
#include "console/pfx_combo_page.h"
#include "console/pfx_labels.h"
#include "console/pfx_page_back.h"
#include "console/pfx_pages.h"
#include "console/pfx_pipeline.h"
#include "console/src_panels.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/host/source_host.h"

int32_t gui_pfx_tab[4] = {};
gui_w_child gui_pfx_child[4] = {};
gui_window gui_pfx_stage_windows[4] = {};
gui_window gui_pfx_strip_window = {};
gui_w_tabs gui_pfx_page_tabs[4] = {};
gui_w_tabs gui_pfx_stage_tabs = {};
image gui_pfx_tab_picture{}, gui_pfx_stage_picture{};
image gui_pfx_zoom_thumb{}, gui_pfx_gamma_curve{};
gui_pfx_label gui_pfx_labels[pe_effect_count] = {};

const gui_pfx_stage_look gui_pfx_looks[4] = {
    {"POSTEFFECTS 1", 0xFFD8D8, {192, 0, 0}, 3},
    {"POSTEFFECTS 2", 0xD8FFD8, {0, 128, 0}, 4},
    {"POSTEFFECTS 3", 0xD8D8FF, {0, 0, 192}, 5},
    {"MASTER POSTEFFECTS", 0xC8C8C8, {192, 192, 192}, 9},
};

// The mask keeps the index in 0..3 even for a stage number that gui_pfx_build has not corrected
// yet: -1 gives 3 and 4 gives 0.
const gui_pfx_stage_look& gui_pfx_shown_look() { return gui_pfx_looks[gui_pfx_stage & 3]; }

namespace {
bool built = false;
bool labels_made = false;

gui_w_keys w_tab_keys{gui_pfx_tab_keys, 0};
gui_w_keys w_stage_keys{gui_pfx_stage_keys, 0};

void frame_pixels(int32_t x, int32_t y, gui_w_custom*) {
  const uint8_t black[3] = {0, 0, 0};
  // The fill starts one cell down so that the tab strip in row 0 stays. It also covers text
  // already drawn inside the frame, so the cells' text is repainted last. The 47 x 54 cells are
  // 376 x 432 pixels: 8 for the strip plus the 424 filled.
  gui_fill_rect(x, y + 8, 376, 424, black);
  gui_rect(x, y + 8, 376, 424, gui_pfx_shown_look().rgb);
  gui_cells_repaint_text(x / 8, y / 8, 47, 54);
}
void frame_cells(int32_t col, int32_t row, gui_w_custom*) { gui_cells_clear(col + 1, row + 2, 45, 51); }
gui_w_custom w_frame[4] = {{-1, frame_pixels, frame_cells, nullptr, 0}, {-1, frame_pixels, frame_cells, nullptr, 0},
                           {-1, frame_pixels, frame_cells, nullptr, 0}, {-1, frame_pixels, frame_cells, nullptr, 0}};

// A strip's click callback receives only the tab number, so each stage gets a function with its
// own number compiled in.
template <int S>
void tab_cb(int32_t tab) {
  gui_pfx_tab_select(S, tab);
}
constexpr void (*tab_cbs[4])(int32_t) = {tab_cb<0>, tab_cb<1>, tab_cb<2>, tab_cb<3>};

void page_tabs_make(int32_t s) {
  static const int32_t x0[5] = {0, 44, 88, 132, 196}, x1[5] = {39, 127, 127, 191, 239};
  gui_w_tabs& t = gui_pfx_page_tabs[s];
  t = gui_w_tabs{};
  t.n = 5;
  t.x_off = 4;
  // Stage s uses the picture band starting at y 16 * s, and this offset cancels that distance. For
  // stage 2 the zones lie at y 32..39 and the offset is -32.
  t.y_off = -16 * s;
  t.picture = &gui_pfx_tab_picture;
  t.look_offset = 8;
  t.selected = 0;
  t.click = tab_cbs[s];
  t.countdown = 0;
  for (int32_t i = 0; i < 5; ++i) t.zones[i] = {x0[i], 16 * s, x1[i], 16 * s + 7, "^HELP^"};
}

void stage_tabs_make() {
  static const int32_t x0[4] = {0, 96, 192, 288}, x1[4] = {91, 187, 283, 317};
  gui_w_tabs& t = gui_pfx_stage_tabs;
  t = gui_w_tabs{};
  t.n = 4;
  t.picture = &gui_pfx_stage_picture;
  t.look_offset = 8;
  t.selected = gui_pfx_stage & 3;
  t.click = gui_pfx_select_stage;
  for (int32_t i = 0; i < 4; ++i) t.zones[i] = {x0[i], 0, x1[i], 7, ""};
}

// Step 5 of the stage change: the tint, one window open.
void show_stage() {
  gui_set_fg_colour(14, gui_pfx_shown_look().tint);
  for (int32_t s = 0; s < 4; ++s)
    if (s != gui_pfx_stage) gui_window_close(&gui_pfx_stage_windows[s]);
  // There is no mask on this index: the stage must already be 0..3, which the clamp in
  // gui_pfx_build and both stage change functions see to.
  gui_window_draw(&gui_pfx_stage_windows[gui_pfx_stage]);
  gui_cells_flag_changed();
}

}  // namespace

gui_pfx_page_getter gui_pfx_page_getters[GUI_PFX_PAGES] = {gui_pfx_set1_page, gui_pfx_set2_page,
                                                           gui_pfx_set3_page, gui_pfx_pipeline_page,
                                                           gui_pfx_combo_page};

gui_window* gui_pfx_page_window(int32_t page) {
  if (page < 0 || page >= GUI_PFX_PAGES) return nullptr;
  return gui_pfx_page_getters[page] ? gui_pfx_page_getters[page]() : nullptr;
}

void gui_pfx_tab_select(int32_t stage, int32_t tab) {
  if (stage < 0 || stage > 3) return;
  gui_pfx_tab[stage] = tab;
  gui_window* w = &gui_pfx_stage_windows[stage];
  // A closed stage window only takes the new page; it shows it when it opens.
  if (w->open) gui_widget_hide(w, &gui_pfx_child[stage]);
  // The old page has to be hidden while the slot still points at it, so the swap sits between the
  // hide and the show.
  if (tab >= 0 && tab < GUI_PFX_PAGES) gui_pfx_child[stage].child = gui_pfx_page_window(tab);
  if (w->open) gui_widget_show(w, &gui_pfx_child[stage]);
}

void gui_pfx_tab_keys() {
  if (gui_input.kind != 1 || !gui_input.alt) return;
  int32_t tab;
  switch (gui_input.key_code) {
    case 0x43: tab = 0; break;
    case 0x44: tab = 1; break;
    case 0x57: tab = 2; break;
    case 0x58: tab = 4; break;
    default: return;
  }
  const int32_t s = gui_pfx_stage & 3;
  gui_w_tabs& t = gui_pfx_page_tabs[s];
  if (t.selected == tab) return;
  t.selected = tab;
  t.countdown = redraw_count;
  gui_pfx_tab_select(s, tab);
}

// Takes 0..3 from the strip and 4 upwards from the source panels. With 6 the stage becomes 2 and
// the strip's selection is set here; with 2 and gui_srcpanel_lock set, source panel entry 7 is
// selected instead. A number outside both ranges leaves the stage unchanged.
void gui_pfx_select_stage(int32_t n) {
  const bool from_panels = n >= 4;
  if (from_panels) {
    n -= 4;
    if (n <= 3) {
      gui_pfx_stage_tabs.selected = n;
      gui_pfx_stage_tabs.countdown = redraw_count;
    }
  }
  // The save must come before gui_pfx_stage changes and the load after it. In another order, one
  // stage's live settings would end up in another stage's block.
  src_pfx_live_to_stage(gui_pfx_stage);
  if (n >= 0 && n <= 3) gui_pfx_stage = n;
  src_pfx_stage_to_live(gui_pfx_stage);
  if (built) show_stage();
  if (gui_srcpanel_lock && n >= 0 && n <= 3 && !from_panels)
    gui_srcpanel_select0(n + 5);
}

// Key codes 0x3F..0x42 with Alt give stages 0..3, so 0x41 is stage 2. Unlike gui_pfx_select_stage,
// it returns before copying anything when that stage is already selected.
void gui_pfx_stage_keys() {
  if (gui_input.kind != 1 || !gui_input.alt) return;
  const int32_t k = gui_input.key_code;
  if (k < 0x3F || k > 0x42) return;
  const int32_t s = k - 0x3F;
  if (s == gui_pfx_stage_tabs.selected) return;
  src_pfx_live_to_stage(gui_pfx_stage);
  gui_pfx_stage = s;
  src_pfx_stage_to_live(s);
  if (built) show_stage();
  if (gui_srcpanel_lock) gui_srcpanel_select0(s + 5);
  gui_pfx_stage_tabs.selected = s;
  gui_pfx_stage_tabs.countdown = redraw_count;
}

void gui_pfx_make_effect_labels() {
  if (labels_made) return;
  labels_made = true;
  for (int32_t n = 0; n < pe_effect_count; ++n) {
    gui_pfx_label& l = gui_pfx_labels[n];
    img_free(&l.normal);
    img_free(&l.highlighted);
    l = gui_pfx_label{};
    const char* text = pe_effects[n].label ? pe_effects[n].label : "";
    int32_t w = 0, h = 0;
    gui_text_size(&w, &h, GUI_FONT_6X6_PROP, "%s", text);
    // The text starts at x 2 and the frame takes the last column, so a text 40 pixels wide makes a
    // picture of 43.
    l.w = w + 3;
    // A failed allocation skips the drawing for this effect only. The width is already set by
    // then, so it does not prove that pictures exist.
    if (!img_alloc8(&l.normal, l.w, 9) || !img_alloc8(&l.highlighted, l.w, 9)) continue;
    std::memset(l.normal.pixels, 0, size_t(l.w) * 9);
    gui_image_print_text(&l.normal, 255, 2, 2, GUI_FONT_6X6_PROP, text);
    // The frame is drawn after the text and overwrites any text pixels on the edge. Rows are taken
    // to be exactly w bytes apart.
    std::memset(l.normal.pixels, 200, size_t(l.w));
    std::memset(l.normal.pixels + 8 * l.w, 200, size_t(l.w));
    for (int32_t y = 1; y < 8; ++y) l.normal.pixels[y * l.w] = l.normal.pixels[y * l.w + l.w - 1] = 200;
    std::memset(l.highlighted.pixels, 255, size_t(l.w) * 9);
    gui_image_print_text(&l.highlighted, 0, 2, 2, GUI_FONT_6X6_PROP, text);
  }
}

void gui_pfx_build() {
  gui_pfx_release();
  // 1. Pictures.
  gui_art_load("wpesel_sub.tga", &gui_pfx_tab_picture);
  gui_art_load("wpe_stage_sel.tga", &gui_pfx_stage_picture);
  img_alloc8(&gui_pfx_zoom_thumb, 32, 24);
  img_alloc8(&gui_pfx_gamma_curve, 24, 24);
  gui_pfx_thumbs_forget();
  // 2.-3. The stage windows.
  for (int32_t s = 0; s < 4; ++s) {
    gui_window* w = &gui_pfx_stage_windows[s];
    gui_window_create(w, gui_pfx_looks[s].title, 81 + 20 * gui_preview_col, 5, 47, 54);
    gui_window_enlist(w);
    page_tabs_make(s);
    gui_pfx_tab[s] = 0;
    gui_window_add(w, 0, 0, &w_tab_keys, GUI_W_KEYS);
    gui_window_add(w, 0, 0, &w_stage_keys, GUI_W_KEYS);
    gui_window_add(w, 16, 0, &gui_pfx_page_tabs[s], GUI_W_TABS);
    gui_window_add(w, 0, 0, &w_frame[s], GUI_W_CUSTOM);
    gui_window_add(w, 0, 1, &gui_pfx_child[s], GUI_W_CHILD);
  }
  // The stage tab strip: one row in the free band below the stage windows.
  stage_tabs_make();
  gui_window_create(&gui_pfx_strip_window, "POSTEFFECTS STAGE", 81 + 20 * gui_preview_col, 60, 40, 1);
  gui_window_enlist(&gui_pfx_strip_window);
  gui_window_add(&gui_pfx_strip_window, 0, 0, &gui_pfx_stage_tabs, GUI_W_TABS);
  // 4. The pages.
  gui_pfx_pages_build();
  // 5.
  for (int32_t s = 0; s < 4; ++s) gui_pfx_child[s].child = gui_pfx_page_window(GUI_PFX_SET1);
  // 6.
  for (gui_window& w : gui_pfx_stage_windows) gui_window_create_widgets(&w);
  gui_window_create_widgets(&gui_pfx_strip_window);
  for (int32_t p = 0; p < GUI_PFX_PAGES; ++p) {
    gui_window* w = gui_pfx_page_window(p);
    // Only the three SET pages get their widgets created in this loop; PIPELINE and COMBO are
    // passed over.
    if (p < GUI_PFX_PIPELINE && w) gui_window_create_widgets(w);
  }
  built = true;
  // 7.
  if (gui_pfx_stage < 0 || gui_pfx_stage > 3) gui_pfx_stage = 0;
  gui_pfx_stage_tabs.selected = gui_pfx_stage;
  // This is a load without a save, so whatever the live block held before the build is replaced by
  // the stage's settings.
  src_pfx_stage_to_live(gui_pfx_stage);
  show_stage();
  gui_window_draw(&gui_pfx_strip_window);
  // 8.-9.
  gui_pfx_make_effect_labels();
  gui_pfx_fit_ranges();
}

void gui_pfx_release() {
  if (built) {
    for (gui_window& w : gui_pfx_stage_windows) gui_pfx_page_forget(&w);
    gui_pfx_page_forget(&gui_pfx_strip_window);
    gui_pfx_pages_release();
    gui_pfx_groups_clear();
  }
  built = false;
  for (gui_w_child& c : gui_pfx_child) c.child = nullptr;
  for (image* p : {&gui_pfx_tab_picture, &gui_pfx_stage_picture, &gui_pfx_zoom_thumb, &gui_pfx_gamma_curve}) {
    img_free(p);
    *p = image{};
  }
  // Labels are freed even when built is 0, because they can be made without gui_pfx_build.
  for (gui_pfx_label& l : gui_pfx_labels) {
    img_free(&l.normal);
    img_free(&l.highlighted);
    l = gui_pfx_label{};
  }
  labels_made = false;
}

void gui_pfx_redraw() {
  if (!built) return;
  gui_set_fg_colour(14, gui_pfx_shown_look().tint);
  gui_window_draw(&gui_pfx_stage_windows[gui_pfx_stage & 3]);
  gui_window_draw(&gui_pfx_strip_window);
}

void gui_pfx_hide() {
  // Only the open flags are cleared. The windows and their widgets stay, so gui_pfx_redraw can
  // show them again.
  for (gui_window& w : gui_pfx_stage_windows) w.open = 0;
  gui_pfx_strip_window.open = 0;
}
