// The file layer: data-file names become bytes. Lookups try the data pack, then "dat/".
// Names are folded to lower case and '\' becomes '/'; a name starting with '/' is absolute.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plat_file.h"

// A new zero-terminated buffer of size + 1 bytes, counted in mem_total; release it with
// file_free. from_disk: the name is a disk path; else the pack, then "dat/", and an absolute
// name is read from disk. -1 on failure; a data file found nowhere logs its name as given.
// A file of more than max_size bytes (its kind's bound below) is refused with a line naming
// it, before any of it is read: a disk file by its size on disk, a pack entry by its head.
int32_t file_load_max(const char* name, uint8_t** out, int from_disk, int64_t max_size);
void file_free(uint8_t* buf, int32_t size);

// The most one read takes, by kind of file: sizes no real file of the kind reaches, so a
// damaged or planted file (a sparse one of gigabytes, say) is refused before it is read.
constexpr int64_t file_max_picture = int64_t{256} << 20;
constexpr int64_t file_max_model = int64_t{256} << 20;
constexpr int64_t file_max_font = int64_t{256} << 20;
constexpr int64_t file_max_text = int64_t{64} << 20;
// A shader source: the most the GL layer hands to a driver's compiler.
constexpr int64_t file_max_shader = int64_t{256} << 10;
// A vector video: 512 frames of some 18,000 strokes each.
constexpr int64_t file_max_vector = int64_t{64} << 20;
// A music file: 100 minutes of CD-quality WAV, hours of a compressed format.
constexpr int64_t file_max_sound = int64_t{1} << 30;

// For a reader that learns a size itself (a pack entry it reads in place): true when `size`
// fits max_size, else false with the refusal line naming the file.
bool file_size_fits(const char* name, int64_t size, int64_t max_size);
// For a reader that hands a disk path to a library that reads it: false, with the refusal
// line, when the regular file there holds more than max_size bytes. A missing file or one of
// another kind is left to the library's own check (true).
bool file_disk_fits(const char* path, int64_t max_size);

// Reads a disk path as given (no pack, no "dat/", no case folding) from `tail` bytes before
// its end (0: the whole file) into `out`. Only a regular file is read and its open never
// blocks (another kind is refused with a line); more than max_size bytes to read are refused
// with a line naming the file. False (out empty) when missing, refused or unreadable.
bool file_read_disk(const char* path, int64_t tail, int64_t max_size, std::string* out);
// The same file and checks, left open at the first byte to read for a reader that takes what
// it needs (a data-pack picture is the first few bytes of a long tail): the descriptor with
// `left` the tail's length, or -1 (left 0) where file_read_disk fails.
int file_open_tail(const char* path, int64_t tail, int64_t max_size, int64_t* left);

// Pack entry (positioned) or "dat/" file; -1. Every disk file the layer reads is opened
// without blocking and only when it is a regular file (a FIFO, device or folder is refused
// with a line).
int file_open_read(const char* name);
int file_exists(const char* name);
// A new file, read-write; -1 when it can't be made. Without overwrite an existing name is kept
// and the next free "name001.ext" ... is made instead. `chosen` receives the disk path tried.
int file_open(const char* name, int overwrite, int in_dat, char* chosen = nullptr,
              size_t chosen_size = 0);
int file_delete(const char* name, int in_dat);
int file_exists_disk(const char* name, int in_dat);
int file_chmod(const char* name, int mode);
int64_t file_size(const char* name);
int file_count(const char* pattern, int absolute);
const char* file_find_nth(const char* pattern, int n, int absolute, uint8_t* is_dir);
// Every entry the pattern matches, from one listing of its folder (file_find_nth lists the
// folder again for each n): for walks over a whole folder.
std::vector<plat_dir_entry> file_find_all(const char* pattern, int absolute);
using file_walk_fn = void (*)(void* ctx, const char* name);
int file_walk(const char* folder, void* ctx, file_walk_fn fn, int absolute);
uint32_t file_drives();
void file_current_dir(char* buf, size_t size);
int file_has_ext(const char* name, const char* ext);
void file_copy_with_ext(char* out, size_t out_size, const char* name, const char* replacement);
void file_set_ext(char* name, size_t name_size, const char* replacement);
int file_name_part(const char* path, char* out, size_t out_size);
void file_dir_part(char* out, size_t out_size, const char* path);

// A disk path as found when it has no exact match: each component that has none replaced by the
// first entry of its folder (in byte order) that matches it without regard to ASCII case. The
// path as given when it exists; false (out empty) when no match is found or it does not fit.
bool file_case_blind_path(const char* path, char* out, size_t out_size);
// Name folding: lower-case A-Z and turn '\' into '/'. Cut to out_size.
void file_fold_name(char* out, size_t out_size, const char* name);
// True when the name is an absolute path.
bool file_is_absolute(const char* name);
// True when a name from outside (OSC, MIDI, their event lines) stays inside the data folders:
// no "..", not absolute.
bool file_name_is_confined(const char* name);

// Line readers: a line longer than the buffer keeps its head; the rest is skipped (logged).
int file_read_line(int fd, char* buf, int size, int trim);
int file_read_line_mem(const char* text, int32_t size, int32_t* position, char* buf, int buf_size,
                       int trim);

struct line_reader {
  const uint8_t* buffer;
  int fd;
  int32_t chunk_size;
  int32_t loaded;
  int32_t position;
  int32_t total_size;
  uint8_t from_memory;
};
void line_reader_init_mem(line_reader* r, const void* text, int32_t size);
// Reads an open handle in chunks of chunk_size through the caller's writable `chunk` buffer.
void line_reader_init_fd(line_reader* r, int fd, uint8_t* chunk, int32_t chunk_size,
                         int32_t total_size);
int file_buf_read_line(line_reader* r, char* buf, int size);
