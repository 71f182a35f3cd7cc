/*
 * Keeps the state of the Launchpad grid, draws it as LED messages over MIDI and hands launches to
 * the engine. Start-up empties the grid, then the list file and the saved states fill one flat
 * array of owned texts from which the drawing and picking code reads. Launches are left as pending
 * values, and the once-a-frame runner takes one of them under the grid lock and carries it out
 * after releasing it. MIDI input arrives separately through two lock-free latches. Helpers ending
 * in _locked, and the loaders they work with, expect the caller to hold the lock already.
 */
#include "control/lp_grid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/control.h"
#include "control/midi_in.h"
#include "posteffects/combo/combo.h"
#include "control/rec_line.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/rng.h"
#include "core/str.h"
#include "gfx/picture.h"
#include "platform/plat_midi.h"

lp_grid_t lp_grid{};
std::atomic<uint8_t> lp_redraw_request{0};
// Target and record pointers are borrowed from lp_grid.lp_target, so whoever frees a pad's text
// must also drop a pending launch that points at it.
lp_pending_launch_t lp_pending_launch{nullptr, 0};
const char* lp_pending_record = nullptr;
// Slot 0 can be launched, so "none" has to be -1 and a zeroed struct would not do.
lp_pending_combo_t lp_pending_combo{0, -1};
lp_latch_t lp_latch{};
lp_latch_t midi_note_latch{};

// Both tables are indexed by page, then by sub-bank, not by pad position.
const uint8_t lp_color_bright[8][8] = {
    {0x03, 0x03, 0x30, 0x30, 0x33, 0x33, 0x13, 0x13}, {0x03, 0x03, 0x30, 0x30, 0x33, 0x33, 0x13, 0x13},
    {0x02, 0x02, 0x20, 0x20, 0x13, 0x13, 0x33, 0x33}, {0x02, 0x02, 0x20, 0x20, 0x13, 0x13, 0x33, 0x33},
    {0x13, 0x31, 0x20, 0x20, 0x13, 0x13, 0x33, 0x33}, {0x13, 0x31, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32},
    {0x13, 0x31, 0x22, 0x22, 0x11, 0x11, 0x00, 0x00}, {0x02, 0x02, 0x20, 0x20, 0x13, 0x13, 0x33, 0x33},
};
const uint8_t lp_color_dim[8][8] = {
    {0x01, 0x01, 0x10, 0x10, 0x11, 0x11, 0x22, 0x22}, {0x01, 0x01, 0x10, 0x10, 0x11, 0x11, 0x22, 0x22},
    {0x01, 0x01, 0x10, 0x10, 0x12, 0x12, 0x11, 0x11}, {0x01, 0x01, 0x10, 0x10, 0x12, 0x12, 0x11, 0x11},
    {0x11, 0x11, 0x10, 0x10, 0x12, 0x12, 0x11, 0x11}, {0x11, 0x11, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}, {0x01, 0x01, 0x10, 0x10, 0x12, 0x12, 0x11, 0x11},
};
const uint8_t lp_page_color[8] = {0x13, 0x31, 0x33, 0x30, 0x03, 0x13, 0x23, 0x30};

namespace {
std::mutex grid_lock;
// Outlives the lock: the pad's text may be freed or reloaded by another thread while the runner is
// still inserting this copy.
std::string run_copy;  // the runner's own copy of the text it inserts

// The masks keep both indices inside the 8 x 8 tables whatever the caller passes.
uint8_t bright(int32_t p, int32_t s) { return lp_color_bright[p & 7][s & 7]; }
uint8_t dim(int32_t p, int32_t s) { return lp_color_dim[p & 7][s & 7]; }

void send(uint8_t status, uint8_t data1, uint8_t data2) { plat_midi_out_send({status, data1, data2}); }

// Pads (column 0..7) and right-hand buttons (column 8) are notes; top buttons (row -1)
// controllers.
void led(int32_t column, int32_t row, uint8_t colour) {
  // A controller number counts from 104, so column 3 of the top row is 107. Note numbers step by
  // 16 for each row, so the right-hand button (column 8) of row 2 is 16 * 2 + 8 = 40.
  if (row < 0) send(176, static_cast<uint8_t>(104 + column), colour);
  else send(144, static_cast<uint8_t>(16 * row + column), colour);
}

int32_t cur_page() { return lp_grid.lp_page & 7; }
int32_t cur_sub() { return lp_grid.lp_sub_bank[cur_page()] & 7; }
// Sub-banks share a selection in pairs: 0 and 1 use entry 0, 6 and 7 use entry 3. Page 4 uses
// entry 0 for all its sub-banks. The result is a reference into lp_grid, so writing through it
// moves the stored selection and needs the lock.
lp_pad_pos& selected_entry(int32_t page) {
  const int32_t k = page == 4 ? 0 : (lp_grid.lp_sub_bank[page] & 7) >> 1;
  return lp_grid.lp_selected[page][k];
}

// Sends one LED message for each of the 64 pads from the current page and sub-bank. The caller
// must hold grid_lock.
void draw_grid_locked() {
  const int32_t P = cur_page(), S = cur_sub();
  // These two pages send nothing here, so their pads keep the colours they already show.
  if (P == 2 || P == 7) return;
  const int32_t half = S & 1;
  const lp_pad_pos sel = selected_entry(P);
  // -1 matches no pad, so nothing is drawn as selected unless a branch below sets both.
  int32_t sc = -1, sr = -1;
  if (P == 0 || P == 1) {
    // Pages 0 and 1 store selected rows as 0 to 15 over two halves. Row 11 shows as row 3 when the
    // half is 1 and is off screen when it is 0.
    if (sel.row != lp_none && sel.row >= 8 * half && sel.row <= 8 * half + 7) {
      sc = sel.column;
      sr = sel.row - 8 * half;
    }
  } else if (P == 3 || P == 4) {
    if (sel.column != lp_none) {
      sc = sel.column;
      sr = sel.row;
    }
  }
  for (int32_t r = 0; r < 8; ++r) {
    for (int32_t c = 0; c < 8; ++c) {
      const bool is_sel = c == sc && r == sr;
      uint8_t colour = 0;
      if (P <= 3) {
        bool lit = false;
        // The half takes the place of the page in the index, so the sources of page 0 occupy
        // targets 0 to 127, including the range that page 1 would index.
        if (P == 0) lit = lp_grid.lp_target[lp_pad_index(half, r, c)] != nullptr;
        else if (P == 1) lit = 64 * half + 8 * r + c <= combo_count;
        else lit = 8 * r + c < lp_grid.lp_toggle_count;
        colour = lit ? (is_sel ? bright(P, S) : dim(P, S)) : 0;
      } else {
        const int32_t i = lp_pad_index(P, r, c);
        // On the record pages sub-bank 0 shows which pads hold a text and which is selected; the
        // other sub-banks show which pads are enabled.
        if (!lp_grid.lp_target[i]) colour = 0;
        else if (S == 0) colour = is_sel ? bright(P, 0) : dim(P, 0);
        else colour = lp_grid.lp_enabled[i] ? bright(P, 1) : dim(P, 0);
      }
      led(c, r, static_cast<uint8_t>(colour | lp_off));
    }
  }
}

// A zero argument colours the active sub-bank button with the page's sub-bank 0 colour. Start-up
// passes 0 just after clearing the sub-banks, when both choices give the same colour. The caller
// holds grid_lock.
void draw_buttons_locked(uint8_t sub_colour_page_bright) {
  const int32_t P = cur_page(), S = cur_sub();
  for (int32_t p = 0; p < 8; ++p) led(p, -1, static_cast<uint8_t>(p == P ? lp_page_color[P] | lp_off : lp_off));
  for (int32_t s = 0; s < 8; ++s)
    led(8, s, static_cast<uint8_t>(s == S ? (sub_colour_page_bright ? bright(P, S) : bright(P, 0)) | lp_off : lp_off));
}

// The first record pad without a target on pages 4..6; -1 when all 192 are taken.
int32_t first_free_record_pad() {
  for (int32_t i = lp_pad_index(4, 0, 0); i < lp_pad_index(7, 0, 0); ++i)
    if (!lp_grid.lp_target[i]) return i;
  return -1;
}

// The copy comes from malloc because release_pad gives names back with free. Returns null when
// memory runs out; `s` must not be null.
char* dup_text(const char* s) {
  const size_t n = std::strlen(s);
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (p) std::memcpy(p, s, n + 1);
  return p;
}

// The whole file as a new zero-terminated text (from_disk: a disk path, else a data file).
char* load_text(const char* path, int from_disk) {
  uint8_t* buf = nullptr;
  const int32_t size = file_load_max(path, &buf, from_disk, file_max_text);
  if (size < 0 || !buf) return nullptr;
  // The extra byte is for the terminator, since the text is used as a C string later and the
  // file's bytes need not end in zero.
  char* text = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
  if (text) {
    std::memcpy(text, buf, static_cast<size_t>(size));
    text[size] = 0;
  }
  // Reached when malloc failed too, so the file buffer is released on both outcomes.
  file_free(buf, size);
  return text;
}

// Nulling the pointers marks the pad as free and keeps a second release from freeing the text or
// name twice. It leaves the enabled flag and the pending launches alone, so callers reset those
// before they let go of the lock.
void release_pad(int32_t i) {
  std::free(lp_grid.lp_target[i]);
  std::free(lp_grid.lp_target_name[i]);
  img_free(&lp_grid.lp_target_picture[i]);
  lp_grid.lp_target[i] = nullptr;
  lp_grid.lp_target_name[i] = nullptr;
  lp_grid.lp_target_picture[i] = image{};
}

int32_t count_records() {
  int32_t n = 0;
  for (int32_t i = lp_pad_index(4, 0, 0); i < lp_pad_index(7, 0, 0); ++i) n += lp_grid.lp_target[i] ? 1 : 0;
  return n;
}

// The list file's parser position and what each section does.
struct list_pos {
  int32_t page = 0, row = 1, column = 0;
  const char* folder = nullptr;
  // Columns run to 8, not 7, and then restart at 1, which still leaves no gap in the flat array.
  // After a reset the entries land on 0 to 7, then row 0 column 8 is index 8, and row 1 column 1
  // is index 9.
  void advance() {
    if (++column > 8) {
      column = 1;
      ++row;
    }
  }
  void reset() { row = column = 0; }
};

constexpr const char* kSourcesFolder = "sormandelix/launcher/sources/";
constexpr const char* kRecordsFolder = "sormandelix/launcher/records/";

void list_section(list_pos& pos, const char* name, int32_t& record_count) {
  struct section {
    const char* name;
    int32_t page;
    const char* folder;  // null: unchanged
    bool restart_count;
  };
  static const section sections[] = {
      {"sources", 0, kSourcesFolder, false}, {"mixer", 7, nullptr, false},
      {"samples", 3, nullptr, false},        {"records", 4, kRecordsFolder, false},
      {"records2", 5, kRecordsFolder, true}, {"records3", 6, kRecordsFolder, true},
  };
  // Done before the lookup, so an unknown section name also restarts the position while page and
  // folder stay as they were.
  pos.reset();
  for (const section& s : sections) {
    if (std::strcmp(s.name, name) != 0) continue;
    pos.page = s.page;
    if (s.folder) pos.folder = s.folder;
    if (s.restart_count) record_count = 0;
    return;
  }
}

void list_entry(list_pos& pos, const char* file, int32_t& record_count) {
  // A "$line" entry can set any row number, so rows outside 0 to 15 are dropped here before an
  // index is made from them.
  if (pos.row < 0 || pos.row > 15) return;
  // An entry before any section line goes to page 0: it takes the sources' folder.
  std::string path = std::string(pos.folder ? pos.folder : kSourcesFolder) + file;
  switch (pos.page) {
    case 0: {
      // Rows 8 to 15 go to the second block of 64: row 9, column 2 becomes 64 + 8 + 2 = 74.
      const int32_t i = lp_pad_index(pos.row < 8 ? 0 : 1, pos.row % 8, pos.column);
      if (lp_grid.lp_target[i]) {
        log_fmt("launcher source: assigning %s on already taken target", path.c_str());
        return;
      }
      lp_grid.lp_target[i] = load_text(path.c_str(), 0);
      // The position does not advance on a failed load, so the next entry takes this pad and no
      // hole is left.
      if (!lp_grid.lp_target[i]) {
        log_fmt("launcher source: error loading target %s", path.c_str());
        return;
      }
      pos.advance();
      return;
    }
    case 3:
      log_fmt("launcher samples: error initializing sample %s", file);
      return;
    case 4:
    case 5:
    case 6: {
      if (record_count >= 64) {
        pos.advance();
        return;
      }
      const int32_t i = lp_pad_index(pos.page, pos.row % 8, pos.column);
      if (lp_grid.lp_target[i]) {
        log_fmt("launcher records: assigning %s on already taken target", path.c_str());
        return;
      }
      lp_grid.lp_target[i] = load_text(path.c_str(), 0);
      if (!lp_grid.lp_target[i]) {
        log_fmt("launcher records: error loading target %s", path.c_str());
        return;
      }
      // lp_reload_record_target finds a pad by comparing this exact string, so the path has to be
      // stored as it was built.
      lp_grid.lp_target_name[i] = dup_text(path.c_str());
      // The 64th record moves the section on to the next page with a fresh count, so one long
      // "records" section can run on into pages 5 and 6. On page 6 the count stays at 64 and the
      // check above passes over the rest.
      if (++record_count >= 64 && pos.page < 6) {
        record_count = 0;
        ++pos.page;
        pos.reset();
      }
      pos.advance();
      return;
    }
    default:
      pos.advance();
      return;
  }
}

// Runs with grid_lock held and expects released pads and a zero record count, as lp_startup leaves
// them. If the list cannot be read it returns before the saved states, the final count and the
// drawing.
void read_list() {
  uint8_t* buf = nullptr;
  const int32_t size = file_load_max("sormandelix/launcher/list.txt", &buf, 0, file_max_text);
  if (size < 0 || !buf) {
    log_msg("launcher list access error");
    return;
  }
  list_pos pos;
  int32_t record_count = lp_grid.lp_record_count;
  int32_t at = 0;
  char line[256], first[256], second[256];
  const char* text = reinterpret_cast<const char*>(buf);
  while (at < size) {
    file_read_line_mem(text, size, &at, line, sizeof line, 1);
    if (!line[0] || line[0] == '#' || line[0] == ';') continue;
    str_field(line, first, 0, ',', 1);
    if (std::strcmp(first, "$scene") == 0) {
      str_field(line, second, 1, ',', 1);
      list_section(pos, second, record_count);
    } else if (std::strcmp(first, "$line") == 0) {
      str_field(line, second, 1, ',', 1);
      // Text without a number gives row 0. "$line,3" puts the next entry at row 3, column 0, which
      // is pad 24 of its page.
      pos.row = static_cast<int32_t>(std::strtol(second, nullptr, 10));
      pos.column = 0;
    } else if (std::strcmp(first, "$load") == 0) {
      // Read and passed over.
    } else if (line[0] == '_') {
      // These lines are split at spaces, unlike the "$" lines, which are split at commas; the file
      // name is the second field.
      str_field(line, second, 1, ' ', 1);
      list_entry(pos, second, record_count);
    }
  }
  file_free(buf, size);
  // The saved states of the state folder become record targets after the list's own.
  if (cfg_has("launchpad_load_states")) {
    char pattern[300];
    std::snprintf(pattern, sizeof pattern, "%s/*.crs", rec_state_dir);
    // One listing of the folder; past the last free record pad the rest are counted, not read.
    int32_t skipped = 0;
    for (const plat_dir_entry& e : file_find_all(pattern, 1)) {
      if (e.is_dir) continue;
      // Searched again from page 4 for each file, so gaps left by the list are filled first, and a
      // pad whose load failed is offered to the next file.
      const int32_t i = first_free_record_pad();
      if (i < 0) {
        ++skipped;
        continue;
      }
      const char* name = e.name.c_str();
      char path[600];
      std::snprintf(path, sizeof path, "%s/%s", rec_state_dir, name);
      lp_grid.lp_target[i] = load_text(path, 1);
      if (!lp_grid.lp_target[i]) continue;
      lp_grid.lp_target_name[i] = dup_text(path);
      char thumb[600];
      str_copy(thumb, path);
      // The picture is looked for beside the saved state, under the same name with the extension
      // .tga.
      file_set_ext(thumb, sizeof thumb, ".tga");
      if (img_load_tga_file(thumb, 0, &lp_grid.lp_target_picture[i]) != 0)
        lp_grid.lp_target_picture[i] = image{};
    }
    if (skipped > 0)
      log_msg("launcher: %d saved states past the %d record pads skipped", skipped,
              lp_pad_index(7, 0, 0) - lp_pad_index(4, 0, 0));
  }
  // Counted from the pads themselves, because the local count restarts with each page and does not
  // include the saved states.
  lp_grid.lp_record_count = count_records();
  draw_grid_locked();
}
}  // namespace

// The mutex is not recursive: code that holds it must not call the functions here that lock it
// themselves, such as lp_draw_grid, or it will deadlock.
std::mutex& lp_grid_mutex() { return grid_lock; }

void lp_out_open() {
  if (!cfg_has_value("midi_launch_device_out")) return;
  const char* name = cfg_get("midi_launch_device_out");
  if (plat_midi_out_open(name)) log_msg(". midi output: %s", name);
  else log_msg("! midi output %s not found", name);
}

void lp_out_close() { plat_midi_out_close(); }

void lp_draw_page_buttons() {
  // Cleared first: a request made while this redraw runs is served by the next one.
  lp_redraw_request.store(0, std::memory_order_relaxed);
  std::lock_guard<std::mutex> g(grid_lock);
  draw_buttons_locked(1);
  draw_grid_locked();
}

void lp_draw_grid() {
  std::lock_guard<std::mutex> g(grid_lock);
  draw_grid_locked();
}

// Moves the highlight without a full redraw: the old pad gets its unselected colour back, the new
// position is stored where the page keeps one, and the new pad is lit.
void lp_select_pad(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> g(grid_lock);
  const int32_t P = cur_page(), S = cur_sub();
  lp_pad_pos& k = selected_entry(P);
  int32_t s1 = S;
  if (P == 0 || P == 1) {
    const int32_t h = S & 1;
    // A selection in the other half is not on screen; its LED position now shows a different pad
    // and must be left alone.
    if (k.row != lp_none && k.row >= 8 * h && k.row <= 8 * h + 7) {
      const int32_t oy = k.row - 8 * h, ox = k.column;
      bool lit = P == 0 ? lp_grid.lp_target[lp_pad_index(h, oy, ox)] != nullptr
                        : 64 * h + 8 * oy + ox <= combo_count;
      led(ox, oy, static_cast<uint8_t>((lit ? dim(P, S) : 0) | lp_off));
    }
    // Stored with the half added, so y = 3 in half 1 becomes row 11, the form draw_grid_locked
    // expects.
    k = {static_cast<uint8_t>(x), static_cast<uint8_t>(y + 8 * h)};
  } else if (P >= 3 && P <= 6) {
    // Sub-banks above 1 are treated as 1, the view of the enabled flags.
    s1 = S <= 1 ? S : 1;
    if (k.column != lp_none) {
      const int32_t i = lp_pad_index(P, k.row, k.column);
      const bool keep = lp_grid.lp_target[i] && (s1 == 0 || lp_grid.lp_enabled[i]);
      led(k.column, k.row, static_cast<uint8_t>((keep ? dim(P, s1) : dim(P, 0)) | lp_off));
    }
    // Only sub-bank 0 moves the selection on these pages. In the enabled view a press recolours
    // LEDs and the stored position stays.
    if (s1 == 0) k = {static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
  }
  uint8_t colour;
  if (P >= 4 && P <= 6) {
    // Row -1 is the top button row. Testing y first keeps it from reading a flag of the page
    // before.
    const bool off = y >= 0 && s1 == 1 && !lp_grid.lp_enabled[lp_pad_index(P, y, x)];
    colour = off ? dim(P, 1) : bright(P, s1);
  } else if (P == 3) {
    colour = bright(3, s1);
  } else {
    colour = bright(P, S);
  }
  led(x, y, static_cast<uint8_t>(colour | lp_off));
}

void lp_leds_off() {
  if (midi_launch_device.load() == -1) return;
  std::lock_guard<std::mutex> g(grid_lock);
  // Column 8 is included, so this loop also darkens the right-hand buttons; the top row needs its
  // own loop because it uses controllers. The value sent is plain 0, not lp_off.
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c <= 8; ++c) led(c, r, 0);
  for (int32_t c = 0; c < 8; ++c) led(c, -1, 0);
}

void lp_add_record_target(const char* path) {
  if (!path) return;
  std::lock_guard<std::mutex> g(grid_lock);
  // With no free pad nothing is loaded and nothing is logged; the grid is still redrawn.
  const int32_t i = first_free_record_pad();
  if (i >= 0) {
    char* text = load_text(path, 1);
    if (!text) {
      log_fmt("launcher records: error loading target %s", path);
      return;
    }
    lp_grid.lp_target[i] = text;
    // A pad without a text can still own a name, because a failed reload frees the text and keeps
    // the name. Overwriting the pointer would leak it.
    std::free(lp_grid.lp_target_name[i]);
    lp_grid.lp_target_name[i] = dup_text(path);
    ++lp_grid.lp_record_count;
  }
  draw_grid_locked();
}

void lp_reload_record_target(const char* path) {
  if (!path) return;
  std::lock_guard<std::mutex> g(grid_lock);
  // Only the first pad with this path is reloaded.
  for (int32_t i = lp_pad_index(4, 0, 0); i < lp_pad_index(7, 0, 0); ++i) {
    if (!lp_grid.lp_target[i] || !lp_grid.lp_target_name[i] || std::strcmp(lp_grid.lp_target_name[i], path) != 0)
      continue;
    // A pending launch may still point at the old text: it goes with it.
    if (lp_pending_record == lp_grid.lp_target[i]) lp_pending_record = nullptr;
    std::free(lp_grid.lp_target[i]);
    lp_grid.lp_target[i] = load_text(path, 1);
    if (!lp_grid.lp_target[i]) {
      log_fmt("launcher records: error loading target %s", path);
      return;
    }
    break;
  }
  draw_grid_locked();
}

void lp_pick_random_record_target() {
  std::lock_guard<std::mutex> g(grid_lock);
  if (lp_grid.lp_record_count == 0) return;
  int32_t n = 0;
  for (int32_t i = lp_pad_index(4, 0, 0); i < lp_pad_index(7, 0, 0); ++i) n += lp_grid.lp_enabled[i] ? 1 : 0;
  if (n == 0) return;
  // The draw is a rank among the enabled pads, not a pad index. With pads 256, 260 and 300 enabled
  // and loaded, r = 1 picks 260 in the walk below.
  const int32_t r = eng_rand() % n;
  int32_t k = 0;
  for (int32_t i = lp_pad_index(4, 0, 0); i < lp_pad_index(7, 0, 0); ++i) {
    if (!lp_grid.lp_target[i] || !lp_grid.lp_enabled[i]) continue;
    if (k++ == r) {
      // Only the pointer is left here; lp_grid_run_pending copies the text and inserts it.
      lp_pending_record = lp_grid.lp_target[i];
      return;
    }
  }
}

// Holds a single message: one that arrives before the last was taken replaces it.
void lp_latch_message(uint8_t status, uint8_t data1, uint8_t data2) {
  lp_latch.status.store(status, std::memory_order_relaxed);
  lp_latch.data1.store(data1, std::memory_order_relaxed);
  lp_latch.data2.store(data2, std::memory_order_relaxed);
  // The release store pairs with the acquire load in lp_latch_take, so a reader that sees
  // `pending` set also sees the three values stored before it.
  lp_latch.pending.store(1, std::memory_order_release);
}

void midi_latch_note(uint8_t status, uint8_t note, uint8_t velocity) {
  midi_note_latch.status.store(status, std::memory_order_relaxed);
  midi_note_latch.data1.store(note, std::memory_order_relaxed);
  midi_note_latch.data2.store(velocity, std::memory_order_relaxed);
  midi_note_latch.pending.store(1, std::memory_order_release);
}

int lp_latch_take(lp_latch_t* latch, int32_t* status, int32_t* data1, int32_t* data2) {
  // On 0 the out-arguments are untouched. On 1, null out-arguments are skipped, so a caller can
  // ask for just the values it needs.
  if (!latch || !latch->pending.load(std::memory_order_acquire)) return 0;
  if (status) *status = latch->status.load(std::memory_order_relaxed);
  if (data1) *data1 = latch->data1.load(std::memory_order_relaxed);
  if (data2) *data2 = latch->data2.load(std::memory_order_relaxed);
  latch->pending.store(0, std::memory_order_relaxed);
  return 1;
}

void lp_expand_source(char* out, size_t out_size, const char* text, int32_t row) {
  static const char* const words[4] = {"s1", "s2", "s3", "mst"};
  if (!out || out_size == 0) return;
  // The mask wraps the row into the four words, so row 5 gives "s2" like row 1.
  const char* word = words[row & 3];
  size_t o = 0;
  // The limit keeps one byte for the terminator, so output that does not fit is cut and still ends
  // in zero. Null text gives an empty string. With row 1, "a %source% b" becomes "a s2 b".
  for (const char* p = text ? text : ""; *p && o + 1 < out_size;) {
    if (std::strncmp(p, "%source%", 8) == 0) {
      for (const char* w = word; *w && o + 1 < out_size; ++w) out[o++] = *w;
      p += 8;
    } else {
      out[o++] = *p++;
    }
  }
  out[o] = 0;
}

void lp_startup() {
  std::lock_guard<std::mutex> g(grid_lock);
  log_msg("> midi < launch pad init");
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c < 8; ++c) led(c, r, lp_off);
  // Cleared before the buttons are drawn, since they light the current sub-bank. The current page
  // is kept.
  std::memset(lp_grid.lp_sub_bank, 0, sizeof lp_grid.lp_sub_bank);
  // A start-up on a grid that already holds targets (a second run) releases them first.
  for (int32_t i = 0; i < lp_target_count; ++i) release_pad(i);
  lp_grid.lp_record_count = 0;  // the list's records are counted afresh
  draw_buttons_locked(0);
  // lp_none fills both bytes of each position, giving the 255, 255 pair that means no selection;
  // zeros would select the top left pad.
  std::memset(lp_grid.lp_selected, lp_none, sizeof lp_grid.lp_selected);
  std::memset(lp_grid.lp_enabled, 0, sizeof lp_grid.lp_enabled);
  // The texts these pointed at have just been released. Clearing them under the same lock keeps
  // the runner from reading freed memory.
  lp_pending_record = nullptr;
  lp_pending_launch = {nullptr, 0};
  read_list();
}

void lp_grid_free() {
  std::lock_guard<std::mutex> g(grid_lock);
  // Must come before the struct is overwritten, which would lose the only pointers to the texts
  // and names.
  for (int32_t i = 0; i < lp_target_count; ++i) release_pad(i);
  const uint8_t page = 0;
  lp_grid = lp_grid_t{};
  lp_grid.lp_page = page;
  std::memset(lp_grid.lp_selected, lp_none, sizeof lp_grid.lp_selected);
  lp_pending_record = nullptr;
  lp_pending_launch = {nullptr, 0};
  lp_pending_combo = {0, -1};
  lp_redraw_request.store(0);
}

// Carries out at most one launch per call, in the order record, source, combo; the others stay
// pending for later frames.
void lp_grid_run_pending() {
  const char* text = nullptr;
  int32_t combo_stage = 0, combo_slot_taken = -1;
  std::string expanded;
  {
    std::lock_guard<std::mutex> g(grid_lock);
    if (lp_pending_record) {
      run_copy = lp_pending_record;
      lp_pending_record = nullptr;
      text = run_copy.c_str();
    } else if (lp_pending_launch.target) {
      const std::string src = lp_pending_launch.target;
      // A replacement word is shorter than "%source%", so the result cannot outgrow the source and
      // this size is ample.
      expanded.resize(src.size() * 2 + 16);
      lp_expand_source(expanded.data(), expanded.size(), src.c_str(), lp_pending_launch.half);
      // Assigning from c_str stops at the terminator and drops the unused rest of the buffer.
      run_copy = expanded.c_str();
      lp_pending_launch = {nullptr, 0};
      text = run_copy.c_str();
    } else if (lp_pending_combo.slot >= 0) {
      combo_stage = lp_pending_combo.stage;
      combo_slot_taken = lp_pending_combo.slot;
      lp_pending_combo = {0, -1};
    }
  }
  // The lock is released by now, so applying a combo or inserting a long text does not hold up the
  // UI thread's redraw.
  if (combo_slot_taken >= 0) combo_apply(combo_stage, combo_slot_taken);
  if (!text) return;
  // Events inserted here are marked as coming from the launcher. The previous origin is put back
  // afterwards, or later inserts would carry the mark too.
  const uint8_t outer = rec_insert_origin;
  rec_insert_origin = rec_origin_launcher;
  script_insert_text(text, nullptr, nullptr);
  rec_insert_origin = outer;
}
