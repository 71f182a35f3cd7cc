// Engine initialisation: the configuration store becomes the engine's settings, then the
// subsystems start in their fixed order; the loader of sources and tools; the post-effect chain.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/disp.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/input.h"
#include "console/console_hooks.h"
#include "control/control.h"
#include "control/evt_script.h"
#include "control/presets.h"
#include "control/launcher.h"
#include "control/midi_in.h"
#include "control/osc.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/coltab.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/ttf.h"
#include "glout/glout.h"
#include "app/gui_run.h"
#include "gui/gui.h"
#include "control/timeline.h"
#include "mixer/master/master.h"
#include "mixer/mixer.h"
#include "platform/plat_file.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"


namespace {
const char output_modes[] =
    "640x480|768x576|800x480|800x600|1024x576|1024x600|1024x768|1152x768|1152x864|1280x720|"
    "1280x768|1280x800|1280x864|1280x960|1280x1024|1366x768|1440x900|1440x960|1440x1050|"
    "1440x1080|1600x900|1600x1200|1680x1050|1920x1080|1920x1200|2560x1200|2560x1440|"
    "2560x1600|3840x2160";

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int role_of(const char* key) {
  if (cfg_value_equals(key, "<none>")) return -1;
  if (cfg_value_equals(key, "output")) return 0;
  if (cfg_value_equals(key, "gui")) return 1;
  return -1;
}

// "output_mode": an item of the list by text or index; 1 when it named one.
int output_mode_from_list() {
  if (!cfg_has("output_mode")) return 0;
  char text[64];
  str_copy(text, cfg_get("output_mode"));
  uint8_t index = 0;
  if (!str_parse_option(&index, text, output_modes)) return 0;
  char item[32];
  str_field(output_modes, item, index, '|', 0);
  if (!item[0]) return 0;
  output_width = str_field_int(item, 0, 'x');
  output_height = str_field_int(item, 1, 'x');
  return 1;
}

// 0 or 1 -> 0, 2 or 3 -> 2, 4 and above -> 4.
uint8_t render_mode_of(int32_t n) { return n >= 4 ? 4 : n >= 2 ? 2 : 0; }

// Threads from "render_cores" or "render_mth": 0 to 8. Any other value is taken into that
// range, and the operator is told which count it became.
int32_t render_cores_from(const char* key) {
  const char* v = cfg_get(key);
  const char* d = v[0] == '-' || v[0] == '+' ? v + 1 : v;
  bool digits = d[0] != 0;
  for (const char* p = d; *p; ++p) digits = digits && *p >= '0' && *p <= '9';
  const int32_t n = cfg_get_int_clamped(key, 0, 8);
  if (!digits) log_msg("! %s=%s is not a number - using %d !", key, v, n);
  else if (str_atoi(v) != n) log_msg("! %s=%s out of range - using %d !", key, v, n);
  return n;
}
}  // namespace

void eng_settings_clear() {
  eng_render_mode = 0;
  glout_on = 0;
  eng_fps25 = 0;
  eng_fps_nolimit = 0;
  eng_fps_max = 0;
  eng_fps_video = 0;
  disp_primary_role = disp_secondary_role = 0;
  disp_has_gui = disp_gui_only = 0;
  gui_windowed_on = 0;
  output_width = output_height = 0;
  output_nostretch = output_keep_aspect = 0;
  output_crop_x0 = output_crop_x1 = 0;
  output_scanline_first = output_scanline_last = 0;
  output_shift_x = output_shift_y = 0;
  img_free(&output_shader_image);
  output_shader_image = image{};
  osd_show = eng_interactive = eng_norecord = eng_app_switch_on = eng_mac_keyb = 0;
  eng_master_with_fx = eng_master_last = eng_mmx = 0;
  eng_timeline_midi_start = eng_gen_old = 0;
  eng_overcontrol_row = 0;
  gui_view_mode = 0;
  clock_bpm = 0;
  clock_bpm_hold = 0;
  eng_current_dir[0] = 0;
}

void eng_init() {
  // 1. Settings cleared, the working folder, both displays off; the services the lower
  // layers ask of the shell.
  eng_settings_clear();
  clock_frame_hook = [](int32_t frame_delta) {
    mix_apply_xfade_gens();
    mix_tick(frame_delta);
    // Preset auto-play: the presets' settings, the launcher's flagged slots.
    gui_presets_autochange(frame_delta);
  };
  // The hooks by which the floors below reach control and the console.
  control_hooks_install();
  console_hooks_install();
  eng_displays_recreate_hook = [] {
    disp_release_all();
    disp_recreate();
    disp_recreate_output();
  };
  str_copy(eng_current_dir, plat_current_dir().c_str());
  disp_primary_role = disp_secondary_role = -1;
  // 2. The run start (frame pool, replay, folders, clocks).
  rec_startup();
  // 3.
  log_msg("> engine < init %dx%d", screen_width, screen_height);
  // 4. Display roles.
  disp_primary_role = role_of("display_primary");
  disp_secondary_role = role_of("display_secondary");
  if (disp_primary_role == -1 && disp_secondary_role == -1) {
    disp_primary_role = 1;
    disp_secondary_role = 0;
    disp_has_gui = 1;
  } else {
    disp_has_gui = (disp_primary_role == 1 || disp_secondary_role == 1) ? 1 : 0;
    disp_gui_only = (disp_primary_role == 1 && disp_secondary_role == -1) ? 1 : 0;
  }
  if (cfg_has("gui_windowed")) {
    gui_windowed_on = 1;
    disp_primary_role = 1;
    disp_secondary_role = -1;
  }
  // The GUI screen size, which the GUI windows take (steps 8 and 12).
  app_gui_size_from_config();
  // 5. Output mode.
  if (!output_mode_from_list()) {
    output_width = cfg_has("output_mode_width") ? cfg_get_int_clamped("output_mode_width", 320, 2560)
                                                : screen_width;
    output_height = cfg_has("output_mode_height")
                        ? cfg_get_int_clamped("output_mode_height", 200, 1920)
                        : screen_height;
  }
  // 6.
  output_nostretch = cfg_has("output_mode_nostretch") ? 1 : 0;
  if (cfg_has("output_mode_keep_aspect") && output_height > 0) {
    output_keep_aspect = 1;
    int32_t v = static_cast<int32_t>(static_cast<int64_t>(screen_height) * output_width / output_height);
    output_crop_x0 = (screen_width - v) / 2;
    if ((screen_width - v) < 0 && (screen_width - v) % 2) --output_crop_x0;  // rounded down
    output_crop_x1 = screen_width - output_crop_x0;
  }
  // 7. Scan-line window.
  output_scanline_first =
      cfg_has("output_scanline_start") ? cfg_get_int_clamped("output_scanline_start", 0, screen_height - 1) : 0;
  output_scanline_last = cfg_has("output_scanline_end")
                             ? cfg_get_int_clamped("output_scanline_end", 0, screen_height - 1)
                             : screen_height - 1;
  if (output_scanline_last < output_scanline_first) output_scanline_first = 0;
  // 8. Frame rate.
  eng_fps25 = cfg_has("fps25") ? 1 : 0;
  eng_fps_nolimit = cfg_has("fps_nolimit") ? 1 : 0;
  eng_fps_max = 50;
  if (cfg_has("fps_max")) {
    int32_t v = cfg_get_int("fps_max");
    if (v <= 0) {
      // 0 (or below) is how a limit is usually switched off.
      eng_fps_nolimit = 1;
      log_msg("! fps_max=%d out of range - no frame limit !", v);
    } else {
      eng_fps_max = eng_clamp(v, 1, 99);
      if (eng_fps_max != v) log_msg("! fps_max=%d out of range - using %d !", v, eng_fps_max);
    }
  }
  // 9. Subsystems, a short pause after each group.
  gfx_init();
  pause_ms(1);
  gfx_ttf_init();
  pause_ms(1);
  faders_init();
  pause_ms(1);
  mix_init();
  mix_reset();
  pause_ms(1);
  // The MIDI inputs open before the mapper, so the Launchpad it starts is already there (the
  // engine thread clears what they queued once the settings are in place).
  app_midi_in_open_all();
  lp_out_open();
  midi_mapper_init();  // starts the Launchpad grid when a launch device is named
  pause_ms(1);
  osc_open();
  lp_clear_banks();
  pause_ms(1);
  gui_timeline_load();
  pause_ms(1);
  // 10. The GL output pass: "glgpu" made the context (and was removed) before this runs; the
  // pass itself stays off until a "shader" line names a shader.
  if (glout_ready()) {
    glout_on = 1;
    glout_shaders_init();
  }
  // 11. Output shader picture.
  if (cfg_has("output_shader")) {
    image img{};
    if (img_load(cfg_get("output_shader"), &img, -1, -1) == 0) {
      if (img.kind != 2 || img.width != screen_width || img.height != screen_height) {
        log_msg("! output_shader in wrong format, needed in RGB and render resolution (%dx%d)!",
                screen_width, screen_height);
        img_free(&img);
      }
      output_shader_image = img;
    }
  }
  // 12. Output shift.
  output_shift_x = cfg_has("output_shift_x") ? cfg_get_int_clamped("output_shift_x", 0, screen_width - 1) : 0;
  output_shift_y = cfg_has("output_shift_y") ? cfg_get_int_clamped("output_shift_y", 0, screen_height - 1) : 0;
  // 13. Input record at the frame centre.
  app_input_record_reset(screen_width / 2, screen_height / 2);
  // 14. Overlay and replay loop.
  osd_show = cfg_has("info_show") ? 1 : 0;
  rec_range_loop = {};
  rec_range_loop.active = 1;
  // "replay_loop=<start>,<end>": the show loops from the start.
  if (cfg_has_value("replay_loop")) rec_range_loop_set(nullptr, cfg_get("replay_loop"));
  // 15. Switches.
  eng_overcontrol_row = 0;
  gui_view_mode = 0;
  eng_interactive = cfg_has("interactive") ? 1 : 0;
  eng_norecord = cfg_has("norecord") ? 1 : 0;
  eng_app_switch_on = cfg_has("app_switch_on") ? 1 : 0;
  eng_mac_keyb = cfg_has("mac_keyb") ? 1 : 0;
  eng_master_with_fx = cfg_has("master_with_fx") ? 1 : 0;
  eng_master_last = cfg_has("master_last") ? 1 : 0;
  // 16. Rate of the fixed clock step.
  eng_fps_video = 25;
  if (const char* key = cfg_has("fps_video") ? "fps_video" : cfg_has("saveavi_fps") ? "saveavi_fps" : nullptr) {
    int32_t v = cfg_get_int(key);
    // A rate below 1 would export a show that runs many times too fast: the default stays.
    eng_fps_video = v < 1 ? 25 : eng_clamp(v, 1, 1000);
    if (eng_fps_video != v) log_msg("! %s=%d out of range - using %d !", key, v, eng_fps_video);
  }
  // 17. Render mode.
  if (cfg_value_equals("render_cores", "auto")) eng_render_mode = eng_render_auto;
  else if (cfg_has("render_cores")) eng_render_mode = render_mode_of(render_cores_from("render_cores"));
  else if (cfg_has("render_mth")) eng_render_mode = render_mode_of(render_cores_from("render_mth"));
  else eng_render_mode = 4;
  // 18. Mixer parameters' start values.
  mix_params_mark_start();
  // 19.
  pause_ms(1);
  eng_mmx = 1;
  // 20. Tempo.
  clock_bpm = 90;
  clock_beat_tick = 0;
  if (cfg_has("bpm")) clock_bpm = cfg_get_int_clamped("bpm", 1, 999);
  if (cfg_value_equals("bpm_sync", "int")) clock_bpm_hold = 0;
  if (cfg_value_equals("bpm_sync", "ext")) clock_bpm_hold = 1;
  eng_timeline_midi_start = cfg_has("timeline_midi_start_play") ? 1 : 0;
  eng_gen_old = cfg_has("gen_old") ? 1 : 0;
}

void pe_chain_init() {
  log_msg("> posteffects < init");
  source_ctx ctx{};
  if (src_pfx_proc) src_pfx_proc(SRC_MSG_INIT, &ctx);
  src_pfx_stages_alloc(ctx.block_size);
  live_stage_block = ctx.live_block;
  for (int stage = 0; stage < 4; ++stage) src_pfx_stage_reset(stage);
  log_msg(". loading combos");
  combo_load_all();
  src_pfx_stage_reset(0);
  log_msg("> 3dsystem < init");
  row_offsets_build();
}
