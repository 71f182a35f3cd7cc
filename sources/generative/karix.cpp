/*
 * Owns the cell world and the live block, and answers the host's messages for them. Init reserves
 * and seeds the world; reset then rebuilds the live block and writes the pen into the cursor cell,
 * a step it skips while there is no world. Input, save and load handle the three levels, input
 * also the pan, mostly on the host's row. World writes go through karix_cell_w, whose row marks
 * tell the clear and the indexed drawing where to look.
 */
#include "sources/generative/karix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/rng.h"
#include "core/str.h"

karix_cell* karix_world = nullptr;
karix_params karix_live{};

namespace karix_in {
// Rows (y, z) written since the last clear; an unmarked row holds only empty cells.
uint8_t row_used[karix_rows];

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Keys and knobs set the levels of the row they reach (the live block when there is none), so
// the row keeps and saves what was set.
void input(karix_params* row, const input_record* in, int32_t r) {
  karix_params* lv = row ? row : &karix_live;
  if (in->kind == 2 && !in->ctrl) {
    static const char rows[3][6] = {"QWERT", "ASDFG", "ZXCVB"};
    static const int32_t values[5] = {0, 64, 128, 192, 255};
    int32_t* level[3] = {&lv->red_level, &lv->green_level, &lv->blue_level};
    // The key's place in its string picks the value: D is third in the second string, so
    // green_level becomes 128.
    for (int l = 0; l < 3; ++l)
      for (int k = 0; k < 5; ++k)
        if (in->key == static_cast<uint8_t>(rows[l][k])) *level[l] = values[k];
  } else if (in->kind == 4 && r >= 0 && r < 4) {
    int32_t* level[3] = {&lv->red_level, &lv->green_level, &lv->blue_level};
    // Knobs add to the current level: a delta of 3 with left ctrl adds 48, so 240 stops at 255.
    for (int l = 0; l < 3; ++l)
      if (in->knob_changed[r][l])
        *level[l] = clamp(*level[l] + in->knob_delta[r][l] * (in->left_ctrl ? 16 : 8), 0, 255);
  } else if (in->kind == 3 && in->left && row) {
    // Four pixels of pan per mouse pixel from the screen's centre, so a drag sets an absolute
    // place.
    row->pan_x = (in->mouse_x - screen_width / 2) * 4;
    row->pan_y = (in->mouse_y - screen_height / 2) * 4;
  }
}

void save(const karix_params* p, src_line_writer write) {
  char line[64];
  std::snprintf(line, sizeof line, "red_level,%d", p->red_level);
  write(line);
  std::snprintf(line, sizeof line, "green_level,%d", p->green_level);
  write(line);
  std::snprintf(line, sizeof line, "blue_level,%d", p->blue_level);
  write(line);
}

// Lines with an unknown or overlong key change nothing; the short names set the same levels as the
// names save writes.
void load(karix_params* p, const char* text) {
  char key[64], value[64];
  str_field0(text, key);
  if (std::strlen(key) > 31) return;
  str_field1(text, value);
  int32_t* field = nullptr;
  if (!std::strcmp(key, "red_level") || !std::strcmp(key, "red")) field = &p->red_level;
  else if (!std::strcmp(key, "green_level") || !std::strcmp(key, "green")) field = &p->green_level;
  else if (!std::strcmp(key, "blue_level") || !std::strcmp(key, "blue")) field = &p->blue_level;
  if (field) *field = str_atoi_clamped(value, 0, 255);
}
}  // namespace karix_in
using namespace karix_in;

// Needs a reserved world and an index inside it. The index without its low 8 bits is the row, y +
// 256 * z.
karix_cell& karix_cell_w(int64_t index) {
  row_used[(index >> 8) & (karix_rows - 1)] = 1;
  return karix_world[index];
}

bool karix_row_used(int32_t row) { return row_used[row] != 0; }

// Costs one 8 KB wipe per marked row; a cell written without its mark would survive this.
void karix_world_clear() {
  if (!karix_world) return;
  for (int32_t r = 0; r < karix_rows; ++r)
    if (row_used[r]) {
      std::memset(&karix_world[int64_t{r} * 256], 0, 256 * sizeof(karix_cell));
      row_used[r] = 0;
    }
}

bool karix_world_init() {
  if (!karix_world) {
    // calloc hands a block this size out of fresh zero pages: the untouched world costs nothing.
    karix_world = static_cast<karix_cell*>(std::calloc(karix_cells, sizeof(karix_cell)));
    if (!karix_world) return false;
    mem_total += karix_world_bytes;
  } else {
    karix_world_clear();  // a later run in the same process starts from the same world
  }
  // The fixed seed, and the two draws dropped per box below, decide the places; changing either
  // moves the boxes.
  eng_srand(4919);
  for (int k = 0; k < 200; ++k) {
    eng_rand();
    eng_rand();
    const int32_t x = eng_rand() % 256;
    const int32_t y = eng_rand() % 256;
    // No z term: the boxes all lie in layer 0. A place drawn twice keeps its first box.
    const int64_t i = x + 256 * y;
    if (karix_world[i].obj != 1) {
      karix_cell& c = karix_cell_w(i);
      c.obj = 1;
      c.size_x = 27;
      c.size_y = 20;
      c.size_z = 1;
    }
  }
  return true;
}

void karix_reset(karix_params* p) {
  std::memset(p, 0, sizeof *p);
  p->scale = 8.0f;
  // Edge 100 matches the division by 100 in karix_paint_face_outline.
  karix_build_face_outline(p, 100);
  p->spare_f[0] = p->spare_f[1] = p->spare_f[2] = 96.0f;
  p->reset_ms = eng_time_ms;
  p->cur_x = p->cur_y = p->cur_z = 128;
  // 128 + 256 * 128 + 65536 * 128, the cell of the three coordinates above.
  p->cur_index = 8421504;
  // Taken before the pen overwrites the cell below.
  if (karix_world) p->held = karix_world[p->cur_index];
  p->pen_size_x = p->pen_size_y = p->pen_size_z = 1;
  if (karix_world) {  // the pen, with pen_obj still 0: the cursor cell becomes empty
    karix_cell& c = karix_cell_w(p->cur_index);
    c.size_x = c.size_y = c.size_z = 1.0f;
    c.col = p->pen_col;
    c.obj = p->pen_obj;
    c.shade = p->pen_shade;
    c.id = p->pen_id;
  }
  for (int e = 0; e < 32; ++e) {
    const uint8_t c[3][3] = {{255, 255, 255}, {128, 128, 0}, {255, 0, 0}};
    for (int t = 0; t < 3; ++t) std::memcpy(p->palette[t][e], c[t], 3);
  }
  // The palette holds r, g, b and the edit colours b, g, r, hence 2 - k.
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 3; ++k) p->edit_colour[t][2 - k] = p->palette[t][0][k];
  p->src_obj = p->dst_obj = p->pen_obj = 1;
}

int karix_proc(int32_t msg, source_ctx* ctx) {
  auto* row = static_cast<karix_params*>(ctx->params);
  switch (msg & 255) {
    case SRC_MSG_INIT:
      if (!karix_world_init()) ctx->init_error = 1;
      break;
    case SRC_MSG_RESET: karix_reset(&karix_live); break;
    case SRC_MSG_INPUT:
      if (ctx->input) input(row, ctx->input, ctx->row);
      break;
    case SRC_MSG_RENDER: karix_render(ctx); break;
    case SRC_MSG_SAVE:
      if (row && ctx->write_line) save(row, ctx->write_line);
      break;
    case SRC_MSG_LOAD_LINE:
      if (row && ctx->line) load(row, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL: karix_build_panel(ctx); break;
    default: break;
  }
  ctx->live_block = &karix_live;
  ctx->block_size = static_cast<int32_t>(sizeof karix_live);
  return 0;
}
