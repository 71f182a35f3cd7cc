// slider's bank and picture tables: the list files, the per-row random orders and the
// 36 x 27 bank thumbnails cached as "_t.tga" files beside the data.
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/eng_settings.h"
#include "core/file.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/rng.h"
#include "core/str.h"
#include "gfx/icon.h"
#include "gfx/picture.h"
#include "gfx/tga_writer.h"
#include "platform/plat_file.h"
#include "sources/media/slider.h"

slider_bank slider_banks[slider_bank_count];
// One flat table for all banks. A picture belongs to a bank through its bank field, and its index
// here is what the slots and the random orders store.
slider_pic slider_pics[slider_max_pics];
int32_t slider_pic_count = 0;

namespace {
// Digits give 0 to 9 and letters of either case 10 to 35, so 'c' gives 12; other characters give
// -1.
int32_t key_bank(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return 10 + c - 'A';
  return -1;
}

// Decoded pictures are not counted; the thumbnail keeps a counted copy.
void drop_decoded(image* img) {
  mem_free(img->pixels, 0);
  mem_free(img->palette_channels, 0);
  mem_free(img->palette_rgb, 0);
  *img = image{};
}

// Right after loading this is the first listed picture. In a random bank it follows row 0's order,
// so a later shuffle can change the answer.
int32_t first_pic(int32_t bank) { return slider_pic_at(bank, 0, 0); }

// Turns "slider/a/pic.jpg" into "slider/a/pic_t.tga". The buffer is 8 bytes larger than a path, so
// the suffix fits even when there is no extension to cut.
void set_thumb_name(slider_bank& b, const char* path) {
  char* out = b.thumb_name;
  const size_t room = sizeof b.thumb_name;
  std::snprintf(out, room, "%s", path);
  // Only a dot in the file name counts: one in the folder would name a file outside the bank.
  char* slash = std::strrchr(out, '/');
  char* dot = std::strrchr(slash ? slash : out, '.');
  if (dot) *dot = 0;
  const size_t len = std::strlen(out);
  std::snprintf(out + len, room - len, "_t.tga");
}
}  // namespace

int32_t slider_slot_ms(const slider_bank& b) {
  const int64_t s = int64_t{b.still_ms} + b.cross_ms;
  // The upper limit is 1048575 ms, so a slot times the largest possible count of 2048 still fits
  // the 32-bit clock of a row.
  return s < 1 ? 1 : (s > INT32_MAX / slider_max_pics ? INT32_MAX / slider_max_pics : static_cast<int32_t>(s));
}

// Only the thumbnails own pixels here; decoded slide pictures belong to the rows' slots.
void slider_banks_free() {
  for (slider_bank& b : slider_banks) img_free(&b.thumb);
}

// Appends the bank's pictures to the shared table. The count is set to the number added, so a list
// that cannot be read leaves the bank with 0.
void slider_bank_pics_load(int32_t bank, const char* name) {
  if (bank < 0 || bank >= slider_bank_count) return;
  slider_bank& b = slider_banks[bank];
  char list[slider_name_size + 32];
  std::snprintf(list, sizeof list, "slider/%s/list.txt", name);
  uint8_t* text = nullptr;
  const int32_t n = file_load_max(list, &text, 0, file_max_text);
  int32_t added = 0;
  if (n >= 0) {
    int32_t pos = 0;
    char line[slider_name_size];
    while (str_next_line(reinterpret_cast<const char*>(text), n, &pos, line, sizeof line)) {
      if (slider_pic_count >= slider_max_pics) break;
      if (line[0] == '#' || line[0] == ';') continue;
      // An empty line ends the list, while comment lines are merely skipped.
      if (!line[0]) break;
      char path[slider_path_size + 1];
      // snprintf returns the length the full path would need, so a cut path shows as w of 129 or
      // more. A path of 128 characters still fits the record with its terminator.
      const int w = std::snprintf(path, sizeof path, "slider/%s/%s", name, line);
      // A path longer than the record holds is refused rather than cut to another name.
      if (w < 0 || w >= slider_path_size || !file_exists(path)) {
        log_msg("!slider! file %s doesn't exist!", path);
        continue;
      }
      slider_pic& p = slider_pics[slider_pic_count];
      p.bank = static_cast<uint8_t>(bank);
      std::memcpy(p.path, path, static_cast<size_t>(w) + 1);
      // Every row starts with the plain list order: each entry names itself until a shuffle
      // changes it.
      for (int32_t r = 0; r < slider_rows; ++r) p.order[r] = slider_pic_count;
      ++slider_pic_count;
      ++added;
    }
    file_free(text, n);
  }
  b.count = added;
}

void slider_banks_load() {
  slider_pic_count = 0;
  // Must come before the memset, which would wipe the thumbnail pointers and leak their pixels.
  slider_banks_free();
  std::memset(slider_banks, 0, sizeof slider_banks);
  uint8_t* text = nullptr;
  const int32_t n = file_load_max("slider/list.txt", &text, 0, file_max_text);
  if (n < 0) {
    log_msg("!slider! can't open slider\\list.txt file");
    return;
  }
  int32_t pos = 0;
  char line[slider_name_size];
  while (str_next_line(reinterpret_cast<const char*>(text), n, &pos, line, sizeof line)) {
    if (line[0] == '#' || line[0] == ';') continue;
    char key[slider_name_size], name[slider_name_size], still[32], cross[32], rnd[16];
    // The fields are key, folder, still time, cross time and an optional "rand", as in "a trip
    // 3000 1000 rand", which fills bank 10.
    str_field(line, key, 0, ' ', 1);
    const int32_t bank = key_bank(key[0]);
    if (bank < 0) continue;
    str_field(line, name, 1, ' ', 0);
    str_field(line, still, 2, ' ', 1);
    str_field(line, cross, 3, ' ', 1);
    str_field(line, rnd, 4, ' ', 0);
    slider_bank& b = slider_banks[bank];
    b.key = static_cast<uint8_t>(bank < 10 ? '0' + bank : 'A' + bank - 10);
    b.rand = 0;
    std::snprintf(b.name, sizeof b.name, "%s", name);
    // Negative times would make a slot shorter than nothing.
    b.still_ms = str_atoi(still);
    b.cross_ms = str_atoi(cross);
    if (b.still_ms < 0) b.still_ms = 0;
    if (b.cross_ms < 0) b.cross_ms = 0;
    if (std::strcmp(rnd, "rand") == 0) b.rand = 1;
    b.count = 0;
    slider_bank_pics_load(bank, b.name);
    // Set only after the pictures are loaded; a bank whose files were all refused stays
    // unplayable.
    b.has_pictures = b.count != 0;
  }
  file_free(text, n);
  // The console comes up after every source has loaded: a display with the GUI role is what
  // says it will show the bank grid.
  if (!gui_present && !disp_has_gui) return;
  // The cached thumbnail is tried first; only when that fails is the full picture decoded to make
  // one.
  for (int32_t i = 0; i < slider_bank_count; ++i)
    if (slider_banks[i].has_pictures && !slider_thumb_load(i)) slider_thumb_make(i);
}

// Returns 1 only when a cached file of exactly the icon size was copied into the bank. On 0 the
// name is normally set already and the old thumbnail released, ready for slider_thumb_make.
int32_t slider_thumb_load(int32_t bank) {
  if (bank < 0 || bank >= slider_bank_count || !slider_banks[bank].count) return 0;
  slider_bank& b = slider_banks[bank];
  set_thumb_name(b, slider_pics[first_pic(bank)].path);
  img_free(&b.thumb);
  char disk[sizeof b.thumb_name + 8];
  std::snprintf(disk, sizeof disk, "dat/%s", b.thumb_name);
  image t{};
  if (img_load_tga_file(disk, 0, &t) != 0) return 0;
  const bool ok = t.kind == 2 && t.pixels && t.width == icon_width && t.height == icon_height;
  if (ok && img_alloc32(&b.thumb, icon_width, icon_height))
    std::memcpy(b.thumb.pixels, t.pixels, static_cast<size_t>(icon_pixels) * 4);
  // Released whether or not the file was accepted, since the bank holds its own copy.
  drop_decoded(&t);
  return ok && b.thumb.pixels ? 1 : 0;
}

// Decodes the bank's first picture at full size, reduces it to 36 x 27 and saves the result so
// later runs can load it. If decoding fails the bank simply stays without a thumbnail.
void slider_thumb_make(int32_t bank) {
  if (bank < 0 || bank >= slider_bank_count || !slider_banks[bank].count) return;
  slider_bank& b = slider_banks[bank];
  const slider_pic& p = slider_pics[first_pic(bank)];
  set_thumb_name(b, p.path);
  img_free(&b.thumb);
  image pic{};
  if (img_load(p.path, &pic, -1, -1) != 0 || !pic.pixels) {
    img_free(&pic);
    log_msg("SLIDER PIC %s CORRUPTED ? can't create thumbnail..", p.path);
    return;
  }
  if (pic.kind == 1) img_grey8_to_rgb32(&pic);
  if (pic.kind == 2 && pic.pixels) {
    img_thumb36x27(reinterpret_cast<const uint32_t*>(pic.pixels), pic.width, pic.height, &b.thumb, 0);
    if (b.thumb.pixels) {
      // The pictures may sit in the pack: their folder under dat/ need not exist yet.
      char folder[sizeof b.thumb_name + 8];
      std::snprintf(folder, sizeof folder, "dat/%s", b.thumb_name);
      if (char* slash = std::strrchr(folder, '/')) *slash = 0;
      plat_mkdir_p(folder);
      tga_save(b.thumb_name, b.thumb.pixels, icon_width, icon_height, 2, true);
    }
  }
  img_free(&pic);
}

// Finds the position-th record of the bank by scanning the table. With members 4, 7 and 9,
// position 1 finds record 7; a random bank then returns that record's order entry for the row,
// perhaps 9. A bad bank or a position past the end gives 0, which is also a valid index, so
// callers must pass a position within the count.
int32_t slider_pic_at(int32_t bank, int32_t position, int32_t row) {
  if (bank < 0 || bank >= slider_bank_count || position < 0) return 0;
  int32_t rank = 0;
  for (int32_t i = 0; i < slider_pic_count; ++i) {
    if (slider_pics[i].bank != bank) continue;
    if (rank++ != position) continue;
    // Rows without an order of their own (the tool row) play the bank in order.
    if (slider_banks[bank].rand && row >= 0 && row < slider_rows) return slider_pics[i].order[row];
    return i;
  }
  return 0;
}

// Draws a new picture for each position except keep. The draws are independent, so a picture may
// appear twice in a round and another not at all, but each one comes from the same bank. Other
// rows' orders are untouched.
void slider_shuffle(int32_t bank, int32_t keep, int32_t row) {
  if (bank < 0 || bank >= slider_bank_count || row < 0 || row >= slider_rows) return;
  int32_t members[slider_max_pics];
  int32_t n = 0;
  for (int32_t i = 0; i < slider_pic_count; ++i)
    if (slider_pics[i].bank == bank) members[n++] = i;
  // With fewer than two pictures there is nothing to vary.
  if (n < 2) return;
  for (int32_t k = 0; k < n; ++k) {
    // The kept position is the picture now playing; changing it would make the tick load a
    // different one in the middle of its slot.
    if (k == keep) continue;
    slider_pics[members[k]].order[row] = members[eng_rand() % n];
  }
}

// Exchanges the two columns across all banks, not just those the rows play now. Rows without an
// order of their own are ignored.
void slider_swap_rows(int32_t a, int32_t b) {
  if (a < 0 || a >= slider_rows || b < 0 || b >= slider_rows || a == b) return;
  for (int32_t i = 0; i < slider_pic_count; ++i) {
    const int32_t t = slider_pics[i].order[a];
    slider_pics[i].order[a] = slider_pics[i].order[b];
    slider_pics[i].order[b] = t;
  }
}

void slider_dump_pictures() {
  for (int32_t i = 0; i < slider_pic_count; ++i)
    log_msg("%s %d (%d)", slider_pics[i].path, slider_pics[i].bank, i);
}
