// The configuration report of the last setup page: the output folders and the files the
// configuration names are checked, and the failures unroll in a box.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cfg.h"
#include "core/clock.h"
#include "core/file.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "console/setup/setup.h"

// Checks configured paths, collects the failures as text and draws them in a box that opens
// upwards. gui_config_report_build empties the shared buffer, runs the checks and adds a verdict,
// while check appends and counts each failure. On page 4, gui_setup_report_box reads that text,
// the count and the start time, so a new build also restarts the opening.
char gui_setup_report[4096] = "";
uint8_t gui_setup_error_count = 0;
uint8_t gui_setup_box_height = 1;
int32_t gui_setup_report_time = 0;

namespace {
uint8_t box_shown = 0;

// Writes at the current terminator, so the buffer must already hold a valid string; text beyond
// 4095 characters is cut.
void append(const std::string& s) {
  const size_t n = std::strlen(gui_setup_report);
  std::snprintf(gui_setup_report + n, sizeof gui_setup_report - n, "%s", s.c_str());
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A key without an active row is skipped and counts as no error. The format must hold exactly one
// %s, which takes the configured value.
void check(const char* key, const char* format, bool folder) {
  const config_key* r = gui_config_key_find_active(key);
  if (!r) return;
  const char* value = gui_config_row_text(r);
  const bool ok = folder ? file_exists_disk(value, 0) != 0 : file_exists(value) != 0;
  if (ok) return;
  char line[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(line, sizeof line, format, value);
#pragma GCC diagnostic pop
  // Cuts the message to 109 characters; a shorter one keeps its own earlier terminator.
  line[109] = 0;
  append(std::string("* ") + line + "\n");
  ++gui_setup_error_count;
}
}  // namespace

void gui_config_check_dir(const char* key, const char* format) { check(key, format, true); }
void gui_config_check_file(const char* key, const char* format) { check(key, format, false); }

void gui_config_report_build() {
  gui_setup_error_count = 0;
  gui_setup_report[0] = 0;
  gui_setup_box_height = 1;
  gui_setup_report_time = eng_time_ms;
  append(upper(std::string("*** config #F1#") + (cfg_file_name[0] ? cfg_file_name : "sormandelix.ini") +
               "#F7# error report ***\n \n"));
  gui_config_check_dir("avi_dir", "INVALID OUTPUT DIRECTORY for saving AVI video files: %s");
  gui_config_check_dir("snap_dir", "INVALID OUTPUT DIRECTORY for saving TGA image snapshots: %s");
  gui_config_check_dir("state_dir", "INVALID OUTPUT DIRECTORY for saving CRS files (sormandelix's presents): %s");
  gui_config_check_file("replay", "MISSING REPLAY FILE for CTL timeline script recordings: dat/%s");
  gui_config_check_file("output_shader", "MISSING IMAGE FILE for output shader: dat/%s");
  gui_config_check_file("gui_wallpaper", "MISSING IMAGE FILE for gui wallpaper (higher than 1024x768 mode): dat/%s");
  append("\n");
  if (!gui_setup_error_count) {
    append(upper("#F3#NO ERRORS FOUND"));
  } else {
    char s[96];
    std::snprintf(s, sizeof s, "#fd#[! ^O%d^o error%s found !]\n", gui_setup_error_count,
                  gui_setup_error_count > 1 ? "s" : "");
    append(upper(s));
  }
}

void gui_setup_report_box(int32_t col, int32_t row, gui_w_custom* d) {
  if (gui_setup_page != 4) {
    gui_cells_fill(col, row, 120, 79, ' ', 0);
    box_shown = 0;
    return;
  }
  if (!box_shown) {
    gui_cells_fill(col, row, 120, 79, ' ', 0);
    box_shown = 1;
  }
  // The box grows by a row every 40 ms up to 70 rows; it is drawn again while it grows.
  const int32_t e = eng_time_ms - gui_setup_report_time;
  // At e = 100 the height is 100 / 40 + 1 = 3, and at 2799 it is 70. A negative e also gives the
  // full box.
  const uint8_t height = e >= 0 && e < 2800 ? uint8_t(e / 40 + 1) : 70;
  if (e >= 0 && e < 2800) d->cell_countdown = redraw_count;
  else if (height != gui_setup_box_height) d->cell_countdown = redraw_count;
  // Draws the height stored by the previous call; the new one is saved at the end, so a differing
  // height above asks for one more draw after the growth.
  const int32_t n = gui_setup_box_height;
  for (int32_t r = 71 - n; r <= 70; ++r) {
    gui_text_write(col + 1, row + r, "#F7# ~147~| ");
    gui_text_write(col + 115, row + r, "#F7# |~147~ ");
  }
  gui_set_fg_colour(13, 0xB02010);
  gui_cells_fill(col + 5, row + 71 - n, 110, n, ' ', 0xF7);
  const char* p = gui_setup_report;
  for (int32_t k = 0; k < n - 3 && k < 70 && *p; ++k) {
    const char* end = std::strchr(p, '\n');
    const std::string line(p, end ? size_t(end - p) : std::strlen(p));
    const int32_t at = 71 - n + 2 + k + (gui_setup_error_count < 25 ? k : 0);
    if (at < 71) gui_text_write(col + 4, row + at, ("#F7# " + line).c_str());
    if (!end) break;
    p = end + 1;
  }
  gui_setup_box_height = height;
}
