// The label forms, widget groups and page callbacks the three settings pages share. Each helper
// makes its descriptors (kept until gui_pfx_groups_clear) and adds them to the page window at
// the cells given; fields are bound in the live post-effect block.
#pragma once
#include <cstdint>
#include <string>

#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "posteffects/chain/pe_settings.h"

// The page being filled and the two generator codes its switches offer.
struct gui_pfx_page_ctx {
  gui_window* w;
  int32_t code_a, code_b;
};

// Label forms.
std::string gui_pfx_effect_label(const char* name, bool on);
std::string gui_pfx_plain_label(bool on);
std::string gui_pfx_option_label(const char* word, bool on);
std::string gui_pfx_small_label(const char* word, bool on);
const char* gui_pfx_keep(const std::string& text);  // a label kept as long as the pages

// Widgets (one each).
void gui_pfx_effect_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* name, uint8_t* v);
void gui_pfx_effect_cycle(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* name, gui_int_getter get,
                          gui_int_setter set);
void gui_pfx_plain_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v);
void gui_pfx_option_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* word, uint8_t* v);
void gui_pfx_small_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* word, uint8_t* v);
void gui_pfx_dir_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v);
void gui_pfx_mix_switch(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v);
void gui_pfx_toggle(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v, const char* off, const char* on);
// Number with "#02#~169~<word>" (word null: the label as given in label).
gui_w_number* gui_pfx_number(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t* v, int32_t lo, int32_t hi,
                             const char* word, const char* label = nullptr);
gui_w_choicelbl* gui_pfx_choicelbl(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v,
                                   const char* (*label)(int32_t));
gui_w_cycle* gui_pfx_cycle(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set,
                           const char* const* labels, int32_t n, const char* help = "^HELP^");
gui_w_numberfmt* gui_pfx_numberfmt(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t* v, int32_t lo,
                                   int32_t hi, const char* format);
gui_w_slider* gui_pfx_slider(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t w, int32_t h, int32_t* v,
                             int32_t lo, int32_t hi, const char* label, const char* help = "^HELP");
void gui_pfx_label_at(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* text);
// A generator switch with the page's codes (a, b 0) or the codes given.
void gui_pfx_genswitch(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v, int32_t a = 0, int32_t b = 0);
void gui_pfx_choice(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v, const char* const* options,
                    int32_t n, const char* help = "");
void gui_pfx_fader_choice(gui_pfx_page_ctx& p, int32_t c, int32_t r, uint8_t* v, int32_t n = 10);
gui_w_xypad* gui_pfx_pad(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t size_w, int32_t size_h,
                         int32_t* x, int32_t* y, int32_t lo, int32_t hi, void (*bg)(gui_w_xypad*));
gui_w_picture* gui_pfx_picture(gui_pfx_page_ctx& p, int32_t c, int32_t r, image* pic,
                               void (*input)(gui_w_picture*), void (*update)(gui_w_picture*));
void gui_pfx_radio(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set,
                   const gui_radio_item* items, int32_t n, uint8_t mode = 1);
void gui_pfx_palette(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t* red, int32_t* green, int32_t* blue);
void gui_pfx_knob(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t* v, int32_t lo, int32_t hi);
void gui_pfx_textfn(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* (*get)(uintptr_t, uint8_t*),
                    uintptr_t arg, void (*click)(uintptr_t));
void gui_pfx_button(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* label, void (*click)(),
                    const char* help = "^HELP^");
void gui_pfx_buttons(gui_pfx_page_ctx& p, int32_t c, int32_t r, const gui_button_item* items, int32_t n,
                     void (*click)(int32_t));

void gui_pfx_choicefn(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set,
                      const char* const* options, int32_t n);
void gui_pfx_knobfn(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set, int32_t lo,
                    int32_t hi);
void gui_pfx_numberfn(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set, int32_t lo,
                      int32_t hi, const char* label);

// Groups.
struct gui_pfx_knob_group {
  const char* name;
  int32_t* value;
  int32_t lo, hi;
  uint8_t* on;
  uint8_t* gen;
  uint8_t* type = nullptr;              // with choice
  const char* const* options = nullptr;
  int32_t n_options = 0;
  const char* number_label = nullptr;   // null: "~169~~170~#0e#" + name
  int32_t number_hi = 0;                // 0: hi
  const char* choice_help = "";
};
void gui_pfx_knob_group_at(gui_pfx_page_ctx& p, int32_t c, int32_t r, const gui_pfx_knob_group& g);
// A level slider (rows r..r+3) over its number, the fader choice (of the first `faders`), the
// direction and the generator switch beside it at column c + 4.
void gui_pfx_level_strip(gui_pfx_page_ctx& p, int32_t c, int32_t r, int32_t* level, uint8_t* fader, uint8_t* dir,
                         uint8_t* gen, int32_t faders = 10);
// The effect's switch with a level strip two rows below it.
void gui_pfx_slider_group(gui_pfx_page_ctx& p, int32_t c, int32_t r, const char* name, uint8_t* on,
                          int32_t* level, uint8_t* fader, uint8_t* dir, uint8_t* gen);
// Generator k (1..6) of the live block at column c, rows 47..51.
void gui_pfx_generator_strip(gui_pfx_page_ctx& p, int32_t k, int32_t c);

// The page's background widget (custom, cells blanked) for page index pg.
void gui_pfx_background(gui_pfx_page_ctx& p, int32_t pg);

// Frees every descriptor the helpers made (after the widgets were destroyed).
void gui_pfx_groups_clear();

// Callbacks shared by the pages (tests reach them).
const char* gui_pfx_wave_text(uintptr_t k, uint8_t*);
void gui_pfx_wave_click(uintptr_t k);
const char* gui_pfx_gamma_text(uintptr_t, uint8_t*);
double gui_pfx_gamma_of(int32_t level);
void gui_pfx_gamma_curve_update(gui_w_picture* d);
int32_t gui_pfx_block_fit_size(int32_t n, int32_t type, int32_t w, int32_t h);
void gui_pfx_block_fit();
// Wheel on a map or picture thumbnail: index + notches brought into 0..count - 1.
int32_t gui_pfx_wheel_index(int32_t index, int32_t notches, int32_t count);
void gui_pfx_offset_thumb_input(gui_w_picture* d);
void gui_pfx_offset_thumb_update(gui_w_picture* d);
void gui_pfx_thumbs_forget();  // the thumbnails' caches (a new build)
