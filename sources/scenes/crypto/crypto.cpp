// The crypto source's entry: init (polar tables, five pictures), reset (puzzle and walk
// document), the three colour-level lines, keys and knobs, the render and its two panels.
#include "sources/scenes/crypto/crypto.h"

#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "gui/gui_widgets.h"
#include "gui/gui_pickers.h"
#include "gui/gui_window.h"
#include "sources/pictures/pic_panel.h"

// The block that reset refills and that the sliders, the snap button and the knobs write to. It
// also serves as the working state when the context brings no params.
crypto_state crypto_live;

namespace {
// The order is fixed by the users of the index: 0 and 1 are the Morse dot and dash, 2 is the sheet
// of signs, and 4 is the key picture the board is built from.
constexpr const char* kPictureNames[5] = {"crypto/dot.png", "crypto/minus.png", "crypto/signs.png",
                                          "crypto/ltcc.png", "crypto/ltcpriv.tga"};
image crypto_pictures[5];
int32_t* polar[2] = {nullptr, nullptr};
int64_t polar_bytes = 0;

void release_tables() {
  for (int32_t*& t : polar)
    if (t) {
      mem_free(t, polar_bytes);
      t = nullptr;
    }
  polar_bytes = 0;
}

void init() {
  release_tables();
  const int64_t bytes = int64_t{screen_width} * screen_height * 4;
  // The second table is tried only after the first succeeded, so a failure can leave just the
  // first one behind. It is freed with the local size because polar_bytes is still 0 at that
  // point.
  if (bytes > 0 && mem_alloc(&polar[0], bytes, 1) && mem_alloc(&polar[1], bytes, 1)) {
    polar_bytes = bytes;
    crypto_polar_build(polar[0], polar[1], screen_width, screen_height);
  } else if (polar[0]) {
    mem_free(polar[0], bytes);
    polar[0] = nullptr;
  }
  // The dot, dash and sign pictures are drawn as 32-bit pixels; the key pictures are read as
  // bytes, as they are stored.
  for (int i = 0; i < 5; ++i) {
    img_free(&crypto_pictures[i]);
    if (i < 3)
      img_load32(kPictureNames[i], &crypto_pictures[i]);
    else
      img_load(kPictureNames[i], &crypto_pictures[i], -1, -1);
  }
}

void reset() {
  // Has to come first, as it wipes everything the later calls fill in. It also sets the node count
  // to 0, and the walk keys do nothing while there are no nodes.
  std::memset(&crypto_live, 0, sizeof crypto_live);
  crypto_live.red_level = crypto_live.green_level = crypto_live.blue_level = 0;
  crypto_live.ang = 107;
  crypto_live.pos = 23;
  crypto_live.ring_index = 0;
  crypto_build_puzzle(&crypto_live);
  crypto_svg_begin(&crypto_live, crypto_doc_walk);
}

void render(crypto_state* s, uint32_t* frame) {
  // An empty string and a cleared full flag drop the last frame's document; it is begun again only
  // while snap is set. The walk document is left alone, since it grows across frames.
  s->svg_frame[0] = 0;
  s->svg_frame_full = 0;
  if (s->snap) crypto_svg_begin(s, crypto_doc_frame);
  gfx_clear(frame);
  crypto_draw_puzzle(frame, s);
}

void save(const crypto_state* s, src_line_writer write) {
  if (!write) return;
  char line[40];
  std::snprintf(line, sizeof line, "red_level,%d", s->red_level);
  write(line);
  std::snprintf(line, sizeof line, "green_level,%d", s->green_level);
  write(line);
  std::snprintf(line, sizeof line, "blue_level,%d", s->blue_level);
  write(line);
}

void load(crypto_state* s, const char* text) {
  // Keys longer than the field are no keys (the field is read wider and compared whole).
  char key[64], value[64];
  str_field0(text, key);
  str_field1(text, value);
  if (std::strlen(key) > 31) return;
  int32_t* field = nullptr;
  // Saving writes only the long names, but the short ones are read too. An unknown key leaves the
  // field null and the line is ignored.
  if (!std::strcmp(key, "red_level")) field = &s->red_level;
  else if (!std::strcmp(key, "green_level")) field = &s->green_level;
  else if (!std::strcmp(key, "blue_level")) field = &s->blue_level;
  else if (!std::strcmp(key, "red")) field = &s->red_level;
  else if (!std::strcmp(key, "green")) field = &s->green_level;
  else if (!std::strcmp(key, "blue")) field = &s->blue_level;
  if (field) *field = str_atoi_clamped(value, 0, 255);
}

gui_window panel1{}, panel2{};
// The sliders hold the addresses of fields in the live block, so they never change a row's own
// copy.
gui_w_slider ang_w = pic_bar("ang", 0, 320, &crypto_live.ang, 5, 8);
gui_w_slider pos_w = pic_bar("pos", 0, 27, &crypto_live.pos, 5, 8);
const gui_button_item snap_items[1] = {{0, 0, "~175~snap~134~", nullptr}};
gui_w_buttons snap_w{1, crypto_snap_click, snap_items};
const gui_layout_row layout[] = {{GUI_W_SLIDER, 1, 0, &ang_w},
                                 {GUI_W_SLIDER, 7, 0, &pos_w},
                                 {GUI_W_BUTTONS, 1, 10, &snap_w},
                                 {-1, 0, 0, nullptr}};
}  // namespace

void crypto_snap_click(int32_t index) {
  if (index == 0) crypto_live.snap = 1;
}

// Knob turns go to the live block whichever state is passed, while the keys act on the passed
// state. With left ctrl held a knob moves twice as fast: a delta of 2 adds 32 instead of 16.
void crypto_input(crypto_state* s, const input_record* in, int32_t row) {
  if (in->kind == 4) {
    if (row < 0 || row > 3) return;
    int32_t* levels[3] = {&crypto_live.red_level, &crypto_live.green_level, &crypto_live.blue_level};
    const int32_t scale = in->left_ctrl ? 16 : 8;
    for (int k = 0; k < 3; ++k)
      if (in->knob_changed[row][k]) *levels[k] += in->knob_delta[row][k] * scale;
    return;
  }
  if (in->kind != 2 || in->ctrl || in->left_ctrl || in->right_ctrl) return;
  if (in->key == ' ') crypto_walk_step(s);
  else if (in->key == 'D') crypto_dump_and_solve(s);
  else if (in->key == 'S') crypto_turn_all(s);
}

// A valid index gives a non-null image even when its file did not load, so callers have to check
// the pixels as well.
const image* crypto_picture(int32_t i) { return i >= 0 && i < 5 ? &crypto_pictures[i] : nullptr; }
const int32_t* crypto_polar_table(int32_t which) { return which == 0 || which == 1 ? polar[which] : nullptr; }

// Only the low byte of the message picks the case. Init, reset and shutdown work on the shared
// data and ignore the row's state. Whatever the message, the live block's address and size are
// handed back at the end.
int crypto_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* s = ctx->params ? static_cast<crypto_state*>(ctx->params) : &crypto_live;
  switch (msg & 0xff) {
    case SRC_MSG_INIT: init(); break;
    case SRC_MSG_RESET: reset(); break;
    case SRC_MSG_INPUT:
      if (ctx->input) crypto_input(s, ctx->input, ctx->row);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(s, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(s, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(s, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL: src_panel_answer(ctx, &panel1, &panel2, "BLACK", layout); break;
    // A later run starts afresh (its frame size may differ).
    case SRC_MSG_SHUTDOWN:
      release_tables();
      for (image& p : crypto_pictures) img_free(&p);
      crypto_game_release();
      crypto_release_captions();
      break;
    default: break;
  }
  ctx->live_block = &crypto_live;
  ctx->block_size = static_cast<int32_t>(sizeof crypto_live);
  return 0;
}
