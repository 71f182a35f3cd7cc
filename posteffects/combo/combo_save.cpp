// Saving a combo: a new row from the live block, its .cmb file and its icon under dat/.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/tga_writer.h"
#include "gui/gui_labels.h"
#include "platform/plat_file.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/combo/combo.h"
#include "posteffects/combo/combo_file.h"
#include "sources/host/source_host.h"

int (*combo_icon_writer)(const char*, const uint8_t*, int32_t, int32_t, int, bool) = tga_save_quiet;
int32_t combo_save_result = combo_saved;

namespace {
constexpr int32_t icon_w = 64, icon_h = 24;

void upper(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

// A stamp no file in the folder has yet: the time of day, then a counter for saves within
// the same second.
void unique_stamp(char* out, size_t size) {
  char stamp[32];
  str_timestamp(stamp, sizeof stamp);
  for (int n = 1; n < 10000; ++n) {
    if (n == 1) std::snprintf(out, size, "%s", stamp);
    else std::snprintf(out, size, "%s-%d", stamp, n);
    char cmb[128], tga[128];
    std::snprintf(cmb, sizeof cmb, "sormandelix/combos/vexa-%s.cmb", out);
    std::snprintf(tga, sizeof tga, "sormandelix/combos/vexa-%s.tga", out);
    if (!file_exists_disk(cmb, 1) && !file_exists_disk(tga, 1)) return;
  }
}

// The whole text into a temporary file beside the target, renamed into place.
bool write_whole(const char* path, const std::string& text) {
  const std::string temp = std::string(path) + ".tmp";
  const int fd = plat_open_write_trunc(temp.c_str());
  if (fd < 0) return false;
  bool ok = plat_write(fd, text.data(), static_cast<int64_t>(text.size())) ==
            static_cast<int64_t>(text.size());
  if (plat_close(fd) != 0) ok = false;
  if (ok) ok = std::rename(temp.c_str(), path) == 0;
  if (!ok) plat_unlink(temp.c_str());
  return ok;
}
}  // namespace

int32_t combo_save(int32_t stage, const char* name, const char* description, const image* icon) {
  combo_save_result = combo_unsaved_no_name;
  if (!name || !name[0]) return -1;
  int32_t row = -1;
  for (int32_t r = 0; r < combo_rows && row < 0; ++r)
    if (!combo_table[r].used) row = r;
  if (row < 0) {
    log_fmt("ERROR (combo_save) >> maximum %d combos", combo_rows);
    combo_save_result = combo_unsaved_table_full;
    return -1;
  }
  combo_header h{};
  str_copy(h.name, name);
  str_copy(h.description, description ? description : "");
  upper(h.name);
  upper(h.description);
  h.pos = row;
  char stamp[48];
  unique_stamp(stamp, sizeof stamp);
  std::snprintf(h.icon, sizeof h.icon, "vexa-%s.tga", stamp);

  const pe_settings* lines_block = stage >= 0 && stage < 4 && stage_blocks[stage]
                                       ? reinterpret_cast<const pe_settings*>(stage_blocks[stage])
                                       : &pe_live_block;
  image pic{};
  combo_save_result = combo_unsaved_no_memory;
  if (!img_alloc32(&pic, icon_w, icon_h)) return -1;
  if (icon && icon->pixels && icon->kind == 2 && icon->width == icon_w && icon->height == icon_h)
    std::memcpy(pic.pixels, icon->pixels, static_cast<size_t>(icon_w) * icon_h * 4);

  // The icon first: a combo whose icon could not be written names none, and the next start
  // shows the no-icon picture for it instead of looking for a file that is not there.
  plat_mkdir_p("dat/sormandelix/combos");
  char icon_path[160];
  std::snprintf(icon_path, sizeof icon_path, "sormandelix/combos/%s", h.icon);
  const bool icon_written =
      combo_icon_writer && combo_icon_writer(icon_path, pic.pixels, icon_w, icon_h, 2, true) == 0;
  if (!icon_written) h.icon[0] = 0;
  char path[160];
  std::snprintf(path, sizeof path, "dat/sormandelix/combos/vexa-%s.cmb", stamp);
  if (!write_whole(path, combo_write_text(h, *lines_block))) {
    // One line for the fault: a folder that refuses both files is named by the combo file's.
    log_fmt("ERROR (combo_save) >> can't create %s file", path);
    if (icon_written) file_delete(icon_path, 1);
    img_free(&pic);
    combo_save_result = combo_unsaved_no_file;
    return -1;
  }
  const int32_t saved_as = icon_written ? combo_saved : combo_saved_without_icon;
  if (!icon_written) log_fmt("ERROR (combo_save) >> can't create dat/%s file", icon_path);

  pe_settings* copy = nullptr;
  if (!mem_alloc(&copy, sizeof(pe_settings), 1) || !copy) {
    img_free(&pic);
    return -1;
  }
  std::memcpy(copy, &pe_live_block, sizeof *copy);
  combo_clear_transitions(copy);
  combo_slot& s = combo_table[row];
  if (!s.used && row < combo_rows) ++combo_count;
  s.used = 1;
  s.settings = copy;
  str_copy(s.name, h.name);
  str_copy(s.description, h.description);
  gui_pfx_make_label(&s.label, s.name);
  s.icon = pic;
  log_fmt("> COMBO SAVE < %s", path);
  combo_save_result = saved_as;
  return row;
}
