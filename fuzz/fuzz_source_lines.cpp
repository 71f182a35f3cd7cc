// Source parameter lines, keys and the typer's fields (states, presets and event lines arrive
// by OSC and MIDI too): each input line goes to one source's row block, then every source
// ticks and renders a small frame. Lines: "b..." banner, "p..." poemviz, "t..." the typer's
// text, "c..." crypto, "B" builds crypto's board, "r..." the transaction river, "x..." extra3d,
// "v..." karix, "g..." gridconnect, "d..." drovnik; "k" and a byte is a key press to all, "K"
// and a byte with Ctrl held; "n", a knob byte and a delta byte turn that knob of the row for all
// ("N" with left Ctrl, "R" with right Ctrl).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "fuzz/fuzz_tempdir.h"
#include "gfx/coltab.h"
#include "gfx/ttf.h"
#include "sources/scenes/crypto/crypto.h"
#include "sources/scenes/btcriver/btcriver.h"
#include "sources/scenes/spectrum/spectrum.h"
#include "sources/scenes/text/banner.h"
#include "sources/scenes/text/poemviz.h"
#include "sources/scenes/typer/typer.h"
#include "sources/productions/extra3d.h"
#include "sources/generative/gridconnect.h"
#include "sources/generative/karix.h"
#include "sources/productions/drovnik/drovnik.h"

namespace {
struct source_block {
  source_proc proc;
  void* block;
};
banner_params banner_row;
poemviz_params poemviz_row;
typer_params typer_row;
crypto_state crypto_row;
btcriver_params btcriver_row;
spectrum_params spectrum_row;
extra3d_params extra3d_row;
karix_params karix_row;
gridconnect_params gridconnect_row;
drovnik_block drovnik_row;
const source_block sources[] = {{banner_proc, &banner_row},     {poemviz_proc, &poemviz_row},
                                {typer_proc, &typer_row},       {btcriver_proc, &btcriver_row},
                                {spectrum_proc, &spectrum_row}, {crypto_proc, &crypto_row},
                                {extra3d_proc, &extra3d_row},   {karix_proc, &karix_row},
                                {gridconnect_proc, &gridconnect_row}, {drovnik_proc, &drovnik_row}};
std::vector<uint32_t> frame;

void drop_line(const char*) {}

void send(const source_block& s, int32_t msg, const char* line, input_record* in, int32_t step) {
  source_ctx ctx{};
  ctx.params = s.block;
  ctx.line = line;
  ctx.input = in;
  ctx.time_step = step;
  ctx.write_line = drop_line;
  uint32_t* f = frame.data();
  ctx.frame = &f;
  ctx.row = 1;
  s.proc(msg, &ctx);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_source_lines-");
  log_failed.store(1);
  pack_open("\"" SORM_BUILD_DIR "/sormandelix.dat\"");
  screen_width = 32;
  screen_height = 24;
  frame.assign(32 * 24, 0);
  if (!coltab) gfx_init();
  gfx_ttf_init();
  for (const source_block& s : sources) send(s, SRC_MSG_INIT, nullptr, nullptr, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (frame.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  for (const source_block& s : sources) send(s, SRC_MSG_RESET, nullptr, nullptr, 0);
  banner_row = banner_live;
  poemviz_row = poemviz_live;
  typer_row = typer_live;
  crypto_row = crypto_live;
  btcriver_row = btcriver_live;
  spectrum_row = spectrum_live;
  extra3d_row = extra3d_live;
  karix_row = karix_live;
  gridconnect_row = gridconnect_live;
  drovnik_row = drovnik_live;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  int32_t lines = 0;
  while (start < text.size() && lines++ < 64) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const char* rest = line.c_str() + 1;
    switch (line[0]) {
      case 'b':
        send(sources[0], SRC_MSG_LOAD_LINE, rest, nullptr, 0);
        break;
      case 'p':
        send(sources[1], SRC_MSG_LOAD_LINE, rest, nullptr, 0);
        break;
      case 'c':
        send(sources[5], SRC_MSG_LOAD_LINE, rest, nullptr, 0);
        break;
      case 'B':
        crypto_build_board(&crypto_row, crypto_picture(4));
        break;
      case 'x':
        send(sources[6], SRC_MSG_LOAD_LINE, rest, nullptr, 0);
        break;
      case 'd':
        send(sources[9], SRC_MSG_LOAD_LINE, rest, nullptr, 0);
        break;
      case 't':
        std::snprintf(typer_text1, sizeof typer_text1, "%.43s", rest);
        typer_render_text();
        break;
      case 'r':
        send(sources[3], SRC_MSG_LOAD_LINE, rest, nullptr, 0);
        break;
      case 'v':
        send(sources[7], SRC_MSG_LOAD_LINE, rest, nullptr, 0);
        break;
      case 'g':
        send(sources[8], SRC_MSG_LOAD_LINE, rest, nullptr, 0);
        break;
      case 'n':
      case 'N':
      case 'R': {
        input_record in{};
        in.kind = 4;
        const int k = line.size() > 1 ? static_cast<uint8_t>(line[1]) % 8 : 0;
        in.knob_delta[1][k] = line.size() > 2 ? static_cast<int8_t>(line[2]) : 1;
        in.knob_changed[1][k] = 1;
        in.ctrl = in.left_ctrl = line[0] == 'N';
        in.right_ctrl = line[0] == 'R';
        for (const source_block& s : sources) send(s, SRC_MSG_INPUT, nullptr, &in, 0);
        break;
      }
      case 'k':
      case 'K': {
        input_record in{};
        in.kind = line.size() > 2 ? 3 : 2;
        in.key = line.size() > 1 ? static_cast<uint8_t>(line[1]) : 0;
        in.ctrl = in.left_ctrl = line[0] == 'K';
        in.left = 1;
        in.mouse_x = line.size() > 2 ? static_cast<int8_t>(line[2]) * 1000 : 0;
        for (const source_block& s : sources) send(s, SRC_MSG_INPUT, nullptr, &in, 0);
        break;
      }
      default:
        eng_time_ms += static_cast<uint8_t>(line[0]) * 997;
        break;
    }
  }
  for (const source_block& s : sources) {
    send(s, SRC_MSG_TICK, nullptr, nullptr, 20);
    send(s, SRC_MSG_RENDER, nullptr, nullptr, 0);
    send(s, SRC_MSG_SAVE, nullptr, nullptr, 0);
  }
  // Every field stays in its range, whatever the lines, keys and knobs did.
  for (int32_t v : {karix_row.red_level, karix_row.green_level, karix_row.blue_level})
    if (v < 0 || v > 255) std::abort();
  const gridconnect_params& g = gridconnect_row;
  for (int32_t v : {g.col_bg_r, g.col_bg_g, g.col_bg_b, g.col_pen_r, g.col_pen_g, g.col_pen_b})
    if (v < 0 || v > 255) std::abort();
  if (g.type < 0 || g.type > 1 || g.distance < -1000 || g.distance > 1000) std::abort();
  return 0;
}
