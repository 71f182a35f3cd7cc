// Process entry. For now: open the data pack, fill the configuration, start the graphics
// library and report; the engine's threads and frame loop join here as they are built.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cfg.h"
#include "app/globals.h"
#include "app/log.h"
#include "app/mem.h"
#include "app/pack.h"
#include "app/str.h"
#include "gfx/coltab.h"

namespace {
// Display tokens, compared in lower case.
void read_tokens(int argc, char** argv) {
  app_output_secondary = 1;
  for (int i = 1; i < argc; ++i) {
    char tok[64];
    str_copy(tok, argv[i]);
    str_trim(tok);
    if (!std::strcmp(tok, "0") || !std::strcmp(tok, "win")) {
      app_windowed = 1;
      app_output_secondary = 0;
    } else if (!std::strcmp(tok, "1") || !std::strcmp(tok, "fs")) {
      app_output_secondary = 0;
    } else if (!std::strcmp(tok, "2")) {
      app_output_secondary = 1;
    }
  }
}

void print_line(const char* line, void*) { std::printf("%s\n", line ? line : ""); }
}  // namespace

int main(int argc, char** argv) {
  read_tokens(argc, argv);
  if (pack_open(argv[0]) != 0) {
    std::fprintf(stderr, "sormandelix: the data pack is damaged\n");
    log_for_each(print_line, nullptr);
    return 1;
  }
  cfg_fill("sormandelix.ini");
  log_banner();
  int rx = cfg_get_int_clamped("res_x", 320, 4096);
  int ry = cfg_get_int_clamped("res_y", 240, 2160);
  if (rx > 0 && ry > 0) {
    screen_width = rx;
    screen_height = ry;
  }
  log_msg("> engine < init %dx%d", screen_width, screen_height);
  row_offsets_build();
  gfx_init();
  log_msg(". memory usage: %d MB", static_cast<int>(mem_total.load() >> 20));
  log_for_each(print_line, nullptr);
  return 0;
}
