#include "control/state_write.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "control/control.h"
#include "control/requests.h"
#include "control/launcher.h"
#include "control/lp_grid.h"
#include "control/presets.h"
#include "core/eng_settings.h"
#include "core/file.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/scale.h"
#include "gfx/tga_writer.h"
#include "glout/glout.h"
#include "mixer/mix_params.h"
#include "mixer/mixer_state.h"
#include "platform/plat_file.h"
#include "sources/host/source_host.h"

int32_t state_snap_slot = -1;

namespace {
// The file being written: the sources, chains and shader writer call back while it is open.
std::string* out_text = nullptr;
const char* line_prefix = "";

void put(const char* prefix, const char* value) {
  if (!out_text) return;
  const size_t n = std::strlen(prefix) + 1 + std::strlen(value);
  // One limit for every event line: a longer one would be split when read back.
  if (n > static_cast<size_t>(rec_line_max)) {
    log_msg("! state line of %d characters skipped: %s", static_cast<int>(n), prefix);
    return;
  }
  out_text->append(prefix).append(",").append(value).append("\r\n");
}

void state_write_line(const char* line) { put(line_prefix, line ? line : ""); }

template <typename... A>
void putf(const char* prefix, const char* fmt, A... args) {
  // Room for a whole line: a longer value is refused by put(), never cut.
  char value[rec_line_max + 2];
  std::snprintf(value, sizeof value, fmt, args...);
  put(prefix, value);
}

const char* const kRowWords[4] = {"down", "up", "right", "master"};

void write_lines() {
  char prefix[32];
  for (int32_t r = 0; r < 4; ++r) {
    std::snprintf(prefix, sizeof prefix, "source,%s", kRowWords[r]);
    const int32_t idx = source_rows[r].source;
    const char* name = idx >= 0 && idx < src_registry_count ? source_registry[idx].name : nullptr;
    if (!name) {
      put(prefix, "<none>");
      continue;
    }
    put(prefix, name);
    std::snprintf(prefix, sizeof prefix, "state,%s", kRowWords[r]);
    line_prefix = prefix;
    source_ctx ctx{};
    ctx.write_line = state_write_line;
    src_row_send(r, SRC_MSG_SAVE, &ctx);
    line_prefix = "";
  }
  // Faders 1 and 2 with their histories, fader 3 without, then the master blur.
  for (int f = 0; f < 3; ++f) {
    const fader_refs fr = mix_fader(f);
    const char* base = f == 0 ? "fader" : f == 1 ? "fader2" : "fader3";
    char key[32];
    put(base, fr.state->name);
    std::snprintf(key, sizeof key, "%s_param", base);
    put(key, fr.state->param);
    if (f == 2) break;
    std::snprintf(key, sizeof key, "%s_seq", base);
    for (int i = 0; i < mix_history_len; ++i) putf(key, "%d,%s", i, fr.seq[i]);
    std::snprintf(key, sizeof key, "%s_param_seq", base);
    for (int i = 0; i < mix_history_len; ++i) putf(key, "%d,%s", i, fr.param_seq[i]);
  }
  put("blur", mix_state.blur_method);
  for (int i = 0; i < mix_history_len; ++i) putf("blur_seq", "%d,%s", i, mix_state.blur_method_history[i]);
  const input_record& in = app_input;
  putf("mouse_position", "%d,%d", in.mouse_x, in.mouse_y);
  putf("mouse_buttons", "%d,%d", in.left, in.right);
  putf("mouse_wheel", "%d", in.wheel);
  put("mouse_wheel_button", in.middle ? "1" : "0");
  if (mixer_params[0].name) {
    for (const mixer_param* row = mixer_params; row->name; ++row) {
      if (!row->value) continue;
      if (row->to_text) {
        char text[mix_param_text_size];
        row->to_text(*row->value, text, sizeof text);
        putf("value", "%s,%s", row->name, text);
      } else {
        putf("value", "%s,%d", row->name, *row->value);
      }
    }
  }
  // Only while the pass is on: loading a "shader" name line switches it on.
  if (glout_state.glout_shader_on) {
    line_prefix = "shader";
    source_ctx ctx{};
    ctx.write_line = state_write_line;
    glout_shader_write(&ctx);
    line_prefix = "";
  }
  putf("engine", "master_last,%d", eng_master_last ? 1 : 0);
  putf("engine", "master_with_fx,%d", eng_master_with_fx ? 1 : 0);
  for (int32_t s = 0; s < 4; ++s) {
    std::snprintf(prefix, sizeof prefix, "posteffect,%s", kRowWords[s]);
    line_prefix = prefix;
    source_ctx ctx{};
    ctx.write_line = state_write_line;
    ctx.chain_next = -1;
    src_row_pfx_send(s, SRC_MSG_SAVE, &ctx);
    line_prefix = "";
  }
}

// Beside the target, so the rename stays on one file system.
std::string temp_of(const std::string& path) { return path + ".part"; }

bool write_whole(const std::string& path, const std::string& bytes) {
  const int fd = plat_open_write_trunc(path.c_str());
  if (fd < 0) return false;
  bool ok = plat_write(fd, bytes.data(), static_cast<int64_t>(bytes.size())) == static_cast<int64_t>(bytes.size());
  if (plat_close(fd) != 0) ok = false;
  return ok;
}

// Save-mode names: one time stamp for both; a second save in the same second gets a counter.
void save_names(std::string* crs, std::string* tga) {
  static char last[32] = "";
  static int32_t same = 0;
  char stamp[32];
  str_timestamp(stamp, sizeof stamp);
  char base[400];
  if (std::strcmp(stamp, last) == 0) {
    ++same;
    std::snprintf(base, sizeof base, "%s/vexa-%s-%d", rec_state_dir, stamp, same);
  } else {
    same = 0;
    std::snprintf(base, sizeof base, "%s/vexa-%s", rec_state_dir, stamp);
  }
  str_copy(last, stamp);
  *crs = std::string(base) + ".crs";
  *tga = std::string(base) + ".tga";
}
}  // namespace

void state_thumbnail(const uint32_t* frame, int32_t width, int32_t height, uint32_t* out40) {
  // The centred square of the shorter side: columns cut from a wide frame, rows from a tall one.
  int32_t x0 = 0, y0 = 0, side_w = width, side_h = height;
  if (width >= height) {
    x0 = (width - height) / 2;
    side_w = width - 2 * x0;
  } else {
    y0 = (height - width) / 2;
    side_h = height - 2 * y0;
  }
  img_scale_bilinear_opaque(out40, state_thumb_size, state_thumb_size,
                            frame + static_cast<size_t>(y0) * width + x0, side_w, side_h, width);
}

int state_write(const uint32_t* frame, const char* path, char* written, int written_size) {
  const bool update = path != nullptr;
  std::string crs, tga;
  if (update) {
    crs = path;
    char thumb[600];
    str_copy(thumb, path);
    file_set_ext(thumb, sizeof thumb, ".tga");
    tga = thumb;
    // A name without an extension would give the thumbnail the state file's own name.
    if (tga == crs) tga += ".tga";
  } else {
    plat_mkdir_p(rec_state_dir);
    save_names(&crs, &tga);
  }
  auto fail = [&]() {
    log_fmt("ERROR (state_snap) >> can't create %s file", crs.c_str());
    plat_unlink(temp_of(crs).c_str());
    plat_unlink(temp_of(tga).c_str());
    return 1;
  };
  // The state file is made whole in memory, then written beside the target.
  std::string text;
  out_text = &text;
  write_lines();
  out_text = nullptr;
  if (!write_whole(temp_of(crs), text)) return fail();
  log_msg("> STATE %s < %s", update ? "UPDATE" : "SAVE", crs.c_str());
  std::unique_ptr<uint32_t[]> thumb(new uint32_t[state_thumb_size * state_thumb_size]);
  if (frame && screen_width > 0 && screen_height > 0) {
    state_thumbnail(frame, screen_width, screen_height, thumb.get());
  } else {
    for (int i = 0; i < state_thumb_size * state_thumb_size; ++i) thumb[i] = 0xFF000000u;
  }
  if (tga_save(temp_of(tga).c_str(), reinterpret_cast<const uint8_t*>(thumb.get()), state_thumb_size,
               state_thumb_size, 2, false) != 0)
    return fail();
  if (std::rename(temp_of(crs).c_str(), crs.c_str()) != 0) return fail();
  if (std::rename(temp_of(tga).c_str(), tga.c_str()) != 0) {
    plat_unlink(temp_of(tga).c_str());
    log_fmt("ERROR (state_snap) >> can't create %s file", tga.c_str());
    return 1;
  }
  if (written && written_size > 0) str_copy(written, static_cast<size_t>(written_size), crs.c_str());
  // The launcher reads the thumbnail beside the file, so both are in place before this.
  if (update) {
    lp_reload_record_target(crs.c_str());
    lp_add_preset(crs.c_str(), 1);
  } else {
    lp_add_record_target(crs.c_str());
    lp_add_preset(crs.c_str(), 0);
  }
  if (presets_redraw_hook) presets_redraw_hook();
  return 0;
}

void state_snap_serve(const uint32_t* frame) {
  if (!snap_state_request) return;
  const int32_t slot = state_snap_slot;
  state_snap_slot = -1;
  const char* name = slot >= 0 ? lp_slot_name(slot / lp_slots_per_bank, slot % lp_slots_per_bank) : nullptr;
  if (name && name[0]) state_write(frame, name);
  else state_write(frame, nullptr);
}
