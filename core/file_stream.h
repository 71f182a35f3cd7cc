// A file written in order by a thread of its own: the caller fills a buffer and hands it over,
// the thread writes it while the caller fills the other one. Where the file system allows, the
// writes bypass the system's file cache (whole 4 KiB blocks; the bytes of a last part block wait
// for the next part or for the finish), so a long export neither copies every byte into the
// cache nor pushes other files out of it. The bytes on disk are the bytes appended.
#pragma once
#include <cstdint>

struct file_stream;

// Starts a stream that appends to fd from offset 0; parts are at most `part_max` bytes. The fd
// stays the caller's. Null when the buffers cannot be had.
file_stream* file_stream_open(int fd, int64_t part_max);
// Room for the next part of up to part_max bytes (waits while the thread still writes the
// buffer it lies in).
uint8_t* file_stream_reserve(file_stream* s);
// Hands the first n bytes of the reserved room over to be written.
void file_stream_commit(file_stream* s, int64_t n);
// Waits until every part handed over is written (the bytes held back for a whole block aside).
// 0 once a write has failed.
int file_stream_wait(file_stream* s);
// 1 once a write has failed: later parts are dropped.
int file_stream_failed(const file_stream* s);
// Bytes from the start of the file known to be written (all appended bytes after a good finish).
int64_t file_stream_good_bytes(const file_stream* s);
// Waits for every part, writes the bytes still held back and leaves the fd writing through the
// cache again. 1 when every byte was written.
int file_stream_finish(file_stream* s);
// Finishes when not yet finished, stops the thread and frees the stream.
void file_stream_close(file_stream* s);
// 1 while the stream's writes bypass the cache (tests).
int file_stream_direct(const file_stream* s);
// Tests: streams opened while set write whole blocks only, as direct ones do, even through
// the cache (file systems without direct writes still run that path).
extern int file_stream_blocks_always;
