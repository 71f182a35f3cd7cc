// The AVI clip player ("aviplay"): a table of clips in lettered banks filled from clip lists,
// rows that play clips by the engine clock, and the render that brings their frames into the
// row frame.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "gfx/image.h"
#include "sources/host/source_host.h"
#include "sources/media/avi_reader.h"

constexpr int32_t AVI_MAX_CLIPS = 2600;
constexpr int32_t AVI_BANKS = 100;
constexpr int32_t AVI_BANK_SLOTS = 26;
constexpr int32_t avi_thumb_w = 36;
constexpr int32_t avi_thumb_h = 27;

struct avi_clip {
  char path[128];          // as the reader opens it, lower case
  uint8_t opened;
  uint8_t open_failed;
  int32_t width;
  int32_t height;
  double fps;              // doubled while de-interlaced
  int32_t frame_count;
  int32_t decoded_frame;
  uint8_t bank;
  char key;                // slot letter, upper case
  int32_t midi_cc;
  int32_t midi_note;
  int32_t users;           // changed through std::atomic_ref only
  uint8_t preload;
  uint8_t loop;
  uint8_t pingpong;
  int32_t start_frame;
  int32_t end_frame;
  int32_t start_time;
  int32_t end_time;
  int32_t range_start;
  int32_t range_end;
  char name[32];
  char group[32];
  char next[32];
  char prev[32];
  uint8_t has_sound;
  char sound[128];
  uint8_t direct_stream;
  uint8_t deinterlace;
  uint8_t first_field;
  uint8_t zoom_all;
  uint8_t nostretch;
  int32_t* scale_buffer;   // screen-size table of source byte offsets, or null
  uint32_t* field_buffer;  // unused: every row keeps its own field buffer
  char thumb_path[128];
  image thumb;
};

extern avi_clip avi_clips[AVI_MAX_CLIPS];
extern int32_t avi_clip_count;
extern int32_t avi_bank_used[AVI_BANKS];
extern int32_t avi_into_bank;
extern int32_t avi_free_bank_start;
extern const char avi_key_row[27];
extern uint32_t avi_list_hash;
extern std::mutex avi_clip_lock;

// Clears a record and gives it its initial values (buffers and thumbnail released first).
void avi_clip_clear(avi_clip* c);
// Empties the table, the bank counters, the hash and the into-bank mode.
void avi_table_reset();
// Free slot for a "_ _" line: 1 with the bank and letter, 0 for none.
int avi_find_free_slot(int32_t* bank, char* letter);
// thumb_path and the default name from a path.
void avi_thumb_path_of(const char* path, char* out, size_t out_size);
void avi_default_name_of(const char* path, char* out, size_t out_size);

// Clip list lines. confined: the file must stay inside the data folders (lines that may come
// from outside); a refused name is logged and adds no clip.
void avi_clip_parse_line(const char* line, const char* override_name, int confined = 0);
// A whole list in memory (the caller loaded the file).
void avi_list_read_mem(const char* text, int32_t size);
// Folds one line into the list hash.
uint32_t avi_hash_line(uint32_t h, const char* line);

// One row's state. Rows copy it whole.
struct aviplay_params {
  int32_t vector_mode;
  int32_t bank;
  int32_t clip;
  avi_reader stream;
  int32_t frame_asked;
  int32_t clip_start;
  int32_t clip_length;
  int32_t ref_frame;
  int32_t ref_time;
  int32_t frame;
  float frame_pos;
  int32_t manual_frame;
  int32_t direction;
  int32_t frame_start;
  int32_t frame_end;
  int32_t fps_scale_in_force;
  int32_t fps_scale;
  int32_t fps_scale_pending;
  const uint32_t* frame_bits;
  int32_t rewind_forward;
  int32_t rewind_backward;
  uint8_t rand_frame;
  uint8_t mouse_pos;
  uint8_t scratch;
  uint8_t keep_frame;
  int32_t jog;
  int32_t touch_offset;
  int32_t group_timer;
  int32_t group_interval;
  char group_name[32];
  uint8_t stop_export_at_end;
  uint8_t solo;
  uint8_t xfade;
  int32_t xfade_start;
  int32_t xfade_time;
  int32_t vector_save;
  // The wheel button as the row's last mouse event had it: a press (up to down) toggles
  // scratch once, however many events come while it is held.
  uint8_t wheel_button_held;
};

extern int32_t avi_bank_start;
extern int32_t avi_xfade_default;
extern int32_t avi_xfade_time_default;
extern aviplay_params aviplay_live;

void aviplay_reset(aviplay_params* p);

// Playback (engine thread).
void avi_clip_select(aviplay_params* p, int32_t n);
void avi_clip_release(aviplay_params* p);
void avi_tick(aviplay_params* p, int32_t time_step);
void avi_group_pick(aviplay_params* p);
// Position to show and the absolute source frame; stores the position in decoded_frame.
// mouse_x: the mouse x on the frame (used when mouse_pos is set).
void avi_frame_choose(aviplay_params* p, int32_t mouse_x, int32_t* position, int32_t* source);
// Loop range in position units (doubled for a de-interlaced clip).
void avi_loop_range(const aviplay_params* p, int32_t* lo, int32_t* hi);
// First clip other than `skip` whose path or name equals text; -1 for none.
int32_t avi_clip_find(const char* text, int32_t skip);
// The clip a "file" line names: a clip of the table by its path or name (case aside), else a
// clip file in "dat/aviplay/" given by its file name, "aviplay/<file>" or "dat/aviplay/<file>",
// which then joins the table in the next free slot. A name that leaves the data folder, or
// names nothing, gets one log line and -1.
int32_t avi_clip_named(const char* text);
// Opens a row's reader on clip n and fills the clip's stream facts; 0 ok.
int avi_row_open(aviplay_params* p, int32_t n);

// Frames into the row.
void avi_scale_map_build(int32_t n);
void avi_render(source_ctx* ctx, aviplay_params* p);
void avi_render_rows_release();

// Start-up and thumbnails.
void aviplay_init();
void avi_thumb_make(int32_t i, int32_t frame);
// Reads a cache picture; 1 accepted with the hash and count stored in its header row.
int avi_thumbcache_accept(const image* cache, uint32_t* hash, int32_t* count);
// Takes the clips' thumbnails from an accepted cache of this table and list; 1 when used.
int avi_thumbcache_use(const image* cache);
// Writes the table's thumbnails as the cache picture `name` (in "dat/"). A TGA holds at most
// 65,535 rows, so a long list's thumbnails stand in several columns of 36 pixels.
void avi_thumbcache_save(const char* name);
// The cache picture's columns and thumbnails per column for `count` clips.
void avi_thumbcache_layout(int32_t count, int32_t* columns, int32_t* per_column);
// Test hook: clip files opened by the thumbnails since start-up.
extern int32_t avi_thumb_opens;
// GUI-shown flag of the start-up (set when a display has the GUI role; tests may set it).
extern uint8_t eng_gui_shown;

// Input.
void avi_input(source_ctx* ctx, aviplay_params* p);

int aviplay_proc(int32_t msg, source_ctx* ctx);
