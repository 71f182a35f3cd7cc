// Clip list files: comment lines and blocks, bank control lines, file patterns, and the
// one-line parser that fills the next record of the clip table.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file.h"
#include "core/log.h"
#include "core/str.h"
#include "core/time_text.h"
#include "sources/media/aviplay.h"

namespace {
constexpr int kLine = 511;  // 510 characters a line

// prefix + text; false (and the cut text) when it does not fit.
bool join(char* out, size_t size, const char* prefix, const char* text) {
  const size_t a = std::strlen(prefix), b = std::strlen(text);
  str_copy(out, size, prefix);
  if (a < size) str_copy(out + a, size - a, text);
  return a + b < size;
}

// The value of a key field: between its first and second '=', trimmed.
void key_value(const char* field, char* out, size_t out_size) {
  str_field(field, out, out_size, 1, '=', 1);
}

// Applies one option field to the clip. Flags must equal the whole field, while key options are
// looked for anywhere in it, so one field can satisfy more than one key.
void apply_word(avi_clip* c, const char* f) {
  char v[kLine];
  auto key = [&](const char* k) {
    if (!std::strstr(f, k)) return false;
    // The value runs from the field's first '=' (the key may sit behind other text).
    key_value(f, v, sizeof v);
    return true;
  };
  if (key("midi_note=")) c->midi_note = str_atoi(v);
  if (key("midi_cc=")) c->midi_cc = str_atoi(v);
  if (!std::strcmp(f, "nostretch")) c->nostretch = 1;
  if (!std::strcmp(f, "preload")) c->preload = 1;
  if (!std::strcmp(f, "noloop")) c->loop = 0;
  if (!std::strcmp(f, "pingpong")) c->pingpong = 1;
  if (key("start_frame=")) c->start_frame = str_atoi(v);
  if (key("start_time=")) c->start_time = script_parse_time(v);
  if (key("end_frame=")) c->end_frame = str_atoi(v);
  if (key("end_time=")) c->end_time = script_parse_time(v);
  if (key("name=")) str_copy(c->name, v);
  if (key("group=")) str_copy(c->group, v);
  if (key("next=")) str_copy(c->next, v);
  if (key("prev=")) str_copy(c->prev, v);
  if (key("sound=")) {
    // Slashes are unified before the path is judged: fx\hit.wav is stored as
    // dat/aviplay/fx/hit.wav, while an absolute name gets no prefix.
    for (char* p = v; *p; ++p)
      if (*p == '\\') *p = '/';
    c->has_sound = 1;
    if (file_is_absolute(v))
      str_copy(c->sound, v);
    else
      join(c->sound, sizeof c->sound, "dat/aviplay/", v);
  }
  if (!std::strcmp(f, "direct_stream")) c->direct_stream = 1;
  if (!std::strcmp(f, "deinterlace")) c->deinterlace = 1;
  // avi_render compares this value with the lowest bit of the position: 0 keeps the odd rows at
  // even positions, 1 keeps them at odd positions.
  if (!std::strcmp(f, "odd_field")) c->first_field = 0;
  if (!std::strcmp(f, "even_field")) c->first_field = 1;
  if (!std::strcmp(f, "zoom_all")) c->zoom_all = 1;
}

bool replace_last_part(char* name, size_t size, const char* with) {
  char* slash = std::strrchr(name, '/');
  if (!slash || slash == name) {
    str_copy(name, size, with);
    return std::strlen(with) < size;
  }
  const size_t head = static_cast<size_t>(slash + 1 - name);
  str_copy(name + head, size - head, with);
  return head + std::strlen(with) < size;
}
}  // namespace

// Folds a line into a running hash, so the order of lines counts and an empty line changes
// nothing. From h = 0 the byte 65 gives t = 65 and then 32 ^ 130 = 162. The right shift is signed:
// it copies the top bit down, and an unsigned one would give other hashes.
uint32_t avi_hash_line(uint32_t h, const char* line) {
  for (const char* p = line; *p; ++p) {
    const uint32_t b = static_cast<uint8_t>(*p);
    const uint32_t t = ((h << 8) | b) ^ (h >> 24);
    h = static_cast<uint32_t>(static_cast<int32_t>(t) >> 1) ^ (t << 1);
  }
  return h;
}

// Fills the record just past the end of the table and makes it a clip only by raising
// avi_clip_count at the very end. Each early return therefore adds nothing, and the next call
// clears the half-filled record. Nothing is returned, so a caller who needs the outcome compares
// the count before and after.
void avi_clip_parse_line(const char* line, const char* override_name, int confined) {
  if (!line || avi_clip_count >= AVI_MAX_CLIPS) return;
  avi_clip* c = &avi_clips[avi_clip_count];
  avi_clip_clear(c);

  char field[kLine];
  char value[kLine];
  str_field(line, field, sizeof field, 0, '=', 1);
  if (!std::strcmp(field, "into_bank")) {
    str_field(line, value, sizeof value, 1, '=', 1);
    int32_t b = str_atoi(value);
    // Negative numbers go to 0 first, because the remainder of a negative number would be a
    // negative bank.
    if (b < 0) b = 0;
    avi_into_bank = b % AVI_BANKS;
    return;
  }
  if (!std::strcmp(field, "bank_free")) {
    str_field(line, value, sizeof value, 1, '=', 1);
    // Leaving the fixed bank is part of this control, so the later of the two lines decides. A
    // missing number starts at bank 0.
    avi_into_bank = -1;
    const int32_t b = value[0] ? str_atoi(value) : 0;
    avi_free_bank_start = b < 0 ? 0 : b;
    return;
  }

  // The two underscores stand where the bank and the key letter would be, and both then come from
  // the free slot instead of the line.
  const bool free_slot = std::strlen(line) >= 3 && line[0] == '_' && line[2] == '_';
  int32_t slot_bank = 0;
  char slot_letter = 0;
  if (free_slot && !avi_find_free_slot(&slot_bank, &slot_letter)) return;

  // A line that ends before its file names nothing to play: it adds no clip.
  str_field(line, field, sizeof field, 0, ' ', 0);
  if (!field[0]) return;
  c->bank = free_slot ? static_cast<uint8_t>(slot_bank) : static_cast<uint8_t>(str_atoi(field));
  str_field(line, field, sizeof field, 1, ' ', 0);
  if (!field[0]) return;
  c->key = free_slot ? slot_letter : static_cast<char>(std::toupper(static_cast<uint8_t>(field[0])));
  str_field_quoted(line, field, sizeof field, 2, ' ', '"');
  if (!field[0]) return;
  // Paths are stored in lower case with forward slashes because avi_clip_find compares them
  // exactly. The confinement check below also sees the name in this form.
  for (char* p = field; *p; ++p) *p = *p == '\\' ? '/' : str_lower_char(*p);
  if (confined && (!file_name_is_confined(field) ||
                   (override_name && !file_name_is_confined(override_name)))) {
    log_fmt("AVIPLAY: %s not allowed", field);
    return;
  }
  // The same file is spelled twice: c->path keeps the dat/ prefix, while file_exists is asked
  // without it.
  char lookup[sizeof c->path];
  const bool absolute = file_is_absolute(field);
  // A name cut to fit its field would open some other file: it counts as not found.
  bool fits = join(c->path, sizeof c->path, absolute ? "" : "dat/aviplay/", field) &&
              join(lookup, sizeof lookup, absolute ? "" : "aviplay/", field);
  if (override_name)
    fits = replace_last_part(c->path, sizeof c->path, override_name) &&
           replace_last_part(lookup, sizeof lookup, override_name) && fits;
  if (!fits || !file_exists(lookup)) {
    log_fmt("AVIPLAY: %s does not exists!", lookup);
    return;
  }
  // A bank number past the last bank still makes a clip, but it must not index the usage counters.
  if (c->bank < AVI_BANKS) ++avi_bank_used[c->bank];
  avi_thumb_path_of(c->path, c->thumb_path, sizeof c->thumb_path);
  for (int k = 3;; ++k) {
    str_field(line, field, sizeof field, k, ' ', 0);
    if (!field[0]) break;
    apply_word(c, field);
  }
  // The default comes after the options, so a name= option wins over the name made from the path.
  if (!c->name[0]) avi_default_name_of(c->path, c->name, sizeof c->name);
  ++avi_clip_count;
}

void avi_list_read_mem(const char* text, int32_t size) {
  char line[kLine];
  char field[kLine];
  int32_t pos = 0;
  bool in_block = false;
  int32_t dropped = 0;
  // Clips a full table leaves out: counted so the log says how many.
  auto count_dropped = [&](int32_t n) { dropped += n; };
  while (file_read_line_mem(text, size, &pos, line, kLine, 1)) {
    const bool full = avi_clip_count >= AVI_MAX_CLIPS;
    // Comment and blank lines enter the hash too, since this runs before they are skipped. Lines
    // reached with a full table do not.
    if (!full) avi_list_hash = avi_hash_line(avi_list_hash, line);
    if (!line[0] || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '/' && line[1] == '*') {
      // Block marks count only at the start of a line, and the rest of that line is dropped.
      // Blocks do not nest: the first closing mark ends them.
      in_block = true;
      continue;
    }
    if (line[0] == '*' && line[1] == '/') {
      in_block = false;
      continue;
    }
    if (in_block) continue;
    // Only the third field, the file name, can make the line a pattern. A star in an option does
    // not.
    str_field(line, field, sizeof field, 2, ' ', 0);
    if (!std::strchr(field, '*')) {
      if (!full) {
        avi_clip_parse_line(line, nullptr);
      } else {
        char head[kLine];
        str_field(line, head, sizeof head, 0, '=', 1);
        // Bank control lines never add a clip, so they are not counted as dropped.
        if (std::strcmp(head, "into_bank") && std::strcmp(head, "bank_free")) count_dropped(1);
      }
      continue;
    }
    char pattern[kLine + 16];
    const int absolute = file_is_absolute(field) ? 1 : 0;
    if (absolute)
      str_copy(pattern, field);
    else
      std::snprintf(pattern, sizeof pattern, "aviplay/%s", field);
    const int n = file_count(pattern, absolute);
    for (int i = 0; i < n; ++i) {
      uint8_t is_dir = 0;
      const char* found = file_find_nth(pattern, i, absolute, &is_dir);
      if (!found || is_dir) continue;
      // The table can fill up in the middle of a pattern, so it is checked again for each match.
      // avi_clip_parse_line would return without a word and the log would miss the clip.
      if (avi_clip_count >= AVI_MAX_CLIPS) {
        count_dropped(1);
        continue;
      }
      char name[kLine];
      str_copy(name, found);
      for (char* p = name; *p; ++p) *p = str_lower_char(*p);
      avi_clip_parse_line(line, name);
    }
  }
  if (dropped)
    log_msg("aviplay: clip table full (%d clips) - %d clips of the list dropped", AVI_MAX_CLIPS,
            static_cast<int>(dropped));
}
