// Getters, setters and picture callbacks of the settings pages: the switches with extra
// behaviour, the position buttons, the thumbnails, the gamma text and curve, the block fit,
// the font labels and the pads' backgrounds.
#pragma once
#include <cstdint>

#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"

int32_t gui_pfx_strobo_get();
void gui_pfx_strobo_set(int32_t v);
int32_t gui_pfx_zoom2x_get();
void gui_pfx_zoom2x_set(int32_t v);
int32_t gui_pfx_screenshot_get();
void gui_pfx_screenshot_set(int32_t v);
int32_t gui_pfx_gapper_get();
void gui_pfx_gapper_set(int32_t v);
// The gapper length: frames and the period the effect follows, written together.
int32_t gui_pfx_gapper_frames_get();
void gui_pfx_gapper_frames_set(int32_t v);
int32_t gui_pfx_lens_mode_get();
void gui_pfx_lens_mode_set(int32_t v);
int32_t gui_pfx_plane_angle_get();
void gui_pfx_plane_angle_set(int32_t v);
int32_t gui_pfx_blur_get();
void gui_pfx_blur_set(int32_t item);
int32_t gui_pfx_emboss_type_get();
void gui_pfx_emboss_type_set(int32_t v);
int32_t gui_pfx_difference_type_get();
void gui_pfx_difference_type_set(int32_t v);
int32_t gui_pfx_mosaic816_get();
void gui_pfx_mosaic816_set(int32_t v);
int32_t gui_pfx_plusfx_pos_get();
void gui_pfx_plusfx_pos_set(int32_t v);
int32_t gui_pfx_sphere_type_get();
void gui_pfx_sphere_type_set(int32_t v);
void gui_pfx_position_buttons(int32_t index);
void gui_pfx_nothing(int32_t);
void gui_pfx_fader_snap();
const char* gui_pfx_font_label(int32_t i);

// The LENS/TWRL slider and number, pointed at the level the mode edits.
extern gui_w_slider* gui_pfx_lens_slider;
extern gui_w_number* gui_pfx_lens_number;

void gui_pfx_zoom_thumb_update(gui_w_picture* d);
void gui_pfx_zoom_thumb_input(gui_w_picture* d);
void gui_pfx_grad_thumb_input(gui_w_picture* d);
void gui_pfx_grad_thumb_update(gui_w_picture* d);
void gui_pfx_overlay_thumb_input(gui_w_picture* d);
void gui_pfx_overlay_thumb_update(gui_w_picture* d);

void gui_pfx_pad_cross(gui_w_xypad* d);
void gui_pfx_pad_plus(gui_w_xypad* d);
void gui_pfx_pad_ring(gui_w_xypad* d);
