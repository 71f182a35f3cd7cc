/*
 * Builds the picblur parameter panel from a static table of widgets, nearly all bound straight to
 * fields of picblur_live, so an edit lands in the live block without a copy step. The hook points
 * the picture widget at the preview of the row being served, while the wheel and the prev/next
 * buttons both step that row through the bank. picblur_build_panels prepares the four preview
 * images first and then passes both windows and the table to src_panel_answer.
 */
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"
#include "gui/src_panel.h"
#include "sources/media/media_panels.h"
#include "sources/media/picblur.h"

image picblur_previews[4];

namespace {
gui_window panel1{}, panel2{};
picblur_params& L = picblur_live;
void wheel(gui_w_picture*);
gui_w_picture w_picture{nullptr, "^HELP^", wheel, nullptr, 0};

// A row outside 0..3 has no preview: the picture pointer becomes null and the preview render is
// skipped, which also keeps the array index in range.
void update_hook(int32_t) {
  const int32_t r = src_panel_row();
  w_picture.picture = r >= 0 && r < 4 ? &picblur_previews[r] : nullptr;
  w_picture.countdown = redraw_count;
  // The rendered picture becomes the row's preview, so the panel shows what the row plays.
  if (r >= 0 && r < 4) src_panel_preview_thumb(&picblur_previews[r], src_panel_preview_render(r));
}
// The wheel over the picture steps through the bank.
void wheel(gui_w_picture*) {
  const int32_t w = gui_input.wheel;
  // The area is the 80 x 60 preview, given by its inclusive corners.
  if (!w || !gui_mouse_in(0, 0, 79, 59)) return;
  const int32_t r = src_panel_row();
  // One bank step per wheel unit: a wheel value of -3 makes three calls with -1.
  for (int32_t i = 0; i < (w < 0 ? -w : w); ++i) picblur_bank_step(&L, r, w > 0 ? 1 : -1);
}
void buttons(int32_t b) {
  // The numbers follow the order of button_items: 0 is prev, 1 is next.
  if (b == 0 || b == 1) picblur_bank_step(&L, src_panel_row(), b == 0 ? -1 : 1);
}

// Both macros take the address of a field of L, so a widget keeps pointing into picblur_live for
// the whole run.
#define PB_TOGGLE(field, text) \
  gui_w_toggle{&L.field, -1, text "~166~#05#~160~~161~", "^HELP^", text "~166~#01#~162~~163~", "^HELP^"}
#define PB_NUMBER(field, text, lo, hi) gui_w_number{"~169~~167~~167~~170~" text, lo, hi, &L.field, -1, "", -1}
gui_w_slider slider(const char* label, int32_t lo, int32_t hi, int32_t* v) {
  return gui_slider_bar(0, label, 3, 4, lo, hi, v, "");
}

gui_w_hook w_hook{2, update_hook};
const gui_button_item button_items[2] = {{0, 0, "~175~prev~134~", "^HELP^"}, {7, 0, "~175~next~134~", "^HELP^"}};
gui_w_buttons w_buttons{2, buttons, button_items};
gui_w_number w_blur = PB_NUMBER(blur, "blur", 0, 127);
gui_w_toggle w_fire = PB_TOGGLE(fire, "fire");
gui_w_toggle w_flash = PB_TOGGLE(flash, "flash");
gui_w_toggle w_red = PB_TOGGLE(red, "red");
gui_w_toggle w_green = PB_TOGGLE(green, "green");
gui_w_toggle w_blue = PB_TOGGLE(blue, "blue");
gui_w_number w_rand = PB_NUMBER(rand_size, "rand size", 0, 999);
gui_w_number w_rot_size = PB_NUMBER(rot_size, "rot size", 0, 999);
gui_w_number w_rot_speed = PB_NUMBER(rot_speed, "rot speed", 0, 999);
// The only number here whose range goes below zero.
gui_w_number w_shift = PB_NUMBER(shift_size, "shift", -99, 99);
gui_w_number w_cut = PB_NUMBER(color_cut, "color cut", 0, 7);
gui_w_number w_cut_type = PB_NUMBER(color_cut_type, "cut type", 0, 2);
gui_w_toggle w_cut_rand = PB_TOGGLE(color_cut_rand, "cut rand");
gui_w_slider s_scale = slider("SCL", 0, 255, &L.scale);
gui_w_slider s_time = slider("scT", 2, 10000, &L.scale_anim_time);
gui_w_slider s_min = slider("scM", 0, 255, &L.scale_anim_min);
gui_w_slider s_gif = slider("gif", 0, 255, &L.gif_speed);
gui_w_toggle w_anim = PB_TOGGLE(scale_anim, "sc anim");
gui_w_slider s_rot = slider("rot", 0, 512, &L.rot_speed);

// No count travels with the table, so the row with kind -1 must stay last. The kind in each row
// has to match the type of the widget it points to.
const gui_layout_row rows[] = {
    {GUI_W_HOOK, 0, 0, &w_hook},        {GUI_W_PICTURE, 1, 0, &w_picture},
    {GUI_W_BUTTONS, 12, 1, &w_buttons}, {GUI_W_NUMBER, 15, 3, &w_blur},
    {GUI_W_TOGGLE, 15, 5, &w_fire},     {GUI_W_TOGGLE, 15, 6, &w_flash},
    {GUI_W_TOGGLE, 15, 8, &w_red},      {GUI_W_TOGGLE, 15, 9, &w_green},
    {GUI_W_TOGGLE, 15, 10, &w_blue},    {GUI_W_NUMBER, 15, 12, &w_rand},
    {GUI_W_NUMBER, 15, 14, &w_rot_size}, {GUI_W_NUMBER, 15, 15, &w_rot_speed},
    {GUI_W_NUMBER, 15, 17, &w_shift},   {GUI_W_NUMBER, 15, 19, &w_cut},
    {GUI_W_NUMBER, 15, 20, &w_cut_type}, {GUI_W_TOGGLE, 15, 21, &w_cut_rand},
    {GUI_W_SLIDER, 30, 1, &s_scale},    {GUI_W_SLIDER, 34, 1, &s_time},
    {GUI_W_SLIDER, 38, 1, &s_min},      {GUI_W_SLIDER, 42, 1, &s_gif},
    {GUI_W_TOGGLE, 34, 7, &w_anim},     {GUI_W_SLIDER, 1, 10, &s_rot},
    {-1, 0, 0, nullptr}};
}  // namespace

void picblur_build_panels(source_ctx* ctx) {
  for (image& p : picblur_previews) {
    // Freed before the new allocation, so building the panels again does not leak the earlier
    // pixels.
    img_free(&p);
    p = image{};
    img_alloc32(&p, 80, 60);
  }
  src_panel_answer(ctx, &panel1, &panel2, "PICBLUR", rows);
}
