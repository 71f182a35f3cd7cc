/*
 * Builds the widgets of the post-effect pages. A helper fills in a descriptor, make copies it to
 * the heap and records how to delete it, and add hands that copy to the page window at a cell.
 * Label texts put together at run time go through gui_pfx_keep, so their pointers last as long as
 * the descriptors. The larger groups are composed from the single-widget helpers. Values and
 * callbacks are held as the caller's pointers and must outlive the page. The widgets must be
 * destroyed before gui_pfx_groups_clear empties both stores.
 */
#include "console/pfx_labels.h"

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "gui/gui_prims.h"
#include "console/pfx_callbacks.h"
#include "console/pfx_page_back.h"
#include "console/pfx_pages.h"
#include "console/pfx_windows.h"
#include "posteffects/chain/pe_chain.h"

namespace {
// The pages' descriptors and texts live until the editor is released.
struct kept {
  void* p;
  // Knows the real type behind p, so descriptors of different types can share one list.
  void (*del)(void*);
};
std::vector<kept> descriptors;
// A deque because push_back leaves the existing elements where they are, so earlier c_str()
// pointers stay valid. A growing vector would move its strings, and a short text stored inside the
// string object itself would move with them.
std::deque<std::string> texts;

// The lambda captures nothing, so it converts to a plain function pointer, and its cast back to T
// runs the right destructor. The entry vectors made below depend on this to free their buffers.
template <typename T>
T* make(const T& v) {
  T* p = new T(v);
  descriptors.push_back({p, [](void* q) { delete static_cast<T*>(q); }});
  return p;
}

// The type code must match T, since nothing here checks one against the other. The pointer
// returned is the one given to the window, so a caller can still adjust the descriptor after
// adding it.
template <typename T>
T* add(gui_pfx_page_ctx& p, int32_t c, int32_t r, const T& v, int32_t type) {
  T* d = make(v);
  gui_window_add(p.w, c, r, d, type);
  return d;
}

// Both label texts are copied into the kept store, but help is stored as passed and serves both
// states, so it has to be a literal or otherwise outlive the page.
gui_w_toggle toggle_of(uint8_t* v, const std::string& off, const std::string& on, const char* help) {
  return gui_w_toggle{v, -1, gui_pfx_keep(off), help, gui_pfx_keep(on), help};
}

const char* const fader_options[11] = {"CRS", "LUM", "LSH", "COL", "ADD", "ADS", "DIF", "OFF", "LMC", "LCI", "ALF"};
}  // namespace

// Each call stores a new copy, even of a text kept before, and the pointer holds until
// gui_pfx_groups_clear.
const char* gui_pfx_keep(const std::string& text) {
  texts.push_back(text);
  return texts.back().c_str();
}

// The name sits between a fixed prefix and a state suffix: "Glow" switched off gives
// "#0e#Glow~166~#05#~160~~161~". The option and small forms differ from this one only in the
// prefix.
std::string gui_pfx_effect_label(const char* name, bool on) {
  return std::string("#0e#") + name + (on ? "~166~#01#~162~~163~" : "~166~#05#~160~~161~");
}
std::string gui_pfx_plain_label(bool on) { return on ? "#0e#~159~~166~#01#~162~~163~" : "#0e#~159~~166~#05#~160~~161~"; }
std::string gui_pfx_option_label(const char* word, bool on) {
  return std::string("#03#") + word + (on ? "~166~#01#~162~~163~" : "~166~#05#~160~~161~");
}
std::string gui_pfx_small_label(const char* word, bool on) {
  return std::string("#02#") + word + (on ? "~166~#01#~162~~163~" : "~166~#05#~160~~161~");
}

void gui_pfx_effect_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* name, uint8_t* v) {
  add(p, c, r, toggle_of(v, gui_pfx_effect_label(name, false), gui_pfx_effect_label(name, true), "^HELP^"),
      GUI_W_TOGGLE);
}

void gui_pfx_effect_cycle(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* name, gui_int_getter get,
                          gui_int_setter set) {
  // The cycle descriptor holds only a pointer to its entries, so the array needs a kept allocation
  // of its own. Entry 0 is the off label and entry 1 the on label.
  auto* arr = make(std::array<gui_cycle_entry, 2>{});
  (*arr)[0] = {gui_pfx_keep(gui_pfx_effect_label(name, false)), "^HELP^"};
  (*arr)[1] = {gui_pfx_keep(gui_pfx_effect_label(name, true)), "^HELP^"};
  add(p, c, r, gui_w_cycle{2, 0, get, set, arr->data()}, GUI_W_CYCLE);
}

void gui_pfx_plain_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v) {
  add(p, c, r, toggle_of(v, gui_pfx_plain_label(false), gui_pfx_plain_label(true), "^HELP^"), GUI_W_TOGGLE);
}
void gui_pfx_option_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* word, uint8_t* v) {
  add(p, c, r, toggle_of(v, gui_pfx_option_label(word, false), gui_pfx_option_label(word, true), "^HELP^"),
      GUI_W_TOGGLE);
}
void gui_pfx_small_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* word, uint8_t* v) {
  add(p, c, r, toggle_of(v, gui_pfx_small_label(word, false), gui_pfx_small_label(word, true), "^HELP^"),
      GUI_W_TOGGLE);
}
void gui_pfx_dir_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v) {
  add(p, c, r, toggle_of(v, "#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~", ""), GUI_W_TOGGLE);
}
void gui_pfx_mix_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v) {
  add(p, c, r, toggle_of(v, "#03#mix~166~#00#~136~~137~", "#03#mix~166~#00#~138~~139~", ""), GUI_W_TOGGLE);
}
void gui_pfx_toggle(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v, const char* off, const char* on) {
  add(p, c, r, toggle_of(v, off, on, "^HELP^"), GUI_W_TOGGLE);
}

gui_w_number* gui_pfx_number(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t* v, int32_t lo, int32_t hi,
                             const char* word, const char* label) {
  // A word takes precedence over label and gets the small prefix: "level" becomes
  // "#02#~169~level". Without a word the label is used unchanged, and with neither the text is
  // empty. The text is copied in each case, so callers may pass a temporary.
  const char* text = word ? gui_pfx_keep(std::string("#02#~169~") + word) : gui_pfx_keep(label ? label : "");
  return add(p, c, r, gui_w_number{text, lo, hi, v, -1, "^HELP^", -1}, GUI_W_NUMBER);
}

gui_w_choicelbl* gui_pfx_choicelbl(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v,
                                   const char* (*label)(int32_t)) {
  return add(p, c, r, gui_w_choicelbl{1, v, -1, label, nullptr, nullptr}, GUI_W_CHOICELBL);
}

gui_w_cycle* gui_pfx_cycle(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set,
                           const char* const* labels, int32_t n, const char* help) {
  // The vector gets its full size at once and is never resized, so data() stays valid for the
  // descriptor. Only the label pointers are copied into it: the caller's array may go away, the
  // strings may not.
  auto* e = make(std::vector<gui_cycle_entry>(size_t(n)));
  for (int32_t i = 0; i < n; ++i) (*e)[size_t(i)] = {labels[i], help};
  return add(p, c, r, gui_w_cycle{n, 0, get, set, e->data()}, GUI_W_CYCLE);
}

void gui_pfx_choicefn(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set,
                      const char* const* options, int32_t n) {
  // As in gui_pfx_cycle, the option table is kept while its strings stay the caller's; options
  // must hold at least n entries.
  auto* opts = make(std::vector<gui_option>(size_t(n)));
  for (int32_t i = 0; i < n; ++i) (*opts)[size_t(i)] = {options[i], "^HELP^"};
  add(p, c, r, gui_w_choicefn{n, get, set, -1, opts->data()}, GUI_W_CHOICEFN);
}

void gui_pfx_knobfn(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set, int32_t lo,
                    int32_t hi) {
  // Value-initialised first, so members not assigned below start as zero or null.
  gui_w_knobfn d{};
  d.label = "";
  d.minimum = lo;
  d.maximum = hi;
  d.get = get;
  d.set = set;
  d.shown = -1;
  d.help = "";
  add(p, c, r, d, GUI_W_KNOBFN);
}

void gui_pfx_numberfn(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set, int32_t lo,
                      int32_t hi, const char* label) {
  add(p, c, r, gui_w_numberfn{gui_pfx_keep(label), lo, hi, get, set, -1, "^HELP^"}, GUI_W_NUMBERFN);
}

void gui_pfx_add_corner(gui_window* w, int corner_button_only) {
  // The generator codes can be 0 because no generator switch is added through this context.
  gui_pfx_page_ctx p{w, 0, 0};
  if (!corner_button_only) {
    static const char* const chained[4] = {"#09#~175~p~159~1~134~", "#09#~175~p~159~2~134~",
                                           "#09#~175~p~159~3~134~", "#09#~175~mpe~134~"};
    gui_pfx_toggle(p, 41, 47, &pe_live_block.plusfx, "+#0e#~159~~166~#05#~160~~161~", "+#0e#~159~~166~#01#~162~~163~");
    gui_pfx_cycle(p, 41, 48, gui_pfx_plusfx_pos_get, gui_pfx_plusfx_pos_set, chained, 4);
    gui_pfx_toggle(p, 41, 50, &pe_live_block.allfx, "p#0e#~159~~166~#05#~160~~161~", "p#0e#~159~~166~#01#~162~~163~");
  }
  gui_pfx_button(p, 41, 52, "#09#~175~RST~134~", gui_pfx_page_reset);
}

gui_w_numberfmt* gui_pfx_numberfmt(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t* v, int32_t lo,
                                   int32_t hi, const char* format) {
  return add(p, c, r, gui_w_numberfmt{format, lo, hi, 4, v, -1, "^HELP^", -1}, GUI_W_NUMBERFMT);
}

// Sizes are narrowed to 8 bits, so w and h must stay within 0..255; 256 would turn into 0. The
// label is copied, the help text is not.
gui_w_slider* gui_pfx_slider(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t w, int32_t h, int32_t* v,
                             int32_t lo, int32_t hi, const char* label, const char* help) {
  return add(p, c, r,
             gui_slider_bar(0, label ? gui_pfx_keep(label) : "", static_cast<uint8_t>(w), static_cast<uint8_t>(h),
                            lo, hi, v, help),
             GUI_W_SLIDER);
}

void gui_pfx_label_at(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* text) {
  add(p, c, r, gui_w_label{gui_pfx_keep(text)}, GUI_W_LABEL);
}

void gui_pfx_genswitch(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v, int32_t a, int32_t b) {
  // Only a is tested: when it is 0 both codes come from the page, and a b passed along with it is
  // ignored.
  if (!a) {
    a = p.code_a;
    b = p.code_b;
  }
  add(p, c, r, gui_w_genswitch{a, b, v, "^HELP^", 0, 0, -1, -1}, GUI_W_GENSWITCH);
}

void gui_pfx_choice(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v, const char* const* options,
                    int32_t n, const char* help) {
  auto* opts = make(std::vector<gui_option>(size_t(n)));
  for (int32_t i = 0; i < n; ++i) (*opts)[size_t(i)] = {options[i], help};
  add(p, c, r, gui_w_choice{n, v, -1, opts->data()}, GUI_W_CHOICE);
}

// n counts from the start of fader_options and must not exceed its 11 entries. The default of 10
// leaves out the last one, "ALF".
void gui_pfx_fader_choice(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v, int32_t n) {
  gui_pfx_choice(p, c, r, v, fader_options, n);
}

gui_w_xypad* gui_pfx_pad(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t size_w, int32_t size_h,
                         int32_t* x, int32_t* y, int32_t lo, int32_t hi, void (*bg)(gui_w_xypad*)) {
  gui_w_xypad d{};
  d.width = size_w;
  d.height = size_h;
  // Both axes start with the same range; a caller needing different ones changes them through the
  // returned pointer, as gui_pfx_fit_ranges does for the position pad.
  d.x_min = d.y_min = lo;
  d.x_max = d.y_max = hi;
  d.x = x;
  d.y = y;
  d.shown_x = d.shown_y = -1;
  d.help = "^HELP^";
  d.background = bg;
  return add(p, c, r, d, GUI_W_XYPAD);
}

gui_w_picture* gui_pfx_picture(gui_pfx_page_ctx& p, int32_t c, int32_t r, image* pic,
                               void (*input)(gui_w_picture*), void (*update)(gui_w_picture*)) {
  return add(p, c, r, gui_w_picture{pic, "^HELP^", input, update, 0}, GUI_W_PICTURE);
}

// The items array itself is referenced, not copied as in gui_pfx_choice, so it must outlive the
// page. The same goes for gui_pfx_buttons.
void gui_pfx_radio(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set,
                   const gui_radio_item* items, int32_t n, uint8_t mode) {
  add(p, c, r, gui_w_radio{mode, n, -1, get, set, 0x0e, 0x02, items}, GUI_W_RADIO);
}

void gui_pfx_palette(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t* red, int32_t* green, int32_t* blue) {
  gui_w_palette d{};
  d.red = red;
  d.green = green;
  d.blue = blue;
  d.shown = -1;
  d.help = "^HELP^";
  add(p, c, r, d, GUI_W_PALETTE);
}

void gui_pfx_knob(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t* v, int32_t lo, int32_t hi) {
  gui_w_knob d{};
  d.label = "";
  d.minimum = lo;
  d.maximum = hi;
  d.value = v;
  d.shown = -1;
  d.help = "";
  add(p, c, r, d, GUI_W_KNOB);
}

void gui_pfx_textfn(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* (*get)(uintptr_t, uint8_t*),
                    uintptr_t arg, void (*click)(uintptr_t)) {
  gui_w_textfn d{};
  d.get = get;
  d.arg = arg;
  d.click = click;
  d.help = "^HELP^";
  add(p, c, r, d, GUI_W_TEXTFN);
}

void gui_pfx_button(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* label, void (*click)(),
                    const char* help) {
  add(p, c, r, gui_w_button{label, click, help}, GUI_W_BUTTON);
}

void gui_pfx_buttons(gui_pfx_page_ctx& p, int32_t c, int32_t r, const gui_button_item* items, int32_t n,
                     void (*click)(int32_t)) {
  add(p, c, r, gui_w_buttons{n, click, items}, GUI_W_BUTTONS);
}

// The knob and the number three rows below it are bound to the same value. The other parts are
// optional: a null on or gen leaves that switch out, and the choice needs both type and options.
void gui_pfx_knob_group_at(gui_pfx_page_ctx& p, int32_t c, int32_t r, const gui_pfx_knob_group& g) {
  gui_pfx_knob(p, c, r, g.value, g.lo, g.hi);
  const std::string label = g.number_label ? g.number_label : std::string("~169~~170~#0e#") + g.name;
  // A number_hi of 0 means the knob's own limit, so the number cannot be given an upper limit of 0
  // while the knob has another. The label may be a local string because gui_pfx_number keeps a
  // copy.
  gui_pfx_number(p, c, r + 3, g.value, g.lo, g.number_hi ? g.number_hi : g.hi, nullptr, label.c_str());
  if (g.on) gui_pfx_plain_switch(p, c + 3, r, g.on);
  if (g.gen) gui_pfx_genswitch(p, c + 8, r, g.gen);
  if (g.type && g.options) gui_pfx_choice(p, c + 4, r + 1, g.type, g.options, g.n_options, g.choice_help);
}

// Slider and number share one level of 0..255. With r = 12 the slider starts at row 12 and the
// number stands at row 16, just under its four rows.
void gui_pfx_level_strip(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t* level, uint8_t* fader, uint8_t* dir,
                         uint8_t* gen, int32_t faders) {
  gui_pfx_slider(p, c, r, 3, 4, level, 0, 255, "");
  gui_pfx_number(p, c, r + 4, level, 0, 255, "level");
  gui_pfx_fader_choice(p, c + 4, r, fader, faders);
  gui_pfx_dir_switch(p, c + 4, r + 1, dir);
  gui_pfx_genswitch(p, c + 4, r + 2, gen);
}

void gui_pfx_slider_group(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* name, uint8_t* on,
                          int32_t* level, uint8_t* fader, uint8_t* dir, uint8_t* gen) {
  gui_pfx_effect_switch(p, c, r, name, on);
  gui_pfx_level_strip(p, c, r + 2, level, fader, dir, gen);
}

void gui_pfx_generator_strip(gui_pfx_page_ctx& p, int32_t k, int32_t c) {
  // k counts from 1, so k = 1 uses element 0; a k of 0 would reach before the array. The widgets
  // point straight into this element of the live block.
  param_gen& g = pe_live_block.pe_gen_set[k - 1];
  // Returns a descriptor that is already kept. A pair stores pointers to its two halves, so these
  // must last as long as the pair, though only the pair is added to the window.
  auto bar = [](const char* label, int32_t* v, int32_t hi) {
    return make(gui_slider_bar(0, label, 1, 4, 0, hi, v, ""));
  };
  add(p, c, 47, gui_w_sliderpair{bar("#02#r", &g.rand, 127), bar("#02#l", &g.len, 127), &g.panel[0], -1},
      GUI_W_SLIDERPAIR);
  // Added directly, since bar has already made the kept descriptor and add would make a second
  // copy.
  gui_window_add(p.w, c + 2, 47, bar("#02#s", &g.sin, 127), GUI_W_SLIDER);
  add(p, c + 4, 47, gui_w_sliderpair{bar("#02#f", &g.freq, 128), bar("#02#o", &g.off, 127), &g.panel[1], -1},
      GUI_W_SLIDERPAIR);
  gui_window_add(p.w, c + 6, 47, bar("#02#h", &g.hold, 127), GUI_W_SLIDER);
  gui_pfx_label_at(p, c + 8, 47, ("#0e#GN~" + std::to_string(k) + "~~241~").c_str());
  auto num = [](const char* label, int32_t* v, int32_t hi) { return make(gui_w_number{label, 0, hi, v, -1, "", -1}); };
  // Shares g.panel[0] with the rand and len sliders above, as the freq and off pairs share
  // g.panel[1], so each slider pair and its number pair work from the same panel field.
  add(p, c + 8, 48, gui_w_numberpair{num("#02#~169~rnd", &g.rand, 127), num("#02#~169~len", &g.len, 127), &g.panel[0], -1},
      GUI_W_NUMBERPAIR);
  gui_window_add(p.w, c + 8, 49, num("#02#~169~", &g.sin, 127), GUI_W_NUMBER);
  gui_pfx_textfn(p, c + 12, 49, gui_pfx_wave_text, uintptr_t(k), gui_pfx_wave_click);
  add(p, c + 8, 50, gui_w_numberpair{num("#02#~169~frq", &g.freq, 128), num("#02#~169~off", &g.off, 127), &g.panel[1], -1},
      GUI_W_NUMBERPAIR);
  gui_window_add(p.w, c + 8, 51, num("#02#~169~s&h", &g.hold, 127), GUI_W_NUMBER);
  gui_w_scope s{};
  s.w = 2;
  s.h = 5;
  s.value = &g.out1;
  s.offset = &g.offset;
  s.scale = 10;
  s.help = "";
  add(p, c + 16, 47, s, GUI_W_SCOPE);
}

namespace {
struct page_background {
  // Must stay the first member: the window is given the address of custom, and background_draw
  // casts that address back to reach page.
  gui_w_custom custom;
  int32_t page;
};
// The SET pages paint their background on every pass of the countdown, with the page's
// separators over it.
void background_draw(int32_t x, int32_t y, gui_w_custom* d) {
  // The background fills the page area with black, so the separators have to be drawn after it.
  gui_pfx_page_back(x, y);
  gui_pfx_page_separators(x, y, reinterpret_cast<page_background*>(d)->page);
}
void background_cells(int32_t col, int32_t row, gui_w_custom*) { gui_pfx_page_cells(col, row); }
}  // namespace

void gui_pfx_background(gui_pfx_page_ctx& p, int32_t pg) {
  page_background b{gui_w_custom{-1, background_draw, background_cells, nullptr, 0}, pg};
  page_background* d = make(b);
  // Bypasses add, which would copy a lone gui_w_custom without the page index behind it. The whole
  // page_background is kept, and its custom part is what the window gets.
  gui_window_add(p.w, 0, 0, &d->custom, GUI_W_CUSTOM);
}

// Invalidates every descriptor pointer the helpers returned and every text from gui_pfx_keep, so
// no window or saved pointer may use them afterwards. Calling it again on empty stores does
// nothing.
void gui_pfx_groups_clear() {
  for (kept& k : descriptors) k.del(k.p);
  descriptors.clear();
  texts.clear();
}
