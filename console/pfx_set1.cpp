// Page "POSTEFFECTS SET 1": levels, colour switches, flips and mirrors, the zooms, blur,
// position and shift, emboss, difference, the threshold colours, dither, posterize, mosaic,
// offset, font, fader snap, screenshot, raster, feedback and generators 1 and 2.
#include "console/pfx_callbacks.h"
#include "console/pfx_labels.h"
#include "console/pfx_pages.h"
#include "console/pfx_windows.h"
#include "posteffects/chain/pe_chain.h"

namespace {
// Lays out the first settings page and ties its widgets to the live settings. Widgets get
// addresses of fields in pe_live_block, or a getter and setter pair where a plain field does not
// do, so an edit needs no copy-back step here. Several widgets often share one field, such as a
// slider, a number and a pad. Pointers to widgets whose ranges depend on the output size or on
// loaded lists are left in gui_pfx_fit, so the build has to run before those ranges are fitted.
// The tables hold the labels and item positions.
const gui_radio_item blur_items[6] = {{0, 0, "1", ""}, {3, 0, " 10", ""}, {0, 1, "2", ""},
                                      {3, 1, " 12", ""}, {0, 2, "4", ""}, {3, 2, "124", ""}};
const gui_radio_item emboss_items[3] = {{0, 0, "embonly", "^HELP^"}, {0, 1, "srclite", "^HELP^"}, {0, 2, "srcshad", "^HELP^"}};
const gui_radio_item difference_items[3] = {{0, 0, "difonly", "^HELP^"}, {0, 1, "srclite", "^HELP^"}, {0, 2, "srcshad", "^HELP^"}};
const gui_radio_item mosaic816_items[6] = {{0, 0, " 8", "^HELP^"}, {4, 0, "8in", "^HELP^"}, {9, 0, "8sm", "^HELP^"},
                                           {0, 1, "16", "^HELP^"}, {4, 1, "16i", "^HELP^"}, {9, 1, "16s", "^HELP^"}};
// Places are offsets from the group's origin at column 25, row 17. Offset rows 2 and 3 land on
// rows 19 and 20, beside the position x and y numbers, and 8 and 9 on rows 25 and 26, beside the
// shift numbers. Moving those numbers means changing this table too.
const gui_button_item position_buttons[5] = {{0, 0, "#09#~165~~135~rst~134~", ""}, {3, 2, "#09#~135~r~134~", ""},
                                             {3, 3, "#09#~135~r~134~", ""}, {2, 8, "#09#~165~~135~r~134~", ""},
                                             {2, 9, "#09#~165~~135~r~134~", ""}};
// The length is repeated by hand in the call that uses the table. A count larger than the table
// would read past its end, so change both together.
const char* const dither_types[5] = {"#0a#~183~#00#~4~X~4~V~1~#0a#~182~", "#0a#~183~#00#~4~X~4~V~2~#0a#~182~",
                                     "#0a#~183~~182~#00#~8~X~8~#0a#~183~~182~", "#0a#~183~#00#~1~~6~X~1~~6~#0a#~182~",
                                     "~1~~6~X~1~~6~RN"};
const char* const mosaic_types[3] = {"#00#SQR", "#00#HOR", "#00#VER"};
const char* const raster_types[8] = {"#00#~2~X~2~V~1~", "#00#~2~X~2~V~2~", "#00#~2~X~2~V~3~", "#00#~4~X~4~V~1~",
                                     "#00#~4~X~4~V~2~", "#00#~4~X~4~V~3~", "#00#~4~X~4~V~4~", "#00#~8~X~8~V~1~"};
}  // namespace

// Expects a window still without this page's widgets, because it only adds. The addresses handed
// out stay valid after it returns, as pe_live_block is a global.
void gui_pfx_set1_build(gui_window* w) {
  pe_settings& b = pe_live_block;
  // The numbers 1 and 2 are this page's generators, the same pair given to the two generator
  // strips at the end; keep them in step.
  gui_pfx_page_ctx p{w, 1, 2};
  gui_pfx_background(p, GUI_PFX_SET1);
  // LEVELS.
  gui_pfx_slider(p, 1, 1, 3, 4, &b.red_level, 0, 255, " #47#r");
  gui_pfx_slider(p, 5, 1, 3, 4, &b.green_level, 0, 255, " #57#g");
  gui_pfx_slider(p, 9, 1, 3, 4, &b.blue_level, 0, 255, " #60#b");
  gui_pfx_label_at(p, 13, 1, "#0e#LEVELS");
  // These numbers edit the same fields as the three sliders, so the ranges must agree: 0 to 255 in
  // both.
  gui_pfx_number(p, 13, 2, &b.red_level, 0, 255, nullptr, "#02#~169~#47#r#02#ed");
  gui_pfx_number(p, 13, 3, &b.green_level, 0, 255, nullptr, "#02#~169~#57#g#02#reen");
  gui_pfx_number(p, 13, 4, &b.blue_level, 0, 255, nullptr, "#02#~169~#60#b#02#lue");
  gui_pfx_genswitch(p, 23, 2, &b.red_level_gen);
  gui_pfx_genswitch(p, 23, 3, &b.green_level_gen);
  gui_pfx_genswitch(p, 23, 4, &b.blue_level_gen);
  // GRAY, NEGA, STROBO.
  gui_pfx_effect_switch(p, 33, 1, "GRAY", &b.gray);
  gui_pfx_effect_switch(p, 33, 3, "NEGA", &b.nega);
  // STROBO goes through a getter and setter instead of the address of a switch field, unlike GRAY
  // and NEGA above.
  gui_pfx_effect_cycle(p, 33, 5, "STROBO", gui_pfx_strobo_get, gui_pfx_strobo_set);
  gui_pfx_option_switch(p, 41, 1, "xf", &b.strobo_xfd);
  gui_pfx_label_at(p, 41, 3, "#02#dly~199~~184~");
  gui_pfx_label_at(p, 45, 4, "#02#~198~");
  gui_pfx_number(p, 43, 5, &b.strobo_delay, 0, 255, nullptr, "");
  // FLIP, MIRROR, MIRROR SMOOTH.
  gui_pfx_label_at(p, 1, 7, "#0e#FLIP");
  gui_pfx_label_at(p, 17, 7, "#0e#MIRROR");
  gui_pfx_label_at(p, 33, 7, "#0e#MIRROR SMOOTH");
  gui_pfx_option_switch(p, 1, 9, "hor", &b.flip_hor);
  gui_pfx_option_switch(p, 8, 9, "ver", &b.flip_ver);
  gui_pfx_option_switch(p, 17, 9, "hor", &b.mirror_hor);
  gui_pfx_option_switch(p, 24, 9, "ver", &b.mirror_ver);
  // The smooth mirrors have their own fields and do not reuse mirror_hor and mirror_ver.
  gui_pfx_option_switch(p, 33, 9, "hor", &b.mirror_hor_cross);
  gui_pfx_option_switch(p, 40, 9, "ver", &b.mirror_ver_cross);
  // ZOOM2X.
  gui_pfx_effect_cycle(p, 1, 11, "ZOOM~2~X", gui_pfx_zoom2x_get, gui_pfx_zoom2x_set);
  gui_pfx_picture(p, 1, 13, &gui_pfx_zoom_thumb, gui_pfx_zoom_thumb_input, gui_pfx_zoom_thumb_update);
  // 0 to 319 and 0 to 239 are half of a 640 by 480 picture and serve as starting ranges; the kept
  // pointers let them be fitted to the real output size.
  gui_pfx_fit.zoom_x = gui_pfx_numberfmt(p, 6, 13, &b.zoom2x_pos_x, 0, 319, "%04d#02#~169~x");
  gui_pfx_fit.zoom_y = gui_pfx_numberfmt(p, 6, 14, &b.zoom2x_pos_y, 0, 239, "%04d#02#~169~y");
  gui_pfx_option_switch(p, 6, 15, "mse", &b.zoom2x_mouse);
  // ZOOM.
  gui_pfx_slider(p, 17, 11, 3, 4, &b.zoom_size, 0, 640, "");
  // The number sits four rows below its slider, which is four rows high: row 11 plus 4 gives 15.
  // The other sliders with a number beneath them on this page follow the same step.
  gui_pfx_number(p, 17, 15, &b.zoom_size, 0, 640, nullptr, "#0e#~169~~170~ZOOM");
  gui_pfx_plain_switch(p, 21, 11, &b.zoom);
  gui_pfx_option_switch(p, 26, 11, "aa", &b.zoom_aa);
  gui_pfx_genswitch(p, 21, 13, &b.zoom_size_gen);
  // BLUR.
  gui_pfx_effect_switch(p, 33, 11, "BLUR", &b.blur);
  gui_pfx_slider(p, 33, 13, 3, 3, &b.blur_size, 1, 6, "");
  // The radio reaches the blur setting through functions, so the link between item number and
  // stored value is kept there and not in the item table.
  gui_pfx_radio(p, 38, 13, gui_pfx_blur_get, gui_pfx_blur_set, blur_items, 6);
  // POSITION and shift.
  gui_pfx_label_at(p, 17, 17, "#0e#POSITION");
  gui_pfx_buttons(p, 25, 17, position_buttons, 5, gui_pfx_position_buttons);
  gui_pfx_fit.pos_pad = gui_pfx_pad(p, 17, 19, 33, 25, &b.pos_x, &b.pos_y, 0, 639, nullptr);
  // The pad call takes one range for both axes, so the vertical limit is corrected afterwards.
  // Without this line the pad would allow y up to 639 while the number beside it stops at 479.
  gui_pfx_fit.pos_pad->y_max = 479;
  gui_pfx_fit.pos_x = gui_pfx_numberfmt(p, 22, 19, &b.pos_x, 0, 639, "%04d#02#~169~x");
  gui_pfx_fit.pos_y = gui_pfx_numberfmt(p, 22, 20, &b.pos_y, 0, 479, "%04d#02#~169~y");
  gui_pfx_genswitch(p, 22, 21, &b.pos_gen, 12, 34);
  // Both axes run from -64 to 64, so this pad needs no correction of its vertical limit.
  gui_pfx_pad(p, 17, 24, 33, 33, &b.shift_x, &b.shift_y, -64, 64, gui_pfx_pad_cross);
  gui_pfx_label_at(p, 22, 23, "#0e#shift");
  gui_pfx_number(p, 22, 25, &b.shift_x, -64, 64, "x");
  gui_pfx_number(p, 22, 26, &b.shift_y, -64, 64, "y");
  gui_pfx_number(p, 22, 27, &b.shift_delay, 0, 255, "dly");
  // EMBOSS.
  gui_pfx_effect_switch(p, 33, 17, "EMBOSS", &b.emboss);
  gui_pfx_radio(p, 33, 19, gui_pfx_emboss_type_get, gui_pfx_emboss_type_set, emboss_items, 3);
  gui_pfx_slider(p, 33, 23, 3, 4, &b.emboss_level, 0, 127, "");
  gui_pfx_number(p, 33, 27, &b.emboss_level, 0, 127, "light");
  gui_pfx_pad(p, 37, 23, 25, 25, &b.emboss_x, &b.emboss_y, -32, 32, gui_pfx_pad_ring);
  gui_pfx_label_at(p, 41, 24, "#02#pos");
  gui_pfx_number(p, 41, 24, &b.emboss_x, -32, 32, "x");
  gui_pfx_number(p, 41, 25, &b.emboss_y, -32, 32, "y");
  // DIFFERENCE.
  gui_pfx_effect_switch(p, 33, 29, "DIFFERENCE", &b.difference);
  gui_pfx_radio(p, 33, 31, gui_pfx_difference_type_get, gui_pfx_difference_type_set, difference_items, 3);
  // FRNT, BCGR.
  gui_pfx_label_at(p, 1, 17, "#0e#FRNT~167~~156~");
  gui_pfx_label_at(p, 9, 17, "#0e#BCGR~167~~156~");
  // One array holds both colours interleaved: the even entries 0, 2 and 4 belong to FRNT, the odd
  // entries 1, 3 and 5 to BCGR.
  gui_pfx_palette(p, 2, 18, &b.trash_color[0], &b.trash_color[2], &b.trash_color[4]);
  gui_pfx_palette(p, 10, 18, &b.trash_color[1], &b.trash_color[3], &b.trash_color[5]);
  // TRASHHOLD, DITHER, POSTERIZE, MOSAIC.
  gui_pfx_knob_group_at(p, 1, 24, {"TRASHHOLD", &b.trashhold_level, 0, 255, &b.trashhold, &b.trashhold_level_gen,
                                   nullptr, nullptr, 0, "~169~~170~#0e#TRASHHOLD"});
  gui_pfx_mix_switch(p, 9, 25, &b.trashhold_mix);
  gui_pfx_knob_group_at(p, 1, 29, {"DITHER", &b.dither_level, 0, 127, &b.dither, &b.dither_level_gen, &b.dither_type,
                                   dither_types, 5});
  gui_pfx_knob_group_at(p, 1, 34, {"POSTERIZE", &b.posterize_level, 0, 255, &b.posterize, &b.posterize_level_gen});
  gui_pfx_knob_group_at(p, 17, 29, {"MOSAIC", &b.mosaic_size, 0, 255, &b.mosaic, &b.mosaic_size_gen, &b.mosaic_type,
                                    mosaic_types, 3});
  // MOSAIC 8/16.
  gui_pfx_effect_switch(p, 17, 34, "MOSAIC ~8~/~1~~6~", &b.mosaic816);
  gui_pfx_radio(p, 17, 36, gui_pfx_mosaic816_get, gui_pfx_mosaic816_set, mosaic816_items, 6);
  // OFFSET.
  gui_pfx_effect_switch(p, 1, 39, "OFFSET", &b.offset);
  gui_pfx_slider(p, 1, 41, 3, 4, &b.offset_level, 0, 255, "");
  gui_pfx_number(p, 1, 45, &b.offset_level, 0, 255, "lvl");
  gui_pfx_genswitch(p, 9, 45, &b.offset_level_gen);
  gui_pfx_picture(p, 5, 41, nullptr, gui_pfx_offset_thumb_input, gui_pfx_offset_thumb_update);
  gui_pfx_label_at(p, 11, 39, "#02#map~146~");
  gui_pfx_label_at(p, 14, 40, "#02#~157~");
  // The range starts as 0 to 0, so only entry 0 fits until the kept pointer is used to widen it to
  // the list of maps.
  gui_pfx_fit.offset_map = gui_pfx_number(p, 10, 41, &b.offset_map, 0, 0, nullptr, "#02#~169~~158~");
  gui_pfx_option_switch(p, 10, 43, "aa", &b.offset_antialias);
  // FONT.
  gui_pfx_effect_switch(p, 17, 39, "FONT", &b.font);
  gui_pfx_mix_switch(p, 25, 39, &b.font_mix);
  // The pointer is kept because the choice of fonts follows a list and is not fixed here.
  gui_pfx_fit.font = gui_pfx_choicelbl(p, 17, 41, &b.font_face, gui_pfx_font_label);
  // FADER SNAP, SCREENSHOT.
  gui_pfx_button(p, 18, 43, "#09#~133~SNAP~2~FMAP~134~", gui_pfx_fader_snap);
  gui_pfx_effect_cycle(p, 17, 45, "SCREENSHOT", gui_pfx_screenshot_get, gui_pfx_screenshot_set);
  // RASTER, FEEDBACK.
  gui_pfx_effect_switch(p, 33, 35, "RASTER", &b.raster);
  // The 8 must equal the length of raster_types.
  gui_pfx_choice(p, 33, 37, &b.raster_type, raster_types, 8);
  gui_pfx_slider_group(p, 33, 39, "FEEDBACK", &b.feedback, &b.feedback_level, &b.feedback_fader,
                       &b.feedback_level_dir, &b.feedback_level_gen);
  // Generators and the corner group.
  gui_pfx_generator_strip(p, 1, 1);
  gui_pfx_generator_strip(p, 2, 21);
  // The corner group is added to the window itself and takes no page context.
  gui_pfx_add_corner(w, 0);
}
