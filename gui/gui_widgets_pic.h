// Widgets that paint their own pictures or pair two descriptors: the bars' shared input rule,
// the slider and number pairs, knobs, pads, the scope and the colour picker, with the tables
// they share (knob angle steps, palette shading, the hue wheel).
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_widgets.h"
#include "gfx/hue_palette.h"

struct gui_w_sliderpair {
  gui_w_slider* a;
  gui_w_slider* b;
  int32_t* flag;  // 0 shows a, anything else b
  int32_t shown_flag;
};

struct gui_w_numberpair {
  gui_w_number* a;
  gui_w_number* b;
  int32_t* flag;
  int32_t shown_flag;
};

struct gui_w_knob {
  const char* label;  // printed by the panels, not by the knob
  int32_t minimum, maximum;
  int32_t* value;
  int32_t shown;
  const char* help;
  int32_t countdown;
  image picture;  // 8-bit 24 x 24
};

struct gui_w_knobfn {
  const char* label;
  int32_t minimum, maximum;
  gui_int_getter get;
  gui_int_setter set;
  int32_t shown;
  const char* help;
  int32_t countdown;
  image picture;
};

struct gui_w_xypad {
  int32_t width, height;  // pixels
  int32_t x_min, x_max, y_min, y_max;
  int32_t x_default, y_default;  // set by the right button
  int32_t* x;
  int32_t* y;
  int32_t shown_x, shown_y;
  const char* help;
  void (*background)(gui_w_xypad*);  // may paint the picture before the cross
  int32_t countdown;
  image picture;  // 8-bit width x height
};

struct gui_w_xypadfn {
  int32_t width, height;
  int32_t x_min, x_max, y_min, y_max;
  int32_t x_default, y_default;
  void (*get)(gui_w_xypadfn*);  // fills x, y
  void (*set)(gui_w_xypadfn*);  // reads x, y
  const char* help;
  void (*background)(gui_w_xypadfn*);
  int32_t countdown;
  image picture;
  int32_t x, y;
  int32_t shown_x, shown_y;
};

struct gui_w_scope {
  int32_t w, h;  // cells
  int32_t* value;
  int32_t* offset;  // written while the operator drags in the scope
  int32_t scale;    // value / scale = pixels; pixels x scale = offset
  const char* help;
  image picture;  // 8-bit 8w x 8h
};

struct gui_w_palette {
  int32_t* red;
  int32_t* green;
  int32_t* blue;
  int32_t shown;  // r << 16 | g << 8 | b last shown, -1 in static data
  const char* help;
  int32_t countdown;
  image picture;  // 32-bit 40 x 40: square 0..31, swatch x 32..39, hue strip y 32..39
  int32_t index;  // hue_palette entry the square shows
  uint8_t drag;   // 0 none, 1 square, 2 hue strip
};

// The hue wheel of the colour picker is the mixer's table.
inline const mix_rgb (&hue_palette)[256] = mix_hue_palette;
inline const mix_rgb (&hue_wheel)[256] = mix_hue_palette;

// Step 0..223 along a knob's arc for each pixel of its 24 x 24 picture, above 223 in the gap.
extern uint8_t gui_knob_angle_map[24][24];
// 40 x 40 32-bit: hue strip in rows 32..39, light ramp in the blue bytes of the 32 x 32 square.
extern image gui_palette_template;
// Fills both; the GUI start calls it.
void gui_widget_tables_make();

// The bar input rule of GUI_W_SLIDER; label_test on reports a press on the label as 1.
int32_t gui_slider_input(gui_w_slider* d, int32_t label_test);
void gui_slider_update(gui_w_slider* d);
// Shows a slider afresh: shown value, glide stopped, label printed, repaint armed.
void gui_slider_show(gui_w_slider* d);

void gui_knob_render(int32_t value, int32_t min, int32_t max, image* picture);
int32_t gui_palette_nearest(const gui_w_palette* d);
void gui_palette_swatch(gui_w_palette* d);

void gui_w_sliderpair_proc(int32_t msg, void* d);
void gui_w_numberpair_proc(int32_t msg, void* d);
void gui_w_knob_proc(int32_t msg, void* d);
void gui_w_knobfn_proc(int32_t msg, void* d);
void gui_w_xypad_proc(int32_t msg, void* d);
void gui_w_xypadfn_proc(int32_t msg, void* d);
void gui_w_scope_proc(int32_t msg, void* d);
void gui_w_palette_proc(int32_t msg, void* d);
