// The clip table: 2600 records in 100 banks of 26 lettered slots, and the free-slot placement.
#include <cstring>

#include "core/str.h"
#include "sources/media/aviplay.h"

avi_clip avi_clips[AVI_MAX_CLIPS];
int32_t avi_clip_count = 0;
int32_t avi_bank_used[AVI_BANKS];
int32_t avi_into_bank = -1;
int32_t avi_free_bank_start = 0;
const char avi_key_row[27] = "QWERTYUIOPASDFGHJKLZXCVBNM";
uint32_t avi_list_hash = 0;
std::mutex avi_clip_lock;

// Both blocks are released before the memset, which wipes the pointers to them, so thumb and
// scale_buffer must be valid or zero on entry.
void avi_clip_clear(avi_clip* c) {
  img_free(&c->thumb);
  delete[] c->scale_buffer;
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  c->midi_cc = -1;
  c->midi_note = -1;
  c->loop = 1;
  c->start_frame = c->end_frame = -1;
  c->start_time = c->end_time = -1;
  c->range_start = c->range_end = -1;
}

// Frees through the whole array, not just up to avi_clip_count. The other fields of the records
// stay as they are: with the count at 0, letter_held looks at none of them.
void avi_table_reset() {
  for (int32_t i = 0; i < AVI_MAX_CLIPS; ++i) {
    img_free(&avi_clips[i].thumb);
    delete[] avi_clips[i].scale_buffer;
    avi_clips[i].scale_buffer = nullptr;
  }
  avi_clip_count = 0;
  avi_list_hash = 0;
  avi_into_bank = -1;
  std::memset(avi_bank_used, 0, sizeof avi_bank_used);
}

namespace {
bool letter_held(int32_t bank, char letter) {
  for (int32_t i = 0; i < avi_clip_count; ++i)
    if (avi_clips[i].bank == static_cast<uint8_t>(bank) && avi_clips[i].key == letter) return true;
  return false;
}
}  // namespace

// Returns 1 with bank and letter set, or 0 when no bank from the start bank on has a free letter.
// A valid avi_into_bank replaces the search and gives 1 even when that bank is full.
int avi_find_free_slot(int32_t* bank, char* letter) {
  if (avi_into_bank >= 0 && avi_into_bank < AVI_BANKS) {
    *bank = avi_into_bank;
    for (int32_t k = 0; k < AVI_BANK_SLOTS; ++k) {
      if (!letter_held(avi_into_bank, avi_key_row[k])) {
        *letter = avi_key_row[k];
        return 1;
      }
    }
    // A full bank: the last letter once more, so the clip is still reachable by its bank.
    *letter = avi_key_row[AVI_BANK_SLOTS - 1];
    return 1;
  }
  const int32_t first = avi_free_bank_start < 0 ? 0 : avi_free_bank_start;
  for (int32_t b = first; b < AVI_BANKS; ++b) {
    // The counter spares a full bank the scan; below that the records themselves decide which
    // letter is free.
    if (avi_bank_used[b] >= AVI_BANK_SLOTS) continue;
    for (int32_t k = 0; k < AVI_BANK_SLOTS; ++k) {
      if (!letter_held(b, avi_key_row[k])) {
        *bank = b;
        *letter = avi_key_row[k];
        return 1;
      }
    }
  }
  return 0;
}

void avi_thumb_path_of(const char* path, char* out, size_t out_size) {
  str_copy(out, out_size, path);
  char* dot = std::strrchr(out, '.');
  char* slash = std::strrchr(out, '/');
  // A dot counts as the start of an extension when it follows the last slash: "a.b/film" becomes
  // "a.b/film.tga", not "a.tga".
  if (dot && dot != out && (!slash || dot > slash)) *dot = 0;
  // Without an extension the thumbnail still gets a name of its own, never the clip's.
  const size_t n = std::strlen(out);
  // The 5 includes the zero byte; with less room nothing is appended.
  if (n + 5 <= out_size) std::memcpy(out + n, ".tga", 5);
}

void avi_default_name_of(const char* path, char* out, size_t out_size) {
  const char* slash = std::strrchr(path, '/');
  const char* part = (slash && slash != path) ? slash + 1 : path;
  size_t n = std::strlen(part);
  // Takes off four characters whatever they are: "clips/film.avi" gives "film", and a part of four
  // or fewer gives an empty name. out_size must be at least 1.
  n = n > 4 ? n - 4 : 0;
  if (n + 1 > out_size) n = out_size - 1;
  std::memcpy(out, part, n);
  out[n] = 0;
}
