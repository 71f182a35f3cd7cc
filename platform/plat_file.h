// Files, folders, clocks and the processor, as the engine sees them.
// The engine never calls the operating system directly; it calls these.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Byte handles: -1 for none. Files are always binary.
// Opens a regular file for reading, as plat_open_read_regular does: a FIFO, device or folder
// gives -1 at once. Every file the engine reads is a regular one.
int plat_open_read(const char* path);
// What a path names.
enum plat_file_kind : int {
  plat_kind_missing = 0,  // nothing there (or no access)
  plat_kind_regular,
  plat_kind_folder,
  plat_kind_fifo,
  plat_kind_device,       // character or block device
  plat_kind_other,        // socket and the like
};
// Opens a regular file for reading; any other kind is refused (-1) without waiting: the open
// never blocks, so a FIFO without a writer cannot hold the caller. *kind says what was found.
int plat_open_read_regular(const char* path, plat_file_kind* kind);
// A stdio stream on a regular file only, opened without blocking (mode as fopen's). A mode that
// creates makes the file where nothing stands; any other kind at the name gives null.
std::FILE* plat_fopen_regular(const char* path, const char* mode);
// Created files get 0666 less the umask, as other programs' files do, and are never opened
// through a symbolic link at their name.
// Creates a new file for reading and writing; -1 when the name exists (even as a link).
int plat_create_new(const char* path);
// Opens a new file for writing in place of a file or a symbolic link at the name (removed
// first, never written through); a device there is opened as it is.
int plat_open_write_trunc(const char* path);
// Opens for appending, creating the file when missing; a symbolic link at the name is refused.
int plat_open_append(const char* path);
int64_t plat_read(int fd, void* buf, int64_t n);   // bytes read, 0 at end, -1 on error
// Bytes plat_read has returned so far, on every thread: how a test sees that a file was not read.
int64_t plat_bytes_read();
int64_t plat_write(int fd, const void* buf, int64_t n);  // all bytes or -1
// All n bytes at offset `pos` (the file position stays); -1 on error.
int64_t plat_pwrite(int fd, const void* buf, int64_t n, int64_t pos);
// Cuts the file to `size` bytes; 0, or -1 on error.
int plat_truncate_fd(int fd, int64_t size);
// Writes that bypass the system's file cache (on) or go through it (off). While on, every
// write's buffer, length and offset are multiples of plat_direct_align. 1 when on afterwards;
// a file system that cannot do it leaves it off.
int plat_direct_io(int fd, int on);
constexpr int64_t plat_direct_align = 4096;
// Moves to `dist` bytes before the end; returns the new offset or -1.
int64_t plat_seek_from_end(int fd, int64_t dist);
int64_t plat_seek_set(int fd, int64_t pos);
int64_t plat_tell(int fd);
int64_t plat_file_size_fd(int fd);
// The status of an open file.
struct plat_file_status {
  plat_file_kind kind = plat_kind_missing;
  int64_t size = 0;
  int64_t modified_s = 0;  // seconds since 1970
  int64_t modified_ns = 0;  // the same time in nanoseconds
  uint32_t mode = 0;       // permission bits
  uint64_t device = 0, inode = 0;  // which file it is, whatever name it was opened by
};
int plat_file_status_fd(int fd, plat_file_status* out);  // 0, or -1 when it cannot be read
int plat_close(int fd);  // 0 or -1 (a failed close can mean lost data)

// Bytes an unprivileged writer may still use on the folder's file system; -1 when unknown.
int64_t plat_free_bytes(const char* folder);

int plat_chmod(const char* path, int mode);
int plat_unlink(const char* path);
int plat_mkdir_p(const char* path);  // 0 when the folder exists afterwards
bool plat_is_dir(const char* path);
// A regular file stands at the name (after symbolic links): what a reader that opens the name
// itself (a decoder library) tests first, so it never waits on a FIFO or reads a device.
bool plat_is_regular_file(const char* path);
bool plat_exists(const char* path);
// Something stands at the name, a dangling symbolic link included.
bool plat_name_taken(const char* path);

struct plat_dir_entry {
  std::string name;
  bool is_dir;
};
// Entries of a folder whose names match a pattern with '*' and '?' (case-insensitive, as
// the engine's names are), without "." and "..", sorted by name in byte order.
std::vector<plat_dir_entry> plat_list_dir(const char* folder, const char* pattern);

std::string plat_current_dir();

// Local calendar time.
struct plat_local_time {
  int year, month, day, hour, minute, second;
};
plat_local_time plat_now_local();

// Monotonic clocks.
uint64_t plat_perf_counter();
uint64_t plat_perf_frequency();
uint64_t plat_time_stamp_counter();
uint32_t plat_ms_now();

// CPUID: fills eax, ebx, ecx, edx for a leaf; all zero where the processor has no CPUID.
void plat_cpuid(uint32_t leaf, uint32_t regs[4]);
