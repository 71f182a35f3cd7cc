// Start-up loading of the combo files into the table.
#include <cstdio>
#include <cstring>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/picture.h"
#include "gui/gui_labels.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/combo/combo.h"
#include "posteffects/combo/combo_file.h"
#include "sources/host/source_host.h"

namespace {
constexpr char combo_pattern[] = "sormandelix/combos/*.cmb";
constexpr char combo_folder[] = "sormandelix/combos/";
constexpr char noicon_name[] = "sormandelix/gui/wpe_combo_noicon.tga";

// Where the loader builds each combo: stage 0's block through the chain's line message, or a
// block of its own when no stage exists (tests, a chain that failed to start).
pe_settings fallback_block;

pe_settings* scratch_block() {
  return stage_blocks[0] && src_pfx_proc ? reinterpret_cast<pe_settings*>(stage_blocks[0]) : &fallback_block;
}

void settings_line(void*, const char* line) {
  pe_settings* b = scratch_block();
  if (b == &fallback_block) {
    pe_parse_line(line, b, 0);
    return;
  }
  source_ctx ctx{};
  ctx.line = line;
  src_row_pfx_send(0, SRC_MSG_LOAD_LINE, &ctx);
}

pe_settings* copy_block(const pe_settings* from) {
  pe_settings* p = nullptr;
  if (!mem_alloc(&p, sizeof(pe_settings), 1) || !p) return nullptr;
  std::memcpy(p, from, sizeof *p);
  return p;
}

int32_t first_free() {
  for (int32_t r = 0; r < combo_rows; ++r)
    if (!combo_table[r].used) return r;
  return -1;
}

// The icon the file names (inside the combos folder only), else the no-icon picture, else a
// black one, so a used row always has an icon.
void load_icon(image* icon, const char* icon_name) {
  if (icon_name[0] && file_name_is_confined(icon_name)) {
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", combo_folder, icon_name);
    if (img_load32(path, icon) == 0) return;
  }
  if (img_load32(noicon_name, icon) == 0) return;
  img_alloc32(icon, 64, 24);
}
}  // namespace

void combo_free_row(int32_t row) {
  if (row < 0 || row > combo_def_row) return;
  combo_slot& s = combo_table[row];
  if (s.used && row < combo_rows && combo_count > 0) --combo_count;
  if (s.settings) mem_free(s.settings, sizeof(pe_settings));
  img_free(&s.label);
  img_free(&s.icon);
  std::memset(&s, 0, sizeof s);
}

void combo_release() {
  for (int32_t r = 0; r <= combo_def_row; ++r) combo_free_row(r);
  combo_count = 0;
}

int combo_load_all() {
  combo_release();
  int32_t used_rows = 0;
  pe_settings* scratch = scratch_block();
  if (scratch == &fallback_block) pe_settings_defaults(&fallback_block);
  // One listing of the folder; past a full table the rest are counted, not read.
  int32_t skipped = 0;
  for (const plat_dir_entry& e : file_find_all(combo_pattern, 0)) {
    if (e.is_dir) continue;
    if (used_rows >= combo_rows) {
      ++skipped;
      continue;
    }
    const char* found = e.name.c_str();
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", combo_folder, found);
    uint8_t* text = nullptr;
    const int32_t size = file_load_max(path, &text, 0, file_max_text);
    if (size < 0) {
      log_fmt("> error loading %s combo", path);
      continue;
    }
    combo_header h;
    combo_read_text(reinterpret_cast<const char*>(text), size, &h, settings_line, nullptr);
    file_free(text, size);

    int32_t row = h.pos == combo_pos_free ? first_free() : h.pos;
    if (row < 0 || row >= combo_rows || combo_table[row].used) continue;
    scratch->zoom = 100;  // every loaded combo has the zoom switch on
    pe_settings* copy = copy_block(scratch);
    if (!copy) continue;
    combo_slot& s = combo_table[row];
    s.used = 1;
    ++used_rows;
    s.settings = copy;
    str_copy(s.name, h.name);
    str_copy(s.description, h.description);
    gui_pfx_make_label(&s.label, s.name);
    load_icon(&s.icon, h.icon);
  }
  if (skipped > 0)
    log_msg("> combos < %d files past the table's %d rows skipped", skipped, combo_rows);
  pe_defaults_message(0);
  combo_table[combo_def_row].settings = copy_block(scratch);
  combo_count = 0;
  for (int32_t r = 0; r < combo_rows; ++r) combo_count += combo_table[r].used ? 1 : 0;
  return 1;
}
