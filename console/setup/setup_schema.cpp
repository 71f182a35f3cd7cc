// The configuration-key schema: four tables of rows (key, kind, section, format), their
// lookups and their filling from the configuration store.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cfg.h"
#include "console/setup/setup.h"

namespace {
// A marks a row that starts switched on. gui_setup_rows_load copies it into active, and the writer
// puts a ';' in front of a row that is not active.
constexpr uint32_t A = CFG_KEY_F_ACTIVE, C = CFG_KEY_F_CAPS, G = CFG_KEY_F_GROUP;
// The kind decides how load_value parses a row and how value_part writes it back. A new kind that
// carries a value needs a case in both, otherwise just its on/off state survives a save.
constexpr uint32_t B = CFG_KEY_BOOL, I = CFG_KEY_INT, S = CFG_KEY_STRING, K = CFG_KEY_MIDI_CC,
                   T = CFG_KEY_MIDI_BUTTON, SRC = CFG_KEY_SOURCE, TOOL = CFG_KEY_TOOL;
// config_key is filled by position, so a change in the order of its fields must be followed here.
// The arguments are the fixed part of a row; the nulls and zeros after them are run-time state
// such as active, value and config_text.
constexpr config_key row(uint32_t flags, const char* name, uint32_t type, const char* section = nullptr,
                         const char* format = nullptr) {
  return config_key{flags, name, type, section, format, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0, 0, 0};
}
// A null name ends the lookups and the writer. Type 0 tells this row from the monitor rows, which
// have no name either, so the loop in gui_setup_rows_load can step over those and still stop here.
constexpr config_key end_row() { return row(0, nullptr, 0); }
}  // namespace

// Eighteen nameless rows. Loops that run while name is set stop at the first of them, so the block
// must come after the last named row of a table; a key placed behind it would be neither found nor
// saved.
#define MONITOR_BLOCK                                                                          \
  row(0x08, nullptr, CFG_KEY_MONITOR, "Midi Monitor"), row(0x82, nullptr, CFG_KEY_MONITOR),    \
      row(0x02, nullptr, CFG_KEY_MONITOR), row(0x02, nullptr, CFG_KEY_MONITOR),                \
      row(0x02, nullptr, CFG_KEY_MONITOR), row(0x02, nullptr, CFG_KEY_MONITOR),                \
      row(0x02, nullptr, CFG_KEY_MONITOR), row(0x02, nullptr, CFG_KEY_MONITOR),                \
      row(0x02, nullptr, CFG_KEY_MONITOR), row(0x02, nullptr, CFG_KEY_MONITOR),                \
      row(0x02, nullptr, CFG_KEY_MONITOR), row(0x02, nullptr, CFG_KEY_MONITOR),                \
      row(0x02, nullptr, CFG_KEY_MONITOR), row(0x02, nullptr, CFG_KEY_MONITOR),                \
      row(0x02, nullptr, CFG_KEY_MONITOR), row(0x02, nullptr, CFG_KEY_MONITOR),                \
      row(0x02, nullptr, CFG_KEY_MONITOR), row(0x10, nullptr, CFG_KEY_MONITOR)

// Row order is the order in the saved file. For integer rows the format holds print format,
// lowest, highest and default: "%02d,1,99,60" lets fps_max run from 1 to 99 and start at 60. For
// string rows it is the default text.
config_key config_keys_main[] = {
    row(A, "###########################", CFG_KEY_COMMENT),
    row(A, "# Sormandelix config file #", CFG_KEY_COMMENT),
    row(A, "###########################", CFG_KEY_COMMENT),
    row(A | 0x08, "resolution", CFG_KEY_RESOLUTION, "Startup & Engine"),
    row(A, "render_cores", CFG_KEY_RENDER_CORES),
    row(0, "master_last", B),
    row(0, "master_with_fx", B),
    row(0, "glgpu", B),
    row(A, "interactive", B),
    row(0, "fastquit", B),
    row(A, "log", B),
    row(0, "noloader", B),
    row(0, "loader_priority", I, nullptr, "%02d,1,5,3"),
    row(0, "fps25", B),
    row(A, "fps_max", I, nullptr, "%02d,1,99,60"),
    row(0, "fps_nolimit", B),
    row(0, "info_show", B),
    row(0, "mac_keyb", B),
    row(0, "gen_old", B),
    row(0x12, "app_switch_on", B),
    row(A | 0x08, "state_dir", S, "Video, Image and Preset Saving", "states"),
    row(A, "avi_dir", S, nullptr, "avi"),
    row(A, "snap_dir", S, nullptr, "snap"),
    row(A, "state_source_dir", S, nullptr, "snap_source"),
    row(0, "saveavi", B),
    row(0, "saveavi_fps", I, nullptr, "%03d,1,120,25"),
    row(0, "saveavi_split_seconds", I, nullptr, "%03d,1,999,30"),
    row(0x12, "saveavi_nosplit", B),
    row(0x08, "timeline", S, "Timeline", "timeline.ctd"),
    row(0, "timeline_music", S, nullptr, "music.mp3"),
    row(0, "timeline_play", B),
    row(0x12, "timeline_midi_start_play", B),
    row(0x08, "replay", S, "Recording and Replay of Timeline/State Script", "timeline.ctl"),
    row(0, "record", S, nullptr, "timeline.ctl"),
    row(0, "norecord", B),
    row(0, "record_key", S, nullptr, ""),
    row(0x14, "record_mouse", B),
    row(A | 0x08, "display_primary", CFG_KEY_DISPLAY_PRIMARY, "Display Settings"),
    row(A | 0x01, "display_secondary", CFG_KEY_DISPLAY_SECONDARY),
    row(0, "output_mode", CFG_KEY_OUTPUT_MODE),
    row(0, "output_mode_nostretch", B),
    row(0, "output_scanline_start", I, nullptr, "%03d,0,638,60"),
    row(0, "output_scanline_end", I, nullptr, "%03d,1,639,420"),
    row(0, "output_scanline_blank", B),
    row(0, "output_shader", S, nullptr, "sormandelix/shader.tga"),
    row(0, "output_shift_x", I, nullptr, "%03d,0,639,0"),
    row(0x12, "output_shift_y", I, nullptr, "%03d,0,479,0"),
    row(0x08, "gui_windowed", B, "GUI Customization"),
    row(0, "gui_mode", CFG_KEY_GUI_MODE),
    row(0, "gui_windowed_type", CFG_KEY_GUI_WINDOWED_TYPE),
    row(0, "gui_wallpaper", S, nullptr, "sormandelix/wallpaper.tga"),
    row(0, "gui_windowed_topmost", B),
    row(0, "gui_plock_on", B),
    row(0, "quadra_raw", B),
    row(0x12, "posteffects_gens_all", B),
    row(0x08, "midi_control_device", CFG_KEY_MIDI_IN, "Midi Devices"),
    row(0, "midi_launch_device", CFG_KEY_MIDI_IN),
    row(0, "midi_launch_device_out", CFG_KEY_MIDI_OUT),
    row(0x12, "midi_sync_device", CFG_KEY_MIDI_IN),
    row(0x08, "bpm", I, "BPM", "%03d,1,999,90"),
    row(0x12, "bpm_sync", CFG_KEY_BPM_SYNC),
    row(0x08, "sound_device", I, "Audio Options", "%02d,0,15,0"),
    row(0x12, "music", S, nullptr, "music.mp3"),
    // The machine itself: a saved screen never opens the receiver to a network unasked.
    row(0x08, "osc_ip", S, "Networking", "127.0.0.1"),
    row(0, "osc_port", I, nullptr, "%04d,0,9999,7777"),
    row(0x12, "osc_address", S, nullptr, "/sormandelix"),
    row(0, "preset_xfmotion_frames", I, "Misc Options", "%02d,1,70,1"),
    row(0x04, "launchpad_load_states", B),
    end_row(),
};

// A source row keeps its function key in value: 0 for none, 1 to 10 for f1 to f10, 11 to 20 for
// cf1 to cf10. The text after "source_" is what an f-key line in the configuration names, so
// renaming a row breaks such lines.
config_key config_keys_sources[] = {
    row(0x1A, "sources_off", B, "Sources"),
    row(C | 0x08, "source_aviplay", SRC),
    row(0, "aviplay_list", S, nullptr, "list.txt"),
    row(0, "aviplay_hd_list", S, nullptr, "list_hd.txt"),
    row(0, "aviplay_xfd", B),
    row(0, "aviplay_xfd_time", I, nullptr, "%03d,1,5000,1000"),
    row(0x11, "aviplay_bank_start", I, nullptr, "%02d,0,99,77"),
    row(C | 0x08, "source_picblur", SRC),
    row(0x11, "picblur_dir", S, nullptr, "list.txt"),
    row(A | C | 0x19, "source_shifter", SRC),
    row(A | C | 0x19, "source_black", SRC),
    row(C | 0x08, "source_noise", SRC),
    row(0x11, "noise_list", S, nullptr, "list.txt"),
    row(A | C | 0x08, "source_capture", SRC),
    row(0, "capture_device", I, nullptr, "%02d,0,15,0"),
    row(0, "capture_buffer_size", I, nullptr, "%02d,1,128,16"),
    row(0, "capture_nodialogs", B),
    row(0, "capture_16:9", B),
    row(0, "capture_wide_full", B),
    row(0, "capture_deinterlace", B),
    row(0, "capture_tis_fullhd", B),
    row(0x11, "capture_flip_vert", B),
    row(A | C | 0x08, "source_typer", SRC),
    row(0x11, "typer_font", S, nullptr, "default.ttf"),
    row(C | 0x19, "source_slider", SRC),
    row(A | C | 0x19, "source_render", SRC),
    row(C | 0x08, "source_swfplay", SRC),
    row(0x14, "swfplay_list", S, nullptr, "list.txt"),
    row(G, "source_painter", SRC),
    row(0, "source_zq-3d", SRC),
    row(0, "source_rotozoom", SRC),
    row(0, "source_alfapic", SRC),
    row(0, "source_picliner", SRC),
    row(0, "source_picblock", SRC),
    row(0, "source_picslicer", SRC),
    row(0, "source_zq-schm", SRC),
    row(0, "source_copper", SRC),
    row(0, "source_mtadist", SRC),
    row(0, "source_picwave", SRC),
    row(0, "source_picmaze", SRC),
    row(0, "source_picplasma", SRC),
    row(0, "source_genetron", SRC),
    row(0, "source_lumatron", SRC),
    row(0, "source_poemviz", SRC),
    row(0, "source_banner", SRC),
    row(G, "tool_shaders", TOOL),
    row(0, "tool_colors", TOOL),
    row(0, "tool_generators", TOOL),
    row(0, "tool_painter", TOOL),
    row(0, "tool_gifmaker", TOOL),
    row(0, "tool_browser", TOOL),
    row(0, "tool_clipboard", TOOL),
    row(G, "gifmaker_fixdim", B),
    row(0, "gifmaker_wid", I, nullptr, "%04d,0,3840,512"),
    row(0x10, "gifmaker_hei", I, nullptr, "%04d,0,2160,512"),
    end_row(),
};

// f must be a string literal, because the key is built by joining adjacent literals: "fader2"
// gives "midi_mixer_fader2_gen_rnd". The flags go to the first of the four rows, the others get 0.
#define FADER_GENS(f, first_flags)                                                             \
  row(first_flags, "midi_mixer_" f "_gen_rnd", K), row(0, "midi_mixer_" f "_gen_sin", K),      \
      row(0, "midi_mixer_" f "_gen_frq", K), row(0, "midi_mixer_" f "_gen_dly", K)
// Ten rows in the same scheme. The seq_delay key is not among them and has to follow each use in
// the table, which also lets the last fader put its own flags on that row.
#define FADER_PARAMS(f, first_flags)                                                           \
  row(first_flags, "midi_mixer_" f "_fmap", K), row(0, "midi_mixer_" f "_key_level", K),       \
      row(0, "midi_mixer_" f "_outline", T), row(0, "midi_mixer_" f "_outline_r", K),          \
      row(0, "midi_mixer_" f "_outline_g", K), row(0, "midi_mixer_" f "_outline_b", K),        \
      row(0, "midi_mixer_" f "_rotate", T), row(0, "midi_mixer_" f "_rotate_add", K),          \
      row(0, "midi_mixer_" f "_rotate_dir", T), row(0, "midi_mixer_" f "_seq", T)

// The first fader's keys are spelled "fader" without a number and written out by hand, so a
// parameter added to the macros has to be added to those rows too. Controller and button rows
// carry no format; their range of 0 to 255 is fixed in load_value.
config_key config_keys_midi_mixer[] = {
    row(0x08, "midi_mixer_xfade", K, "Sources' Crossfades"),
    row(0, "midi_mixer_xfade2", K),
    row(0x12, "midi_mixer_xfade3", K),
    row(0x08, "midi_mixer_contrast", K, "Master Mixer Posteffects"),
    row(0, "midi_mixer_brightness", K),
    row(0, "midi_mixer_colorize", K),
    row(0, "midi_mixer_colorize_color", K),
    row(0, "midi_mixer_blur", K),
    row(0, "midi_mixer_tdistort", K),
    row(0, "midi_mixer_tdistort_map", K),
    row(G, "midi_mixer_key_down", K),
    row(0, "midi_mixer_key_up", K),
    row(0, "midi_mixer_key_color", K),
    row(0, "midi_mixer_row_size", K),
    row(0, "midi_mixer_row_pos", K),
    row(0x12, "midi_mixer_row_start", K),
    row(0x08, "midi_mixer_fader_gen_rnd", K, "Generators"),
    row(0, "midi_mixer_fader_gen_sin", K),
    row(0, "midi_mixer_fader_gen_frq", K),
    row(0, "midi_mixer_fader_gen_dly", K),
    FADER_GENS("fader2", G),
    FADER_GENS("fader3", G),
    row(G, "midi_mixer_mouse_gen_rnd", K),
    row(0, "midi_mixer_mouse_gen_sin", K),
    row(0, "midi_mixer_mouse_gen_frq", K),
    row(0x14, "midi_mixer_mouse_gen_dly", K),
    row(0x08, "midi_mixer_fader_fmap", K, "Faders' Parameters"),
    row(0, "midi_mixer_fader_key_level", K),
    row(0, "midi_mixer_fader_outline", T),
    row(0, "midi_mixer_fader_outline_r", K),
    row(0, "midi_mixer_fader_outline_g", K),
    row(0, "midi_mixer_fader_outline_b", K),
    row(0, "midi_mixer_fader_rotate", T),
    row(0, "midi_mixer_fader_rotate_add", K),
    row(0, "midi_mixer_fader_rotate_dir", T),
    row(0, "midi_mixer_fader_seq", T),
    row(0, "midi_mixer_fader_seq_delay", K),
    row(0, "midi_mixer_fader_fmap_3rd", T),
    FADER_PARAMS("fader2", G),
    row(0, "midi_mixer_fader2_seq_delay", K),
    FADER_PARAMS("fader3", G),
    row(0x14, "midi_mixer_fader3_seq_delay", K),
    MONITOR_BLOCK,
    end_row(),
};

// gui_config_key_find_active does not search this table or the mixer table, so code that wants one
// of these keys must pass the table to gui_config_key_find itself.
config_key config_keys_midi_misc[] = {
    row(0x08, "midi_snap_screen", T, "Savings & Engine"),
    row(0, "midi_snap_state", T),
    row(0, "midi_save_avi", T),
    row(0, "midi_monoscope", T),
    row(0, "midi_timeline_play", T),
    row(0, "midi_bpm_tap", T),
    row(0x12, "midi_bpm_sync", T),
    row(0x08, "midi_touchpad_on", B, "Touch Pad"),
    row(G, "midi_touchpad_x", K, ""),
    row(0, "midi_touchpad_y", K),
    row(0, "midi_touchpad_onoff", K),
    row(0, "midi_touchpad_but1", T),
    row(0, "midi_touchpad_but2", T),
    row(0, "midi_touchpad_but3", T),
    row(0, "midi_touchpad_but4", T),
    row(0, "midi_touchpad_but5", T),
    row(0, "midi_touchpad_but6", T),
    row(0, "midi_touchpad_but7", T),
    row(0, "midi_touchpad_but8", T),
    row(0, "midi_touchpad_but9", T),
    row(0, "midi_touchpad_but10", T),
    row(0, "midi_touchpad_but11", T),
    row(0x12, "midi_touchpad_but12", T),
    row(0x08, "midi_presets_autochange", T, "Presets"),
    row(0, "midi_presets_autochange_time", K),
    row(0, "midi_presets_autochange_xfade", T),
    row(0x12, "midi_presets_autochange_xfade_time", K),
    row(0x08, "midi_mixer_master_level", K, "Misc"),
    row(0x14, "midi_generators_master_level", K),
    row(0x08, "midi_relative_source1", K, "Posteffects Relative"),
    row(0, "midi_relative_source2", K),
    row(0, "midi_relative_source3", K),
    row(0x12, "midi_relative_master", K),
    MONITOR_BLOCK,
    end_row(),
};

// This order is also the order of the blocks in the saved file. The loader and the writer both
// walk this list, so a table left out of it would be neither filled nor saved.
config_key* const gui_setup_tables[4] = {config_keys_main, config_keys_sources,
                                         config_keys_midi_mixer, config_keys_midi_misc};

// A row stores an index into this list while the file stores the text, so entries may be moved
// without harming saved files. Entry 0 is also what an unknown text becomes. The length 5 is
// repeated in load_value and value_part and must change with the list.
const char* const gui_setup_resolutions[5] = {"640x480", "800x600", "1024x768", "1280x720", "1920x1080"};
// The length 29 is repeated in load_value and value_part. If it were larger there than here,
// option_index would read past the end for a text it does not find.
const char* const gui_setup_output_modes[29] = {
    "640x480",   "768x576",   "800x480",   "800x600",   "1024x576",  "1024x600",  "1024x768",
    "1152x768",  "1152x864",  "1280x720",  "1280x768",  "1280x800",  "1280x864",  "1280x960",
    "1280x1024", "1366x768",  "1440x900",  "1440x960",  "1440x1050", "1440x1080", "1600x900",
    "1600x1200", "1680x1050", "1920x1080", "1920x1200", "2560x1200", "2560x1440", "2560x1600",
    "3840x2160"};
// The list is not sorted by size: "1536x864" comes last, as index 21. Code must go by the index
// and not infer a larger mode from a larger number. The length 22 is repeated in both the loader
// and the writer.
const char* const gui_setup_gui_modes[22] = {
    "1024x768",  "1152x864",  "1280x768",  "1280x800",  "1280x960",  "1280x1024",
    "1360x768",  "1366x768",  "1400x1050", "1440x900",  "1600x900",  "1600x1200",
    "1680x1050", "1920x1080", "1920x1200", "2048x1152", "1920x1080", "1920x1200",
    "2560x1440", "2560x1600", "3840x2160", "1536x864"};
// An unknown or empty type loads as index 0, "small".
const char* const gui_setup_windowed_types[3] = {"small", "normal", "wide"};

// A linear search that compares case and returns the first match, or null for a null table, a null
// name or an unknown key. The row returned is the table's own, so changes to it are seen
// everywhere.
config_key* gui_config_key_find(config_key* table, const char* name) {
  if (!table || !name) return nullptr;
  for (config_key* r = table; r->name; ++r) {
    // A name of -1 is a marker and not a pointer to text; it must be skipped before strcmp would
    // read from it.
    if (r->name == reinterpret_cast<const char*>(-1)) continue;
    if (!std::strcmp(r->name, name)) return r;
  }
  return nullptr;
}

// Gives null both for an unknown key and for one that is switched off, so callers cannot tell the
// two apart. A key found in the main table is decided there, even when it is off, and the source
// table is not consulted.
config_key* gui_config_key_find_active(const char* name) {
  if (config_key* r = gui_config_key_find(config_keys_main, name)) return r->active ? r : nullptr;
  config_key* r = gui_config_key_find(config_keys_sources, name);
  return r && r->active ? r : nullptr;
}

// Turns lines such as "cf3=capture" into value 13 on the row "source_capture". Must run after the
// rows have been reset, since the reset sets value to 0. The row need not be active to receive its
// key.
void gui_setup_load_fkeys() {
  for (int k = 0; k < 20; ++k) {
    char key[8];
    // k runs from 0 to 19 and the printed number from 1 to 10 twice: k = 9 gives "f10", k = 10
    // gives "cf1", k = 12 gives "cf3".
    std::snprintf(key, sizeof key, k < 10 ? "f%d" : "cf%d", k % 10 + 1);
    if (!cfg_has(key)) continue;
    char name[64];
    const int n = std::snprintf(name, sizeof name, "source_%s", cfg_get(key));
    // A name that did not fit was cut by snprintf and might match the wrong row, so it is dropped.
    // With the 7 characters of "source_" and the closing zero, 56 remain for the value.
    if (n < 0 || n >= int(sizeof name)) continue;
    for (config_key* r = config_keys_sources; r->name; ++r)
      if (r->type != CFG_KEY_COMMENT && !std::strcmp(r->name, name)) {
        // Stored from 1 so that 0 can mean no key. If two keys name the same source, the later one
        // overwrites the earlier: f2 and cf1 leave 11.
        r->value = k + 1;
        break;
      }
  }
}

// Splits "%02d,1,5,3" into print format "%02d", lowest 1, highest 5 and default 3. Any output may
// be null. Returns 0 for a null format or one without three numbers, and then leaves the outputs
// untouched.
int gui_config_int_format(const char* format, char* print, int print_size, int32_t* lo, int32_t* hi,
                          int32_t* def) {
  if (!format) return 0;
  // The first comma ends the print format, so that part cannot contain a comma itself.
  const char* c1 = std::strchr(format, ',');
  if (!c1) return 0;
  int32_t v[3];
  const char* p = c1 + 1;
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    v[i] = static_cast<int32_t>(std::strtol(p, &end, 10));
    // strtol leaves end at the start when it finds no digits; this is how a missing number is told
    // from a real 0.
    if (end == p) return 0;
    p = end;
    if (i < 2) {
      if (*p != ',') return 0;
      ++p;
    }
  }
  if (print && print_size > 0) {
    // A print format too long for the buffer is cut to leave room for the closing zero: with
    // print_size 4, "%02d" becomes "%02".
    const int n = int(c1 - format) < print_size - 1 ? int(c1 - format) : print_size - 1;
    std::memcpy(print, format, size_t(n));
    print[n] = 0;
  }
  if (lo) *lo = v[0];
  if (hi) *hi = v[1];
  if (def) *def = v[2];
  return 1;
}

// The text being edited wins over the stored one, and the stored one over the default in format.
// Saving goes through here as well, so what stands in the entry field is what gets written.
const char* gui_config_row_text(const config_key* row) {
  if (row->value_widget && row->value_widget_type == GUI_W_ENTRY)
    return static_cast<const gui_w_entry*>(row->value_widget)->text;
  // A switched-off row falls through to its default. So does an active one whose stored text is
  // null, while an empty stored text is kept as empty.
  if (row->active && row->config_text) return row->config_text;
  return row->format ? row->format : "";
}

namespace {
// Compares exactly, case included. Returns 0 when nothing matches, so a caller cannot tell an
// unknown text from the first option.
int option_index(const char* const* list, int n, const char* v) {
  for (int i = 0; i < n; ++i)
    if (!std::strcmp(list[i], v)) return i;
  return 0;
}

// The stored value of one row, parsed as its kind says.
void load_value(config_key* r) {
  const char* v = cfg_get(r->name);
  // The comparisons and atoi below need a real string. An empty one leads to the fallback of the
  // row's kind, such as index 0 or an integer's default.
  if (!v) v = "";
  int32_t lo = 0, hi = 0, def = 0;
  switch (r->type) {
    case CFG_KEY_INT:
      // An empty value takes the default, other text is clamped. For fps_max (1 to 99, default 60)
      // "150" gives 99, and "abc" gives 1, because atoi returns 0.
      if (gui_config_int_format(r->format, nullptr, 0, &lo, &hi, &def))
        r->value = *v ? gui_clamp(int32_t(std::atoi(v)), lo, hi) : def;
      break;
    case CFG_KEY_MIDI_CC:
    // No default here: an empty value gives 0, and "300" gives 255.
    case CFG_KEY_MIDI_BUTTON: r->value = gui_clamp(int32_t(std::atoi(v)), 0, 255); break;
    // Asked for again instead of using v, so that a null stays null and gui_config_row_text can
    // fall back to the default.
    case CFG_KEY_STRING: r->config_text = cfg_get(r->name); break;
    case CFG_KEY_DISPLAY_PRIMARY:
    case CFG_KEY_DISPLAY_SECONDARY:
      r->value = !std::strcmp(v, "gui") ? 1 : !std::strcmp(v, "output") ? 2 : 0;
      break;
    case CFG_KEY_RESOLUTION: r->value = option_index(gui_setup_resolutions, 5, v); break;
    case CFG_KEY_RENDER_CORES:
      // The result is a position in the writer's render_cores list and not a core count: "4" gives
      // 3, and "auto" or unknown text gives 0.
      r->value = !std::strcmp(v, "1") ? 1 : !std::strcmp(v, "2") ? 2 : !std::strcmp(v, "4") ? 3 : 0;
      break;
    case CFG_KEY_OUTPUT_MODE: r->value = option_index(gui_setup_output_modes, 29, v); break;
    case CFG_KEY_GUI_MODE: r->value = option_index(gui_setup_gui_modes, 22, v); break;
    case CFG_KEY_GUI_WINDOWED_TYPE: r->value = option_index(gui_setup_windowed_types, 3, v); break;
    case CFG_KEY_BPM_SYNC: r->value = !std::strcmp(v, "ext") ? 1 : 0; break;
    case CFG_KEY_MIDI_IN: r->value = gui_setup_midi_in_index(v); break;
    case CFG_KEY_MIDI_OUT: r->value = gui_setup_midi_out_index(v); break;
    // Switches, sources and tools have no value to parse here; whether the key is present says
    // enough, and active already holds that.
    default: break;
  }
}

// Integer rows start at their default, display rows at their own choice.
void table_start(config_key* r) {
  // Stays in effect when the key is missing from the store, so a row switched on later begins with
  // a usable value instead of 0.
  int32_t def = 0;
  if (r->type == CFG_KEY_INT && gui_config_int_format(r->format, nullptr, 0, nullptr, nullptr, &def))
    r->value = def;
  // 1 is "gui" and 2, for the secondary display, is "output", as in load_value.
  if (r->type == CFG_KEY_DISPLAY_PRIMARY) r->value = 1;
  if (r->type == CFG_KEY_DISPLAY_SECONDARY) r->value = 2;
}
}  // namespace

// Resets every row and, unless defaults is set, reads the store over it. The MIDI name calls come
// first because the device rows are turned into indexes during the loop.
void gui_setup_rows_load(uint8_t defaults) {
  gui_setup_midi_forget_kept();
  gui_setup_midi_names();
  for (config_key* t : gui_setup_tables)
    for (config_key* r = t; r->name || r->type == CFG_KEY_MONITOR; ++r) {
      r->active = (r->flags & CFG_KEY_F_ACTIVE) ? 1 : 0;
      r->value = 0;
      r->config_text = nullptr;
      r->hit = r->learning = 0;
      r->hit_time = 0;
      // Monitor rows have no key to look up; they just needed the reset above.
      if (!r->name) continue;
      table_start(r);
      // Comment rows keep the state from their flags, since they are not settings and looking them
      // up would switch them off.
      if (defaults || r->type == CFG_KEY_COMMENT) continue;
      // The store overrules the A flag: a row that starts on but is missing from the store ends up
      // off, with its starting value kept.
      r->active = cfg_has(r->name) ? 1 : 0;
      if (r->active) load_value(r);
    }
  // Comes after the loop because each pass sets value to 0 and would wipe the keys again. With
  // defaults no source has a key.
  if (!defaults) gui_setup_load_fkeys();
}
