// The standard output and error of the engine's process: no write to them ever waits for a
// reader or ends the process.
#pragma once
#include <cstdint>

// Ignores SIGPIPE and SIGXFSZ (a write past a file's size limit then fails), and puts a pipe of
// our own (its write end non-blocking) in place of each of fd 1 and 2 that is not a regular
// file; a thread per pipe passes the bytes on to the real stream and may wait there. When
// nobody reads the real stream our pipe fills up and the writers' bytes are dropped instead of
// holding them. At the process's end (and before an exec) what is queued gets a short time to
// reach the real streams, which then come back to fd 1 and 2. For the engine's own process
// only: tests and tools keep their streams. 1 taken over (also when called again), 0 when the
// pipes could not be made (the signals are ignored anyway).
int plat_streams_take();
// Puts the real streams back (what is queued gets a moment to go out first): before an exec.
// 1 when they had been taken over.
int plat_streams_hand_back();
// Bytes dropped so far on fd 1 (out) or 2: refused by a full or closed stream, or a file that
// can take no more.
int64_t plat_streams_dropped(int fd);
// Counts bytes a writer to fd 1 or 2 had to drop (plat_write does).
void plat_streams_count_dropped(int fd, int64_t bytes);
