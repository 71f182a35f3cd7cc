// The mixer frame: once per engine frame it picks a path (test card, maker-logo screen, a solo
// row, or the normal path) and turns the four rows into frame_output. On the normal path the
// three faders grow the mix in frame_target through their cross-fade modes, then the master
// stage carries it into frame_output.
#include "mixer/mixer.h"

#include <cstring>

#include "core/bands.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "mixer/master/master.h"
#include "mixer/mix_frame.h"
#include "mixer/overlays/overlay_gen.h"
#include "mixer/transitions/transitions.h"
#include "mixer/xfade/xfade.h"
#include "sources/host/source_host.h"


mix_record_fn mix_record_hook = nullptr;
mix_gl_pass_fn mix_gl_pass_hook = nullptr;

namespace {

// The overlay generators' steps, and the GLSL output pass at a mix point.
void overlay_snapshot() { overlay_gen_snapshot(); }
void overlay_pass() { mix_overlay_pass(); }
void glsl_stage(int32_t mix_point, const char*, uint32_t* frame) {
  if (mix_gl_pass_hook) mix_gl_pass_hook(mix_point, eng_time_ms, frame, 0);
}

struct fader_desc {
  int number;             // 1..3
  xfade_getter a, b;
  int32_t position;
  const char* glsl_name;
};


void run_fader(const fader_desc& d) {
  // Fader 2 sets the mix so far aside in row 0's buffer; its A getter takes it back.
  if (d.number == 2 && d.position != 255 && frame_target && mix_row_buffer(0)) {
    mem_swap_ptr(frame_target, mix_row_buffer(0));
    mix_mix_set_aside = 1;
  }
  xfade_fader1_settings keep{};
  xfade_settings_present(d.number, &keep);
  xfade_fetch_a = d.a;
  xfade_fetch_b = d.b;
  // After the master stage the mode's result belongs in the output frame.
  xfade_result = d.a == mix_fetch_output ? &frame_output : &frame_target;
  xfade_render(d.number, fader_frame_mode(d.number - 1), fader_frame_param(d.number - 1),
               d.position);
  xfade_result = &frame_target;
  // No mode ran, or the mode never asked for input A: the mix comes back all the same.
  if (mix_mix_set_aside) {
    mem_swap_ptr(frame_target, mix_row_buffer(0));
    mix_mix_set_aside = 0;
  }
  if (glout_on)
    glsl_stage(d.number, d.glsl_name, d.a == mix_fetch_output ? frame_output : frame_target);
  xfade_settings_restore(d.number, &keep);
}

void copy_preview(const uint32_t* from) {
  uint32_t* to = mix_preview_frame();
  if (!to || !from || to == from || screen_width <= 0 || screen_height <= 0) return;
  bands_copy_pixels(to, from, int64_t{screen_width} * screen_height);
}

void preview_row(int row) {
  if (mix_state.mix_row_rendered[row] || !mix_row_buffer(row)) return;
  mix_render_row(row, &mix_row_buffer(row));
}

void previews() {
  const int32_t v = gui_view_mode;
  if (v == 6) copy_preview(frame_target);
  if (v == 1 || v == 7) preview_row(0);
  if (eng_render_mode != 0) return;
  if (v == 2 || v == 7) preview_row(1);
  if (v == 3 || v == 7) preview_row(2);
  if (v == 4) preview_row(3);
}

void master_post_effects() {
  source_ctx c{};
  c.chain_next = -1;
  c.frame = &frame_target;
  src_row_pfx_send(3, SRC_MSG_RENDER, &c);
}
}  // namespace

void mix_frame(int32_t delta_ms) {
  mix_transition_snapshot();
  overlay_snapshot();
  const int32_t mouse_x = app_input.mouse_x, mouse_y = app_input.mouse_y;
  if (!frame_target || !frame_output) return;
  if (mix_monoscope) {
    mix_test_card_path();
    return;
  }
  if (mix_logo_screen) {
    mix_logo_path(delta_ms);
    return;
  }
  if (int32_t solo = mix_solo_row(); solo >= 0) {
    mix_solo_path(solo);
    return;
  }
  mixer_state& m = mix_state;
  fader_auto_prepare(delta_ms);
  mix_blur_pick_method();
  fader_auto_outline_colours();
  const int32_t p1 = m.cross_fade_work, p2 = m.cross_fade2_work, p3 = m.cross_fade3_work;
  if (p2 != 255 || gui_view_mode == 5) {
    run_fader({1, mix_fetch_input1, mix_fetch_row1, p1, "mix1"});
    if (gui_view_mode == 5) copy_preview(frame_target);
  }
  if (p2 != 0 && p3 != 255) run_fader({2, mix_fetch_mix, mix_fetch_row2, p2, "mix2"});
  previews();
  if (p3 != 0 && !eng_master_last) run_fader({3, mix_fetch_current, mix_fetch_row3, p3, "mix3"});
  mix_render_ring_store(render_point_mixer, frame_target);
  if (!eng_master_with_fx) master_post_effects();
  mix_effect_rows(delta_ms);
  mix_master_stage(delta_ms);
  app_input.mouse_x = mouse_x;
  app_input.mouse_y = mouse_y;
  mix_render_ring_store(render_point_output, frame_output);
  if (p3 != 0 && eng_master_last) run_fader({3, mix_fetch_output, mix_fetch_row3, p3, "mix3"});
  if (glout_on) glsl_stage(0, "output", frame_output);
  render_ring_users_seen = render_ring_users;
  mix_transition_step();
  overlay_pass();
  mix_output_finish();
}
