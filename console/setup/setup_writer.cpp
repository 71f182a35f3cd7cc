// The configuration writer, the question line that asks before saving or leaving, and the
// relaunch with the chosen launch tokens.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/cfg.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/str.h"
#include "control/midi_in.h"
#include "console/setup/setup.h"
#include "platform/plat_file.h"

// Empty means no error. gui_config_save clears it on entry, and the prompt line shows it until its
// ten seconds are over.
char gui_setup_save_error[128] = "";
char gui_setup_pending_launch[64] = "";

namespace {
const char dashes[] = "# ----------------------------------";
// The order must match the numbers load_value gives: "4" stands at index 3.
const char* const render_cores[4] = {"auto", "1", "2", "4"};
const char* const displays[3] = {"<none>", "gui", "output"};
const uint8_t colour_cycle[8] = {0x08, 0x0A, 0x0C, 0x0F, 0x01, 0x07, 0x04, 0x0F};
// Frames of the blinking answer hint. Each must be five characters long, since the drawing loop
// reads exactly five.
const char* const hints[14] = {"(  Y)", "( Y/)", "(Y/N)", "(/N )", "(N  )", "(   )", "(Y  )",
                               "( / )", "(  N)", "(   )", "(Y/N)", "(   )", "(Y/N)", "(   )"};
// Indexed by gui_setup_prompt, where 0 means no question.
const char* const questions[4] = {"", "    SAVE CONFIG & EXIT? ", "SAVE CONFIG & RUN VEXA? ",
                                  " FORGET CHANGES & EXIT? "};

// An index outside the list falls back to entry 0, so a stray value still writes a text the loader
// knows.
const char* pick(const char* const* list, int n, int32_t v) { return list[v >= 0 && v < n ? v : 0]; }

// Returns the part after the key with its '='. Kinds without a value return nothing, so a switch
// is written as its bare key.
std::string value_part(const config_key* r) {
  const int32_t v = r->value;
  switch (r->type) {
    case CFG_KEY_INT:
    case CFG_KEY_MIDI_CC:
    case CFG_KEY_MIDI_BUTTON: return "=" + std::to_string(v);
    case CFG_KEY_STRING: return std::string("=") + gui_config_row_text(r);
    case CFG_KEY_DISPLAY_PRIMARY:
    case CFG_KEY_DISPLAY_SECONDARY: return std::string("=") + pick(displays, 3, v);
    case CFG_KEY_RESOLUTION: return std::string("=") + pick(gui_setup_resolutions, 5, v);
    case CFG_KEY_RENDER_CORES: return std::string("=") + pick(render_cores, 4, v);
    case CFG_KEY_OUTPUT_MODE: return std::string("=") + pick(gui_setup_output_modes, 29, v);
    case CFG_KEY_GUI_MODE: return std::string("=") + pick(gui_setup_gui_modes, 22, v);
    case CFG_KEY_GUI_WINDOWED_TYPE: return std::string("=") + pick(gui_setup_windowed_types, 3, v);
    case CFG_KEY_BPM_SYNC: return v == 1 ? "=ext" : "=int";
    case CFG_KEY_MIDI_IN: return std::string("=") + gui_setup_midi_in_name(v);
    case CFG_KEY_MIDI_OUT: return std::string("=") + gui_setup_midi_out_name(v);
    default: return "";
  }
}

// All bytes written and the handle closed; -1 otherwise.
int write_all(const char* path, const std::string& bytes) {
  const int fd = plat_open_write_trunc(path);
  if (fd < 0) return -1;
  // A short write counts as a failure. Empty text skips the call and leaves an empty file.
  const bool wrote = bytes.empty() || plat_write(fd, bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
  // Closed before the result is judged, so a failed write does not leak the handle. A failing
  // close counts too, as late write errors can surface there.
  const bool closed = plat_close(fd) == 0;
  return wrote && closed ? 0 : -1;
}

bool read_all(const char* path, std::string* out) {
  return file_read_disk(path, 0, file_max_text, out);
}

// The key a line sets, lower case ("" for a comment or a line without one); a ';' in front
// (a switched-off row) is passed over.
std::string line_key(const std::string& line) {
  // "; FPS_Max = 60" gives "fps_max": blanks, one ';' and the case are dropped, so an old line
  // matches its row however it was typed.
  size_t a = 0;
  while (a < line.size() && (line[a] == ' ' || line[a] == '\t')) ++a;
  if (a < line.size() && line[a] == ';') ++a;
  while (a < line.size() && (line[a] == ' ' || line[a] == '\t')) ++a;
  if (a >= line.size() || line[a] == '#') return "";
  size_t e = line.find('=', a);
  // A switch has no '='; its whole line is the key.
  if (e == std::string::npos) e = line.size();
  while (e > a && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
  std::string key = line.substr(a, e - a);
  for (char& c : key) c = str_lower_char(c);
  return key;
}

// Accepts "\n" and "\r\n". A newline at the end adds no empty last line, while blank lines in
// between are kept.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    at = end + 1;
  }
  return out;
}

// "f1".."f10" and "cf1".."cf10" name a source row's key: a line naming a source the screen
// lists is the row's (it is written anew); one naming another source is kept.
bool fkey_of_a_row(const std::string& key, const std::string& line) {
  bool fkey = false;
  // Runs through the same twenty names as gui_setup_load_fkeys, so k = 12 is "cf3".
  for (int k = 0; k < 20 && !fkey; ++k)
    fkey = key == (k < 10 ? "f" : "cf") + std::to_string(k % 10 + 1);
  if (!fkey) return false;
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  std::string value = line.substr(eq + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(value.begin());
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  for (char& c : value) c = str_lower_char(c);
  const std::string name = "source_" + value;
  for (const config_key* r = config_keys_sources; r->name; ++r)
    if (r->type != CFG_KEY_COMMENT && name == r->name) return true;
  return false;
}

// Returns 0 so that callers can pass it straight on as their own result. An empty tmp means there
// is no file to remove.
int save_failed(const char* what, const std::string& tmp) {
  if (!tmp.empty()) plat_unlink(tmp.c_str());
  std::snprintf(gui_setup_save_error, sizeof gui_setup_save_error, "SAVE FAILED: %s", what);
  log_msg("!! config %s not saved: %s !!", cfg_file_name, what);
  return 0;
}
}  // namespace

void gui_config_write_table(std::string* out, const config_key* table) {
  for (const config_key* r = table; r->name; ++r) {
    if (r->type == CFG_KEY_MONITOR) continue;
    if (r->section) *out += std::string(dashes) + "\r\n# " + r->section + "\r\n" + dashes + "\r\n";
    *out += std::string(r->active ? "" : ";") + r->name + value_part(r) + "\r\n";
    if (r->type == CFG_KEY_SOURCE && r->value >= 1 && r->value <= 20) {
      // The reverse of gui_setup_load_fkeys: value 13 on "source_capture" writes "cf3=capture".
      // The 7 skips "source_".
      const int k = r->value;
      *out += (k <= 10 ? "f" + std::to_string(k) : "cf" + std::to_string(k - 10)) + "=" +
              (std::strlen(r->name) > 7 ? r->name + 7 : "") + "\r\n";
    }
  }
}

std::string gui_config_text() {
  std::string s;
  for (const config_key* t : gui_setup_tables) gui_config_write_table(&s, t);
  return s;
}

// Old lines that the new text does not cover are put after it. A key counts as covered even when
// its row is switched off, otherwise the old setting would come back to life.
std::string gui_config_text_keeping(const std::string& old_text) {
  std::string s = gui_config_text();
  std::set<std::string> keys, lines;
  for (const std::string& l : split_lines(s)) {
    lines.insert(l);
    const std::string k = line_key(l);
    if (!k.empty()) keys.insert(k);
  }
  // Rows the writer skips still own their keys.
  for (const config_key* t : gui_setup_tables)
    for (const config_key* r = t; r->name; ++r)
      if (r->type != CFG_KEY_COMMENT) keys.insert(line_key(r->name));
  for (const std::string& l : split_lines(old_text)) {
    const std::string k = line_key(l);
    // The exact comparison catches headings and comments, which have no key; without it they would
    // pile up with each save.
    if (lines.count(l) || (!k.empty() && keys.count(k)) || fkey_of_a_row(k, l)) continue;
    s += l + "\r\n";
  }
  return s;
}

// The new text goes to a temporary file first; the old file is copied to ".bak" and only then
// replaced, so a failure anywhere leaves the saved configuration as it was.
int gui_config_save() {
  gui_setup_save_error[0] = 0;
  const std::string name = cfg_file_name[0] ? cfg_file_name : "sormandelix.ini";
  // The temporary names extend the real one, so they lie in the same directory and the renames
  // need not cross file systems.
  const std::string tmp = name + ".new", bak = name + ".bak", bak_tmp = name + ".bak.new";
  // Lines the screen has no row for (other keys, comments) stay, in their order.
  const bool had_file = plat_exists(name.c_str());
  std::string old;
  // Stops before anything is written, because going on with an empty old text would lose the lines
  // to be kept.
  if (had_file && !read_all(name.c_str(), &old)) return save_failed("cannot read the old file", "");
  if (write_all(tmp.c_str(), gui_config_text_keeping(old)) != 0)
    return save_failed("cannot write the new file", tmp);
  if (had_file) {
    // The backup has its own temporary file, so the previous ".bak" survives a failed write.
    if (write_all(bak_tmp.c_str(), old) != 0) {
      plat_unlink(bak_tmp.c_str());
      return save_failed("cannot write the backup", tmp);
    }
    plat_chmod(bak.c_str(), 0600);
    if (std::rename(bak_tmp.c_str(), bak.c_str()) != 0) {
      plat_unlink(bak_tmp.c_str());
      return save_failed("cannot keep the backup", tmp);
    }
  }
  if (std::rename(tmp.c_str(), name.c_str()) != 0) return save_failed("cannot replace the file", tmp);
  log_msg("> config < saved %s", name.c_str());
  return 1;
}

// Gives for example "fs hdr fgpu" or "win fhd sgpu"; the first two words bring their own
// separating space.
std::string gui_setup_launch_tokens() {
  std::string s = gui_launch_fullscreen ? "fs " : "win ";
  s += gui_launch_hdr ? "hdr " : "fhd ";
  s += gui_launch_gpu ? "fgpu" : "sgpu";
  return s;
}

// Does not save. The prompt line calls it after gui_config_save has succeeded; here the tokens are
// stored and the engine state is set to 2.
void gui_setup_relaunch() {
  gui_setup_prompt = 3;
  gui_setup_answer = 0;
  std::snprintf(gui_setup_pending_launch, sizeof gui_setup_pending_launch, "%s", gui_setup_launch_tokens().c_str());
  eng_state.store(2);
}

// Also acts on the answer, so saving and leaving happen while the line is being fetched. The text
// may lie in a static buffer that the next call overwrites.
const char* gui_setup_prompt_line(uintptr_t, uint8_t*) {
  static char t[256];
  static const char blanks[] = "                             ";
  if (gui_setup_reconnect != 0) {
    ++gui_setup_reconnect;
    if (gui_setup_reconnect < 10) return "#08#>RECONNECTING MIDI DEVICE(S)<";
    if (midi_in_count != 0) {
      std::snprintf(t, sizeof t, "     #01#%d MIDI DEVICE%s FOUND     ", midi_in_count, midi_in_count == 1 ? "" : "S");
      return t;
    }
    return "#04# !! NO MIDI DEVICE FOUND !!  ";
  }
  // A question left unanswered for more than ten seconds is withdrawn.
  if (gui_setup_prompt != 0 && eng_time_ms - gui_setup_prompt_time > 10000) gui_setup_prompt = 0;
  if (gui_setup_save_error[0] && eng_time_ms - gui_setup_prompt_time > 10000) gui_setup_save_error[0] = 0;
  // State 1 raises the question about forgetting changes. Renewing the time keeps it from expiring
  // while the state lasts.
  if (eng_state.load() == 1) {
    gui_setup_prompt = 3;
    gui_setup_answer = 0;
    gui_setup_prompt_time = eng_time_ms;
  } else if (gui_setup_answer != 0) {
    // Copied before both are cleared, so one answer is acted on once. An answer other than 0 and 1
    // counts as no.
    const uint8_t q = gui_setup_prompt, yes = gui_setup_answer == 1;
    gui_setup_prompt = 0;
    gui_setup_answer = 0;
    if (yes && (q == 1 || q == 2)) {
      // On failure the engine state is left alone, so the screen stays open and shows the error.
      if (!gui_config_save()) {
        std::snprintf(t, sizeof t, "#04#%s", gui_setup_save_error);
        return t;
      }
      if (q == 2) gui_setup_relaunch();
      // gui_setup_relaunch leaves the prompt at 3; without this the question about forgetting
      // changes would appear.
      gui_setup_prompt = 0;
      eng_state.store(2);
    } else if (yes && q == 3) {
      eng_state.store(2);
    }
    return blanks;
  }
  // Keeps the index into questions between 1 and 3.
  if (gui_setup_prompt == 0 || gui_setup_prompt > 3) {
    if (gui_setup_save_error[0]) {
      std::snprintf(t, sizeof t, "#04#%s", gui_setup_save_error);
      return t;
    }
    return blanks;
  }
  const char* q = questions[gui_setup_prompt];
  // The second modulo keeps the index from going negative: a time of -3 gives 5.
  const int32_t s = ((eng_time_ms % 8) + 8) % 8;
  int at = 0, i = 0;
  for (; q[i]; ++i)
    at += std::snprintf(t + at, sizeof t - size_t(at), "#%02x#%c", colour_cycle[(s + i) % 8], q[i]);
  // One frame per 200 ms, so the 14 frames take 2.8 seconds; at 650 ms frame 3, "(/N )", is shown.
  const char* hint = hints[((eng_time_ms / 200) % 14 + 14) % 14];
  // i runs on from the question, so the colours continue without a break. The hint's characters
  // are written as codes: 'Y' becomes "~89~".
  for (int k = 0; k < 5; ++k, ++i)
    at += std::snprintf(t + at, sizeof t - size_t(at), "#%02x#~%d~", colour_cycle[(s + i) % 8],
                        static_cast<unsigned char>(hint[k]));
  return t;
}
