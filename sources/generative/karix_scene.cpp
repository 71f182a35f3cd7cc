// Karix scene files: the palette and every box of objects 1..33 as text lines.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/log.h"
#include "core/num.h"
#include "core/str.h"
#include "platform/plat_file.h"
#include "sources/generative/karix.h"

namespace karix_scene_in {
constexpr int64_t max_scene_bytes = int64_t{256} << 20;
// Box sizes a scene line may give, far beyond the pen's 255: every whole number up to it is a
// float exactly, so a saved and reloaded box keeps its size, and sizes times the largest
// scale stay far inside int32 when drawn.
constexpr int32_t max_box_size = 65536;

bool in(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
}  // namespace karix_scene_in
using namespace karix_scene_in;

// Writes the palette, then each object's boxes under an "o" line that karix_read_scene uses to tag
// them. Returns true only if every write and the close succeeded.
bool karix_save_scene() {
  char chosen[512] = {};
  const int fd = file_open("izosave.dat", 0, 1, chosen, sizeof chosen);
  if (fd < 0) {
    log_msg("ERROR (karix) >> can't create scene file %s", chosen[0] ? chosen : "izosave.dat");
    return false;
  }
  bool ok = true;
  char line[160];
  // Latches the first failure, so later calls write nothing. A negative snprintf result or a short
  // write counts as failure.
  auto put = [&](int n) {
    if (ok && (n < 0 || plat_write(fd, line, n) != n)) ok = false;
  };
  const karix_params& p = karix_live;
  for (int e = 0; e < 32; ++e)
    put(std::snprintf(line, sizeof line, "c,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n", e, p.palette[0][e][0],
                      p.palette[0][e][1], p.palette[0][e][2], p.palette[1][e][0], p.palette[1][e][1],
                      p.palette[1][e][2], p.palette[2][e][0], p.palette[2][e][1], p.palette[2][e][2]));
  // One pass over the rows ever written, bucketed by object; each bucket stays in index order.
  std::vector<int32_t> cells[34];
  if (karix_world)
    for (int32_t r = 0; r < karix_rows; ++r) {
      if (!karix_row_used(r)) continue;
      const karix_cell* c = &karix_world[int64_t{r} * 256];
      for (int32_t x = 0; x < 256; ++x)
        if (in(c[x].obj, 1, 33)) cells[c[x].obj].push_back(r * 256 + x);
    }
  for (int o = 1; o <= 33 && ok; ++o) {
    if (cells[o].empty()) continue;
    // The reader passes over this line, as it starts with none of its letters c, o or i.
    put(std::snprintf(line, sizeof line, "; ---------------- obj %d\r\n", o));
    put(std::snprintf(line, sizeof line, "o,%d\r\n", o));
    for (int32_t i : cells[o]) {
      const karix_cell& c = karix_world[i];
      put(std::snprintf(line, sizeof line, "i,%d,%d,%d,%d,%d,%d,%d,%d\r\n", i & 255, (i >> 8) & 255, i >> 16,
                        num_trunc_i32(c.size_x), num_trunc_i32(c.size_y), num_trunc_i32(c.size_z), c.col,
                        c.id));
    }
  }
  // Closes even after a failed write, to release the handle; an error reported only at close also
  // fails the save.
  if (plat_close(fd) != 0) ok = false;
  if (!ok) log_msg("ERROR (karix) >> write failed %s", chosen);
  return ok;
}

// Replaces the world with the scene in text. A line with values out of range is logged and
// skipped, and reading goes on. An "i" line belongs to the last "o" line; before one, or after
// "o,0", it is ignored.
void karix_read_scene(const char* text, int32_t size) {
  karix_world_clear();
  karix_params& p = karix_live;
  int32_t obj = 0, pos = 0, number = 0;
  char line[1024];
  while (file_read_line_mem(text, size, &pos, line, sizeof line, 0)) {
    ++number;
    const auto f = [&](int n) { return str_field_int(line, n, ','); };
    if (line[0] == 'c') {
      const int32_t e = f(1);
      if (!in(e, 0, 31)) {
        log_msg("WARNING (karix) >> scene line %d: palette entry %d outside 0..31, skipped", number, e);
        continue;
      }
      // Nine values in the order the writer used: k = 5 reads field 7 into palette[1][e][2].
      for (int k = 0; k < 9; ++k) p.palette[k / 3][e][k % 3] = static_cast<uint8_t>(f(2 + k) & 255);
      // Reloads the pickers, or the next karix_get_edit_entry would overwrite the loaded entry
      // with their old colours.
      if (e == p.edit_entry) karix_set_edit_entry(e);
    } else if (line[0] == 'o') {
      const int32_t o = f(1);
      if (!in(o, 0, 33)) {
        log_msg("WARNING (karix) >> scene line %d: object %d outside 1..33, skipped", number, o);
        obj = 0;  // its cells have no object to go to
        continue;
      }
      obj = o;
    } else if (line[0] == 'i' && obj) {
      const int32_t x = f(1), y = f(2), z = f(3), col = f(7), id = f(8);
      // These limits keep the packed index within 0 to 16777215 and the colour within the
      // palette's 32 entries.
      if (!in(x, 0, 255) || !in(y, 0, 255) || !in(z, 0, 255) || !in(col, 0, 31)) {
        log_msg("WARNING (karix) >> scene line %d: cell or colour out of range, skipped", number);
        continue;
      }
      karix_cell& c = karix_cell_w(x + 256 * y + 65536 * z);
      // Cleared first, so a second line for the same position replaces the earlier box entirely.
      c = {};
      const auto size = [&](int n) { return static_cast<float>(std::clamp(f(n), -max_box_size, max_box_size)); };
      c.size_x = size(4);
      c.size_y = size(5);
      c.size_z = size(6);
      c.obj = obj;
      c.col = col;
      c.id = id;
    }
  }
}

// Loads the whole file before karix_read_scene clears the world, so a failed load leaves the scene
// as it was. A size of 0 still counts as loaded and leaves an empty world.
bool karix_load_scene() {
  if (!karix_world) return false;
  uint8_t* text = nullptr;
  const int32_t size = file_load_max("izoload.dat", &text, 0, max_scene_bytes);
  if (size < 0) {
    log_msg("ERROR (karix) >> can't open scene file izoload.dat, world kept");
    return false;
  }
  karix_read_scene(reinterpret_cast<const char*>(text), size);
  file_free(text, size);
  return true;
}
