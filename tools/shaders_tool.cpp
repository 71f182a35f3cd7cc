/*
 * Puts the GL output pass's settings on a panel and copies the pass's captured picture into a
 * mixer row. The widgets point straight into glout_state, so a change there needs no message to
 * this tool. Init allocates a screen-sized frame and registers it as the capture target; each
 * render then asks for a capture and shows one that has already finished, or black. Shutdown
 * withdraws the target before the frame is freed.
 */
#include "tools/shaders_tool.h"

#include <cstdio>
#include <cstring>

#include "core/eng_settings.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "glout/glout.h"
#include "gui/gui_widgets_pic.h"
#include "sources/host/source_host.h"
#include "tools/panel_frame.h"

uint32_t* shaders_frame = nullptr;
uint8_t shaders_selector = 0;

namespace {
// The settings live in glout_state, so the host is given this single byte as the tool's live
// block.
uint8_t block;
// Bytes allocated for shaders_frame: needed to free it, and compared with the current screen size
// before a copy.
int64_t frame_size = 0;
gui_window windows[2];
char label_text[33];

// Draws a cross through the middle of the 65 x 65 pad. Pixel 32 stands for value 0, as the range
// -512 to 512 spreads over 64 steps of 16.
void pad_draw(gui_w_xypad* d) {
  uint8_t* px = d->picture.pixels;
  if (!px || d->picture.width < 65 || d->picture.height < 65) return;
  const int32_t w = d->picture.width;
  for (int32_t i = 0; i <= 64; ++i) {
    px[i * w + 32] = 128;
    px[32 * w + i] = 128;
  }
}

gui_w_choicelbl selector;
gui_w_button reload{"#09#~133~reload~134~", shaders_reload_button, ""};
gui_w_label point_label{"#02#point~166~"};
const gui_option points[8] = {{"#00#OUTPUT", ""},        {" #01#MIX~1~ ", ""},       {" #05#MIX~2~ ", ""},
                              {" #00#MIX~3~ ", ""},      {" #40#SRC~1~#00# ", ""},  {" #50#SRC~2~#00# ", ""},
                              {" #60#SRC~3~#00# ", ""}, {" #f7#SRC~4~#00# ", ""}};
gui_w_choice point;
gui_w_toggle pass_on;
gui_w_slider level_bar;
gui_w_number level_number;
const gui_option faders[10] = {{"CRS", ""}, {"LUM", ""}, {"LSH", ""}, {"COL", ""}, {"ADD", ""},
                               {"ADS", ""}, {"DIF", ""}, {"OFF", ""}, {"LMC", ""}, {"LCI", ""}};
gui_w_choice fader;
gui_w_toggle dir{&glout_state.mix_dir, -1, "#03#dir~166~#00#~24~", "", "#03#dir~166~#00#~25~", ""};
gui_w_genswitch gen;
gui_w_xypad pad;
gui_w_slider params[4];
gui_w_button defaults{"#09#~133~r~134~", shaders_defaults_button, ""};
gui_layout_row layout[17];

// The descriptors are filled once and hold addresses inside glout_state. The pad and the first two
// sliders share param1 and param2, so either control changes the same values.
void make_layout() {
  static bool made = false;
  if (!made) {
    made = true;
    glout_state_t& s = glout_state;
    point = gui_w_choice{8, &s.mix_point, -1, points};
    pass_on = tool_toggle(&s.glout_shader_on, "#05#shaders~166~#05#~160~~161~", "#0a#shaders~166~#01#~162~~163~");
    level_bar = tool_slider(&s.mix_level, nullptr, 0, 255, 0, 5, 8, "^HELP");
    level_number = gui_w_number{"#02#~169~~167~~170~level", 0, 255, &s.mix_level, -1, "^HELP^", -1};
    fader = gui_w_choice{10, &s.mix_fader, -1, faders};
    gen = gui_w_genswitch{};
    gen.code_a = 3;
    gen.code_b = 4;
    gen.value = &s.mix_gen;
    gen.help = "^HELP^";
    gen.shown_value = gen.shown_source = -1;
    pad = gui_w_xypad{};
    pad.width = pad.height = 65;
    pad.x_min = pad.y_min = -512;
    pad.x_max = pad.y_max = 512;
    pad.x = &s.param1;
    pad.y = &s.param2;
    pad.shown_x = pad.shown_y = -1;
    pad.help = "^HELP^";
    pad.background = pad_draw;
    int32_t* const values[4] = {&s.param1, &s.param2, &s.param3, &s.param4};
    const char* const labels[4] = {"#02#p 1", "#02#p 2", "#02#p 3", "#02#p 4"};
    for (int i = 0; i < 4; ++i) params[i] = tool_slider(values[i], labels[i], -512, 512, 0, 3, 8, "^DESC^");
    const gui_layout_row rows[17] = {
        {GUI_W_CHOICELBL, 1, 1, &selector},   {GUI_W_BUTTON, 38, 1, &reload},
        {GUI_W_LABEL, 1, 3, &point_label},    {GUI_W_CHOICE, 8, 3, &point},
        {GUI_W_TOGGLE, 36, 3, &pass_on},      {GUI_W_SLIDER, 1, 5, &level_bar},
        {GUI_W_NUMBER, 2, 13, &level_number}, {GUI_W_CHOICE, 7, 5, &fader},
        {GUI_W_TOGGLE, 7, 7, &dir},           {GUI_W_GENSWITCH, 7, 9, &gen},
        {GUI_W_XYPAD, 21, 5, &pad},           {GUI_W_SLIDER, 30, 5, &params[0]},
        {GUI_W_SLIDER, 34, 5, &params[1]},    {GUI_W_SLIDER, 39, 5, &params[2]},
        {GUI_W_SLIDER, 43, 5, &params[3]},    {GUI_W_BUTTON, 43, 15, &defaults},
        {-1, 0, 0, nullptr}};
    for (int i = 0; i < 17; ++i) layout[i] = rows[i];
  }
  // Refreshed on every call to pick up the current shader count; the layout row keeps pointing at
  // the same object.
  selector = gui_w_choicelbl{glout_state.glout_shader_count, &shaders_selector, -1,
                             shaders_shader_label, nullptr, nullptr};
}

// A frame of the right size is kept. Otherwise the old one goes first, which also clears the
// capture target, so the caller must register it again. If the allocation fails, frame_size stays
// 0 and renders give black.
void alloc_frame() {
  const int64_t bytes = int64_t(screen_width) * screen_height * 4;
  if (shaders_frame && frame_size == bytes) return;
  shaders_release();
  if (mem_alloc(&shaders_frame, bytes, 1)) frame_size = bytes;
}
}  // namespace

// Asking for a label also selects that shader, which is how the panel's choice takes effect. The
// test avoids selecting the current shader again, and the selector is read back from the pass's
// own index. The name is padded or cut to 32 characters in a shared buffer that the next call
// overwrites.
const char* shaders_shader_label(int32_t index) {
  if (index != glout_state.glout_shader_current) glout_shader_select(index);
  shaders_selector = static_cast<uint8_t>(glout_state.glout_shader_current);
  std::snprintf(label_text, sizeof label_text, "%-32.32s", glout_shader_name(index));
  return label_text;
}

void shaders_reload_button() { glout_shader_reload(glout_state.glout_shader_current); }
void shaders_defaults_button() { glout_shader_default_params(); }

void shaders_release() {
  // The target must be dropped before the memory is freed, or the output pass would keep a
  // dangling pointer.
  if (glout_state.capture_target == shaders_frame) glout_state.capture_target = nullptr;
  if (shaders_frame) mem_free(shaders_frame, frame_size);
  shaders_frame = nullptr;
  frame_size = 0;
}

int shaders_proc(int32_t msg, source_ctx* ctx) {
  switch (msg) {
    case SRC_MSG_INIT:
      if (!glout_on) {
        // The loader skips the tool and never sends it the shutdown: keep no frame.
        log_msg("glgpu not initialized!");
        ctx->init_error = 1;
        break;
      }
      alloc_frame();
      glout_state.capture_target = shaders_frame;
      break;
    case SRC_MSG_INPUT: {
      const input_record* in = ctx->input;
      if (!in) break;
      if (in->kind == 2 && !in->ctrl) {
        // A key can change the shader without the panel, so the selector is brought into line
        // afterwards.
        glout_shader_select_key(static_cast<char>(in->key));
        shaders_selector = static_cast<uint8_t>(glout_state.glout_shader_current);
      } else if (in->kind == 3 && in->left) {
        glout_state.mouse_x = in->mouse_x;
        glout_state.mouse_y = in->mouse_y;
      }
      break;
    }
    case SRC_MSG_RENDER: {
      if (!ctx->frame || !*ctx->frame) break;
      const size_t bytes = size_t(screen_width) * screen_height * 4;
      // Requested on every render, even when nothing is ready yet, so that a later render has a
      // picture to show.
      glout_state.capture_request = 1;
      // The size test matters after a change of screen size: the frame is only reallocated at
      // init, and a larger copy would read past its end.
      if (glout_state.capture_done && shaders_frame && int64_t(bytes) == frame_size) {
        std::memcpy(*ctx->frame, shaders_frame, bytes);
        // Cleared so that each finished capture is copied once; without a new one the next render
        // is black.
        glout_state.capture_done = 0;
      } else {
        std::memset(*ctx->frame, 0, bytes);
      }
      break;
    }
    case SRC_MSG_SHUTDOWN:
      shaders_release();
      break;
    case SRC_MSG_BUILD_PANEL:
      make_layout();
      src_panel_answer(ctx, &windows[0], &windows[1], "SHADERS", layout);
      break;
    default:
      break;
  }
  ctx->live_block = &block;
  ctx->block_size = 1;
  return 0;
}
