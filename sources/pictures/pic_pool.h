// The picture sources' shared picture machinery: each source's own list of pictures (its list
// file, then the image cache's pictures of other groups, then the browser's), picture indices
// that also name the last frames of mixer inputs 1..4 (-1..-4), and their lines and keys.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"

constexpr int32_t pic_list_max = 1024;

// Entries are only appended. Pictures a list file brought in are the list's own (and cached
// under the source's group); the others belong to the cache.
struct source_picture_list {
  image* items[pic_list_max];
  uint8_t owned[pic_list_max];
  int32_t count;
};

// What a list takes besides being 32-bit.
enum pic_filter : uint8_t {
  pic_filter_none,
  pic_filter_screen_size,   // exactly screen_width x screen_height
  pic_filter_screen_wide,   // at least screen_width wide and more than 8 rows high
};

// One list file's settings ("%s" in the formats takes the path).
struct pic_list_file {
  const char* folder;        // "noise": the list and its pictures lie under "noise/"
  const char* list_key;      // configuration key naming another list file there, or null
  const char* access_error;  // "noise error access %s", or null for silence
  const char* load_error;    // "noise error load %s"
  uint8_t comments;          // skip empty lines and lines starting with '#' or ';'
  uint8_t fit_screen_width;  // noise: scale narrower or lower pictures to the screen width
  uint8_t rgb32;             // 8-bit pictures become 32-bit at load (renderers of 32-bit only)
};

// Message 0: reads the list file and appends its pictures, cached under `group`.
void pic_list_load(source_picture_list* list, const pic_list_file& file, const char* group);
// One list-file picture after loading: the noise rule. A picture smaller than the screen
// either way is scaled to the screen width; it is refused (false, logged) when it is not
// 32-bit, or then lower than the screen or higher than any loaded picture may be, or when it
// has 8 rows or fewer.
bool pic_fit_screen_width(image* img, const char* path);
// Message 13: the cache's 32-bit pictures of every group but `group` that pass the filter.
void pic_list_collect(source_picture_list* list, const char* group, pic_filter filter);
// Message 14: the browser's picture (kind 0) when it is 32-bit and passes the filter.
void pic_list_pool_add(source_picture_list* list, const source_ctx* ctx, pic_filter filter);
// Message 9 and tests: empties the list and releases the pictures it owns. The image cache
// still names them: the engine clears it at the end of a run.
void pic_list_release(source_picture_list* list);
bool pic_passes(const image* img, pic_filter filter);

// Index -1..-4: the row's mixer input; 0..count-1: the entry. 1 when `out` holds a picture.
int pic_fetch(const source_picture_list* list, int32_t row, int32_t index, image* out);

// "key,<cache name>" for 0 or more, "key,<number>" for -1..-4.
void pic_index_save(const source_picture_list* list, int32_t index, const char* key,
                    src_line_writer write);
// The number-first rule: an integer text is clamped to low..count-1 (so below low when the
// list is empty, -1 for a source with inputs); a name is looked up in the cache and then in
// the list; a name not found logs `not_found` with the value and keeps *index.
void pic_index_load(const source_picture_list* list, const char* value, int32_t low,
                    int32_t* index, const char* not_found);
// The name-first rule: a cached name found in the list selects its entry (cached but not in
// the list: no change); a name not cached logs `not_found` with the value (null: silent), then
// the value read as a number is taken when it names an entry.
void pic_index_load_name_first(const source_picture_list* list, const char* value, int32_t* index,
                               const char* not_found);
// Steps through count-1 .. 0, -1 .. -4 and round (the keys Q and W of sources with inputs).
int32_t pic_step_down(int32_t index, int32_t count);
int32_t pic_step_up(int32_t index, int32_t count);
// Steps within the list: an empty list leaves the index as it is.
int32_t pic_list_step_down(int32_t index, int32_t count);
int32_t pic_list_step_up(int32_t index, int32_t count);
// Pair keys on two picture indices: Q, W the first, A, S the second, Z, X the first and then
// the second to the same value. 1 when the key was one of them.
int pic_pair_keys(uint8_t key, int32_t* first, int32_t* second, int32_t count);
// Message 3 of a source with a picture pair: the pair keys of a plain key press (kind 2,
// no Ctrl); any other input is not theirs. 1 when the key moved the pair.
int pic_pair_input(const source_ctx* ctx, int32_t* first, int32_t* second, int32_t count);
// A panel's "prev" (button 0) and "next" buttons over a picture index: "prev" from 0 or from
// a mixer input goes to the last picture (-1 for an empty list); "next" adds one, wrapping
// past the last picture to 0, and an empty list leaves the index as it is.
int32_t pic_button_step(int32_t index, int32_t button, int32_t count);
// The list's own messages of a picture source: 9 empties it, 13 collects the cache's
// pictures of other groups that pass `filter`. 1 when `msg` was one of them.
int pic_list_message(source_picture_list* list, int32_t msg, const char* group, pic_filter filter);
