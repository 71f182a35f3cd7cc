// Pages "POSTEFFECTS SET 2" (generators 3 and 4) and "POSTEFFECTS SET 3" (generators 5 and 6).
#include "console/pfx_callbacks.h"
#include "console/pfx_labels.h"
#include "console/pfx_pages.h"
#include "console/pfx_windows.h"
#include "posteffects/chain/pe_chain.h"

namespace {
// Lays out the second and third settings pages and ties their widgets to pe_live_block. Each build
// function makes a page context with its generator pair, adds the background, then the effects
// column by column, and ends with the generator strips and the corner group. Widgets work on the
// block's fields by address, or through a getter and setter where the shown value is not a plain
// field. Pointers needed later, for the lens widgets and the list-dependent numbers, are left in
// globals during the build. The tables supply the texts of the choices.
const char* const plain_states[2] = {"#0e#~159~~166~#05#~160~~161~", "#0e#~159~~166~#01#~162~~163~"};
// Used with a getter and setter, so the order here has to match the numbers those functions
// exchange.
const char* const lens_modes[2] = {"lens#0a#~182~", "twirl"};
// Shared by LUMA BLUR and LUMA PIX: a change to a text or to the order shows in both. The widgets
// get just the type field and this table, so the stored number can relate to a text only by its
// position; reordering would change what saved numbers appear to mean.
const char* const luma_types[4] = {"lite~136~~137~", "dark~136~~137~", "lite~138~~190~", "dark~138~~190~"};
const char* const gausian_types[3] = {"hor", "ver", "gau"};
const char* const vertical3d_types[5] = {"line~136~~137~", "line~138~~190~", "wire~136~~137~", "wire~138~~190~",
                                         "alfa~136~~137~"};
const char* const vectorize_types[2] = {"wire~136~~137~", "flat~136~~137~"};
const char* const stretch_types[4] = {"horizn", "vertic", "skwhor", "skwver"};
const char* const anaglyph_types[2] = {"r-b", "r-g"};
const char* const copper_types[7] = {"lft", "rgt", "top", "btm", "all", "l+r", "t+b"};
const char* const contour_types[6] = {"cntr~136~~137~", "lite~136~~137~", "shad~136~~137~",
                                      "cntr~138~~190~", "lite~138~~190~", "shad~138~~190~"};
// Belongs to the RADIAL 3D effect, whose two states are switched by a separate cycle button and
// not by the type slot of its knob group.
const char* const sphere_states[2] = {"#09#~175~lite~134~", "#09#~175~dark~134~"};
const char* const modulo_types[3] = {"v1", "v2", "v3"};
const char* const axis_types[3] = {"x-ax", "y-ax", "z-ax"};
const char* const kaleido_types[2] = {"v1", "v2"};
const char* const median_types[2] = {"#0a##00#HOR#0a#", "#0a##00#VER#0a#"};
const char* const sort_types[4] = {"#00#ASC~1~", "#00#DES~1~", "#00#ASC~2~", "#00#DES~2~"};
const char* const crt_types[3] = {"#00#V~1~", "#00#V~2~", "#00#V~3~"};
const char* const split_types[3] = {"#0a#~183~#00#INT#0a#~182~", "#0a#~183~#00#ROT#0a#~182~", "#0a##00#I+ROT#0a#"};
const char* const interval_types[5] = {"saw", "trg", "sin", "sqr", "rnd"};
const char* const swap_rand_types[3] = {"#0a##00#ALL#0a#", "#0a##00#HOR#0a#", "#0a##00#VER#0a#"};
const char* const swap_types[3] = {"#0a##00#SQR#0a#", "#0a##00#HOR#0a#", "#0a##00#VER#0a#"};
const gui_button_item split_buttons[6] = {{0, 0, "#09#~135~r~134~", ""}, {0, 1, "#09#~135~r~134~", ""},
                                          {0, 5, "#09#~135~r~134~", ""}, {0, 6, "#09#~135~r~134~", ""},
                                          {0, 10, "#09#~135~r~134~", ""}, {0, 11, "#09#~135~r~134~", ""}};

// A knob and its number over a getter and setter (GAPPER's length).
void knob_fn(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set, int32_t lo,
             int32_t hi, const char* label);
}  // namespace

// Adds the widgets in three columns starting at 1, 17 and 33. It only adds, so it must run once on
// a window that does not have them yet.
void gui_pfx_set2_build(gui_window* w) {
  pe_settings& b = pe_live_block;
  gui_pfx_page_ctx p{w, 3, 4};
  gui_pfx_background(p, GUI_PFX_SET2);
  // The group's fields are filled by position: title, value, lowest, highest, switch, generator.
  // HUE has no type list and stops there; the fields after that keep their defaults.
  gui_pfx_knob_group_at(p, 1, 1, {"HUE", &b.hue_level, 0, 383, &b.hue, &b.hue_level_gen});
  gui_pfx_knob_group_at(p, 1, 6, {"SATURE", &b.saturation_level, 0, 127, &b.saturation, &b.saturation_level_gen});
  // GAPPER: its length is written with the period the effect follows.
  knob_fn(p, 1, 11, gui_pfx_gapper_frames_get, gui_pfx_gapper_frames_set, 2, 64, "~169~~170~#0e#GAPPER");
  // Placed beside the knob, in the spot where other effects have a switch on a field. It uses
  // functions, as turning GAPPER on or off is not a plain write to a block field here.
  gui_pfx_cycle(p, 4, 11, gui_pfx_gapper_get, gui_pfx_gapper_set, plain_states, 2);
  gui_pfx_option_switch(p, 9, 12, "xfd", &b.gapper_xfd);
  gui_pfx_knob_group_at(p, 1, 16, {"HISTO-DST", &b.histodistort_level, 0, 320, &b.histodistort, &b.histodistort_level_gen});
  // LENS/TWRL: the slider and number follow the mode.
  gui_pfx_lens_slider = gui_pfx_slider(p, 1, 21, 3, 4, &lens_level, 0, 255, "");
  // Slider and number share lens_level, which is not a field of the block, unlike the values
  // around it. Both pointers are kept in globals so that a change of mode can reach the widgets; 0
  // to 255 is just the range they start with.
  gui_pfx_lens_number = gui_pfx_number(p, 1, 25, &lens_level, 0, 255, nullptr, "#0e#~169~~170~LENS/TWRL");
  gui_pfx_plain_switch(p, 5, 21, &b.lens_twirl);
  gui_pfx_choicefn(p, 5, 22, gui_pfx_lens_mode_get, gui_pfx_lens_mode_set, lens_modes, 2);
  gui_pfx_knob_group_at(p, 1, 27, {"LUMA BLUR", &b.luma_blur_size, 0, 255, &b.luma_blur, &b.luma_blur_size_gen,
                                   &b.luma_blur_type, luma_types, 4});
  gui_pfx_knob_group_at(p, 1, 32, {"EMBOSS BL", &b.emboss_blur_size, 0, 255, &b.emboss_blur, &b.emboss_blur_size_gen});
  gui_pfx_knob_group_at(p, 1, 37, {"GAUSS. BL", &b.gausian_size, 0, 255, &b.gausian, &b.gausian_size_gen,
                                   &b.gausian_type, gausian_types, 3});
  // The last text replaces the plain title as the label, since the digit in it needs its own
  // markup. It has to come after the type list and its count.
  gui_pfx_knob_group_at(p, 1, 42, {"VERTIC 3D", &b.vertical3d_size, 0, 255, &b.vertical3d, &b.vertical3d_size_gen,
                                   &b.vertical3d_type, vertical3d_types, 5, "~169~~170~#0e#VERTIC ~3~D"});
  // The value starts at 200, not 0. The nullptr fills the label slot so that the number after it
  // lands in the right field; dropping it would shift that number into the label.
  gui_pfx_knob_group_at(p, 17, 1, {"VECTORIZE", &b.vectorize_level, 200, 999, &b.vectorize, &b.vectorize_level_gen,
                                   &b.vectorize_type, vectorize_types, 2, nullptr, 1000});
  // Here both the label slot and the number slot are filled, with nullptr and 0, only to reach the
  // help text behind them.
  gui_pfx_knob_group_at(p, 17, 6, {"STRETCH", &b.stretch_level, 0, 255, &b.stretch, &b.stretch_level_gen,
                                   &b.stretch_type, stretch_types, 4, nullptr, 0, "^HELP^"});
  gui_pfx_knob_group_at(p, 17, 11, {"TILE", &b.tile_size, 0, 255, &b.tile, &b.tile_size_gen});
  gui_pfx_knob_group_at(p, 17, 16, {"ANAGLYPH", &b.anaglyph_level, 0, 255, &b.anaglyph, &b.anaglyph_level_gen,
                                    &b.anaglyph_type, anaglyph_types, 2, nullptr, 320, "^HELP^"});
  // COPPER.
  gui_pfx_slider(p, 17, 21, 3, 4, &b.copper_level, 0, 255, "");
  // Row 25 is the slider's row 21 plus its height of 4. COPPER is put together from single widgets
  // and adds a shade switch next to its main one.
  gui_pfx_number(p, 17, 25, &b.copper_level, 0, 255, nullptr, "#0e#~169~~170~COPPER");
  gui_pfx_plain_switch(p, 21, 21, &b.copper);
  gui_pfx_option_switch(p, 26, 21, "sh", &b.copper_shade);
  gui_pfx_choice(p, 21, 22, &b.copper_type, copper_types, 7, "^HELP^");
  gui_pfx_genswitch(p, 21, 23, &b.copper_level_gen);
  gui_pfx_knob_group_at(p, 17, 27, {"PIXEL INT", &b.pixelate_interpol_size, 0, 255, &b.pixelate_interpol,
                                    &b.pixelate_interpol_size_gen});
  gui_pfx_knob_group_at(p, 17, 32, {"LUMA PIX", &b.luma_pixel_size, 0, 255, &b.luma_pixel, &b.luma_pixel_size_gen,
                                    &b.luma_pixel_type, luma_types, 4});
  // The step has a lower limit of 16, so this knob offers no zero step.
  gui_pfx_knob_group_at(p, 17, 37, {"CONTOUR", &b.countour_step, 16, 255, &b.countour, &b.countour_step_gen,
                                    &b.countour_type, contour_types, 6});
  // The type slots are left empty because the light or dark state is set by the cycle button added
  // next, one row below the top of this group.
  gui_pfx_knob_group_at(p, 17, 42, {"RADIAL 3D", &b.sphere3d_size, 0, 255, &b.sphere3d, &b.sphere3d_size_gen,
                                    nullptr, nullptr, 0, "~169~~170~#0e#RADIAL ~3~D"});
  gui_pfx_cycle(p, 22, 43, gui_pfx_sphere_type_get, gui_pfx_sphere_type_set, sphere_states, 2, "");
  // MERGE, MODULO, GAMMA.
  gui_pfx_slider_group(p, 33, 1, "MERGE", &b.merge, &b.merge_level, &b.merge_fader, &b.merge_level_dir,
                       &b.merge_level_gen);
  gui_pfx_effect_switch(p, 33, 9, "MERGE SWAP", &b.merge_swap);
  gui_pfx_effect_switch(p, 33, 11, "MODULO", &b.modulo);
  gui_pfx_choice(p, 33, 13, &b.modulo_type, modulo_types, 3);
  gui_pfx_effect_switch(p, 33, 15, "GAMMA", &b.gamma);
  gui_pfx_slider(p, 33, 17, 3, 4, &b.gamma_level, 0, 255, "");
  gui_pfx_number(p, 33, 21, &b.gamma_level, 0, 255, "level");
  // The text is produced by a function, so it can show something worked out from the level and not
  // only the raw number.
  gui_pfx_textfn(p, 37, 19, gui_pfx_gamma_text, 0, nullptr);
  // The curve has an update callback but no input callback: it is there to be looked at, and the
  // level is changed with the slider or the number.
  gui_pfx_picture(p, 42, 15, &gui_pfx_gamma_curve, nullptr, gui_pfx_gamma_curve_update);
  // 3D PLANE.
  gui_pfx_effect_switch(p, 33, 23, "~3~D PLANE", &b.plane3d);
  // The angle goes through a getter and setter, while its generator switch on the next line works
  // on the block directly. The knob is at row 25 and its number at row 28.
  knob_fn(p, 33, 25, gui_pfx_plane_angle_get, gui_pfx_plane_angle_set, 0, 511, "#02#~169~rotate");
  gui_pfx_genswitch(p, 38, 25, &b.plane3d_angle_gen);
  gui_pfx_choice(p, 37, 26, &b.plane3d_angle_control, axis_types, 3, "^HELP^");
  gui_pfx_slider(p, 33, 30, 3, 4, &b.plane3d_scale, 0, 255, "");
  gui_pfx_number(p, 33, 34, &b.plane3d_scale, 0, 255, "scale");
  // The pad and the two numbers beside it edit the same pair of fields, so their ranges have to
  // stay equal at -64 to 64.
  gui_pfx_pad(p, 37, 30, 25, 25, &b.plane3d_pos_x, &b.plane3d_pos_y, -64, 64, gui_pfx_pad_plus);
  gui_pfx_label_at(p, 41, 30, "#02#pos");
  gui_pfx_number(p, 41, 31, &b.plane3d_pos_x, -64, 64, "x");
  gui_pfx_number(p, 41, 32, &b.plane3d_pos_y, -64, 64, "y");
  // KALEIDO.
  gui_pfx_effect_switch(p, 33, 36, "KALEIDO", &b.kaleido);
  gui_pfx_choice(p, 33, 38, &b.kaleido_type, kaleido_types, 2);
  gui_pfx_genswitch(p, 33, 39, &b.kaleido_size_gen);
  // The size runs from 32 to 480, and the number below must repeat the same limits.
  gui_pfx_slider(p, 33, 41, 3, 4, &b.kaleido_size, 32, 480, "");
  gui_pfx_number(p, 33, 45, &b.kaleido_size, 32, 480, "size");
  gui_pfx_knob(p, 41, 38, &b.kaleido_rot, -64, 64);
  // Three rows under its knob, 38 plus 3, the same distance that knob_fn uses.
  gui_pfx_number(p, 41, 41, &b.kaleido_rot, -64, 64, "r");
  gui_pfx_pad(p, 37, 41, 25, 25, &b.kaleido_pos_x, &b.kaleido_pos_y, -64, 64, gui_pfx_pad_plus);
  gui_pfx_label_at(p, 41, 44, "#02#pos");
  gui_pfx_number(p, 41, 42, &b.kaleido_pos_x, -64, 64, "x");
  gui_pfx_number(p, 41, 43, &b.kaleido_pos_y, -64, 64, "y");
  // Generators 3 and 4 are the pair named in the page context above; the strips start at 1 and 21,
  // as on the other two pages.
  gui_pfx_generator_strip(p, 3, 1);
  gui_pfx_generator_strip(p, 4, 21);
  gui_pfx_add_corner(w, 0);
}

// Works like the SET 2 build, but the RGB SPLIT channels come from a small table because their
// three blocks of widgets are alike.
void gui_pfx_set3_build(gui_window* w) {
  pe_settings& b = pe_live_block;
  gui_pfx_page_ctx p{w, 5, 6};
  gui_pfx_background(p, GUI_PFX_SET3);
  gui_pfx_knob_group_at(p, 1, 1, {"MEDIAN", &b.median_level, 0, 127, &b.median, &b.median_level_gen, &b.median_type,
                                  median_types, 2});
  gui_pfx_effect_switch(p, 1, 6, "PIXEL SORT", &b.pixel_sort);
  gui_pfx_choice(p, 1, 8, &b.pixel_sort_type, sort_types, 4);
  gui_pfx_effect_switch(p, 1, 11, "CRT RASTER", &b.crt);
  gui_pfx_choice(p, 1, 13, &b.crt_type, crt_types, 3);
  gui_pfx_knob_group_at(p, 1, 15, {"RGB SPLIT", &b.rgb_split_level, 0, 127, &b.rgb_split, &b.rgb_split_level_gen,
                                   &b.rgb_split_level_type, split_types, 3});
  // Holds what differs between the colour channels: the first row, the fields to edit and the
  // label. The pointers lead into the live block.
  struct channel {
    int32_t row;
    int32_t *x, *y;
    uint8_t *wrap, *gen;
    const char* label;
  };
  // Channels are five rows apart. Green starts at 25: its wrap switch is on row 25, x on 26, y on
  // 27 and the generator switch on 28, leaving row 29 free before blue at 30. The rows in
  // split_buttons repeat this step and must move along with it.
  const channel channels[3] = {{20, &b.rgb_split_rx, &b.rgb_split_ry, &b.rgb_split_r_wrap, &b.rgb_split_r_gen, "#47#r"},
                               {25, &b.rgb_split_gx, &b.rgb_split_gy, &b.rgb_split_g_wrap, &b.rgb_split_g_gen, "#57#g"},
                               {30, &b.rgb_split_bx, &b.rgb_split_by, &b.rgb_split_b_wrap, &b.rgb_split_b_gen, "#60#b"}};
  // The table is gone when the function returns, so the widgets are given the pointers stored in
  // it, which lead to the global block and to string literals. Passing the address of a table
  // member would leave a widget pointing at dead memory.
  for (const channel& ch : channels) {
    gui_pfx_pad(p, 1, ch.row, 33, 33, ch.x, ch.y, -96, 96, gui_pfx_pad_cross);
    gui_pfx_small_switch(p, 6, ch.row, "wrap", ch.wrap);
    gui_pfx_number(p, 6, ch.row + 1, ch.x, -96, 96, "x");
    gui_pfx_number(p, 6, ch.row + 2, ch.y, -96, 96, "y");
    gui_pfx_genswitch(p, 6, ch.row + 3, ch.gen, 56, 12);
    gui_pfx_label_at(p, 14, ch.row, ch.label);
  }
  gui_pfx_buttons(p, 12, 21, split_buttons, 6, gui_pfx_nothing);
  // GRAD MAP.
  gui_pfx_effect_switch(p, 17, 1, "GRAD MAP", &b.grad_map);
  gui_pfx_picture(p, 17, 3, nullptr, gui_pfx_grad_thumb_input, gui_pfx_grad_thumb_update);
  // Starts with the range 0 to 0 and is kept in gui_pfx_fit, since its upper limit depends on how
  // many maps there are.
  gui_pfx_fit.grad_map = gui_pfx_number(p, 22, 3, &b.grad_map_pic, 0, 0, "map");
  gui_pfx_small_switch(p, 22, 4, "inv", &b.grad_map_inv);
  gui_pfx_level_strip(p, 17, 7, &b.grad_map_level, &b.grad_map_fader, &b.grad_map_level_dir, &b.grad_map_level_gen);
  // GRADIENT SHADE.
  gui_pfx_label_at(p, 17, 26, "#0e#GRADIENT SHADE");
  // The interval begins at 1, so zero is not offered, while the position below may be 0.
  gui_pfx_number(p, 17, 28, &b.grad_interval, 1, 256, "interval");
  gui_pfx_choice(p, 17, 29, &b.grad_interval_type, interval_types, 5);
  gui_pfx_genswitch(p, 25, 29, &b.grad_interval_gen);
  gui_pfx_number(p, 17, 30, &b.grad_interval_pos, 0, 255, "pos");
  gui_pfx_genswitch(p, 25, 30, &b.grad_interval_pos_gen, 6, 5);
  gui_pfx_label_at(p, 33, 26, "#0e#STR~167~~156~");
  gui_pfx_label_at(p, 40, 26, "#0e#END~167~~156~");
  // The interleaving is the reverse of what the order on the page suggests: STR takes the odd
  // entries 1, 3 and 5, END the even entries 0, 2 and 4. Swapping them would exchange the two ends
  // of the gradient.
  gui_pfx_palette(p, 33, 27, &b.grad_color[1], &b.grad_color[3], &b.grad_color[5]);
  gui_pfx_palette(p, 40, 27, &b.grad_color[0], &b.grad_color[2], &b.grad_color[4]);
  gui_pfx_effect_switch(p, 17, 33, "SHARPEN", &b.sharpen);
  // The switch labelled KEY works on the field named hologram; search for that name to find its
  // effect.
  gui_pfx_effect_switch(p, 17, 41, "KEY", &b.hologram);
  // OVERLAY.
  gui_pfx_effect_switch(p, 33, 1, "OVERLAY", &b.overlay);
  gui_pfx_picture(p, 33, 3, nullptr, gui_pfx_overlay_thumb_input, gui_pfx_overlay_thumb_update);
  // As with the gradient map, the limit follows a list and is fitted through the kept pointer.
  gui_pfx_fit.overlay_pic = gui_pfx_number(p, 38, 3, &b.overlay_pic, 0, 0, nullptr, "#02#~169~PIC");
  gui_pfx_number(p, 38, 4, &b.overlay_pic_len, 0, 999, "len");
  gui_pfx_genswitch(p, 38, 5, &b.overlay_pic_len_gen);
  gui_pfx_level_strip(p, 33, 7, &b.overlay_level, &b.overlay_fader, &b.overlay_level_dir, &b.overlay_level_gen, 11);
  // The offset may go 960 either way on both axes, so one range serves the pad, and the two
  // numbers repeat it.
  gui_pfx_pad(p, 33, 13, 33, 33, &b.overlay_pos_x, &b.overlay_pos_y, -960, 960, gui_pfx_pad_cross);
  gui_pfx_label_at(p, 38, 13, "#02#pos");
  gui_pfx_numberfmt(p, 38, 14, &b.overlay_pos_x, -960, 960, "%04d#02#~169~x");
  gui_pfx_numberfmt(p, 38, 15, &b.overlay_pos_y, -960, 960, "%04d#02#~169~y");
  gui_pfx_genswitch(p, 38, 16, &b.overlay_pos_gen, 56, 12);
  // BLOCK SWAP.
  gui_pfx_effect_switch(p, 33, 33, "BLOCK SWAP", &b.block_swap);
  gui_pfx_slider(p, 33, 35, 3, 4, &b.block_swap_rand, 0, 255, "");
  gui_pfx_number(p, 33, 39, &b.block_swap_rand, 0, 512, "shuffle");
  gui_pfx_choice(p, 37, 35, &b.block_swap_rand_type, swap_rand_types, 3);
  gui_pfx_genswitch(p, 37, 36, &b.block_swap_rand_gen);
  gui_pfx_number(p, 37, 37, &b.block_swap_rand_seed, 0, 256, "seed");
  // Knob and number share the limits 16 to 512, and the number again stands three rows lower, at
  // 44.
  gui_pfx_knob(p, 33, 41, &b.block_swap_size, 16, 512);
  gui_pfx_number(p, 33, 44, &b.block_swap_size, 16, 512, "blck size");
  gui_pfx_choice(p, 37, 41, &b.block_swap_type, swap_types, 3);
  gui_pfx_genswitch(p, 37, 42, &b.block_swap_size_gen);
  // Calls a function in place of editing a field, so the button itself holds no state.
  gui_pfx_button(p, 44, 42, "#09#a", gui_pfx_block_fit, "^DESC^");
  gui_pfx_generator_strip(p, 5, 1);
  gui_pfx_generator_strip(p, 6, 21);
  gui_pfx_add_corner(w, 0);
}

namespace {
// Builds a knob with its number three rows below, so a knob at row 11 has its number at row 14.
// Both get the same getter, setter and limits, which keeps them showing one value. It serves
// values that have no plain field to point at, here GAPPER's length and the 3D PLANE angle.
void knob_fn(gui_pfx_page_ctx& p, int32_t c, int32_t r, gui_int_getter get, gui_int_setter set, int32_t lo,
             int32_t hi, const char* label) {
  gui_pfx_knobfn(p, c, r, get, set, lo, hi);
  gui_pfx_numberfn(p, c, r + 3, get, set, lo, hi, label);
}
}  // namespace
