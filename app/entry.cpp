#include "app/entry.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/engine.h"
#include "app/launcher_run.h"
#include "app/ui.h"
#include "core/cfg.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/str.h"
#include "platform/plat_process.h"
#include "platform/plat_streams.h"
#include "platform/plat_video.h"

const char* const app_title = "( [ Marvolen ] by < Tolvek > ) // Orbex 2017 //";
char app_exe_path[2048] = "";
uint8_t app_setup_mode = 0;
uint8_t app_new_config = 0;
int32_t app_desktop_width = 0;
int32_t app_desktop_height = 0;
uint8_t gui_windowed_on = 0;

namespace {
const char pack_damaged_text[] = "FATAL: DONT MESS WITH TOLVEK DATAPACK - LEET THE RITES";

int32_t class_of(int32_t w, int32_t h) {
  if (w == 640 && h == 480) return 0;
  if (w == 800 && h == 600) return 1;
  if (w == 1280 && h == 720) return 2;
  if (w == 1024 && h == 768) return 3;
  if (w == 1920 && h == 1080) return 4;
  if (w == 4096 && h == 2160) return 5;
  return 6;
}

// argv back into one line, quoting tokens with blanks, so the token rules apply as written.
std::string join_args(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    if (std::strchr(argv[i], ' ') || !argv[i][0]) {
      line.push_back('"');
      line.append(argv[i]);
      line.push_back('"');
    } else {
      line.append(argv[i]);
    }
  }
  return line;
}
}  // namespace

void app_parse_tokens(const char* args) {
  app_setup_mode = 1;
  if (!args) return;
  for (int n = 0;; ++n) {
    char tok[256];
    str_field_quoted(args, tok, n, ' ', '"');
    if (!tok[0]) break;
    for (char* p = tok; *p; ++p) *p = str_lower_char(*p);
    if (!std::strcmp(tok, "0") || !std::strcmp(tok, "win")) {
      app_windowed = 1;
      app_setup_mode = 0;
    } else if (!std::strcmp(tok, "1") || !std::strcmp(tok, "fs")) {
      app_output_secondary = 0;
      app_setup_mode = 0;
    } else if (!std::strcmp(tok, "2")) {
      app_output_secondary = 1;
      app_setup_mode = 0;
    } else if (!std::strcmp(tok, "fgpu")) {
      app_fast_gpu = 1;
    } else if (!std::strcmp(tok, "sgpu")) {
      app_fast_gpu = 0;
    }
  }
}

void app_set_output_size() {
  int32_t w = 640, h = 480;
  if (cfg_has("resolution")) {
    app_resolution_index = 0;
    if (cfg_value_equals("resolution", "800x600")) w = 800, h = 600;
    else if (cfg_value_equals("resolution", "1024x768")) w = 1024, h = 768;
    else if (cfg_value_equals("resolution", "1280x720")) w = 1280, h = 720;
    else if (cfg_value_equals("resolution", "1920x1080")) w = 1920, h = 1080;
    app_resolution_index = class_of(w, h);
  } else {
    if (cfg_has("resolution_x")) w = cfg_get_int("resolution_x");
    else if (cfg_has("res_x")) w = cfg_get_int("res_x");
    if (cfg_has("resolution_y")) h = cfg_get_int("resolution_y");
    else if (cfg_has("res_y")) h = cfg_get_int("res_y");
    // Frames from 16 x 16 up to 4096 x 2160 work; anything else keeps 640 x 480.
    if (w < 16 || w > 4096 || h < 16 || h > 2160) {
      log_msg("!! resolution %dx%d not supported - using 640x480 !!", w, h);
      w = 640;
      h = 480;
    }
    app_resolution_index = class_of(w, h);
  }
  screen_width = w;
  screen_height = h;
}

int app_entry(int argc, char** argv) {
  // Before anything is printed: no write to standard output or error may hold or end the run.
  plat_streams_take();
  eng_fp_setup();
  std::string args = join_args(argc, argv);
  str_copy(app_exe_path, plat_exe_path().c_str());
  app_parse_tokens(args.c_str());
  str_copy(cfg_file_name, "sormandelix.ini");

  // A second start ends here with one line: no window.
  if (plat_instance_lock("sormandelix") == 0) {
    std::fprintf(stderr, "sormandelix: already running\n");
    return 0;
  }

  if (pack_open(app_exe_path) != 0) {
    log_msg("%s", pack_damaged_text);
    std::fprintf(stderr, "%s\n", pack_damaged_text);
    std::string title = std::string("Tolvek Sormandelix ") + app_version;
    plat_message_box(title.c_str(), pack_damaged_text);
    plat_instance_unlock();
    return 1;
  }
  cfg_fill(cfg_file_name);
  app_set_output_size();
  if (cfg_has("gui_windowed")) gui_windowed_on = 1;

  // The setup screen waits for keys and clicks: with no display nobody could give them. A
  // display named that no server answers is none either (video would fall back offscreen).
  if (app_setup_mode && !(plat_has_display() && plat_video_init() && !plat_video_headless())) {
    plat_video_quit();
    log_always("sormandelix: the setup screen needs a display; to run headless, start with a "
               "display token: sormandelix fs");
    plat_instance_unlock();
    return 1;
  }
  // SIGINT and SIGTERM quit like the close box: the engine runs its ordered shutdown.
  plat_quit_signals(&eng_state, 2);
  if (app_setup_mode) {
    const int rc = app_setup_run(app_new_config);
    plat_quit_signals(nullptr, 0);
    plat_instance_unlock();
    return rc;
  }

  app_ui_thread_main();
  // Whatever ended the UI thread, the engine's shutdown (records, export file) completes first.
  eng_thread_join();
  plat_quit_signals(nullptr, 0);
  plat_instance_unlock();
  return 0;
}
