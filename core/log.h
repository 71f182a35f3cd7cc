// The engine's log: an in-memory ring of the newest lines, so no flood of lines (a program
// that logs in a loop) can grow the engine's memory. A line equal to the newest one is folded
// into it with a count. Any thread may write; readers take copies under the same lock, since
// a kept line is freed when the ring drops it.
#pragma once
#include <atomic>
#include <cstdint>

// Lines kept; the oldest goes when one more comes.
constexpr int log_capacity = 16384;
// A copied line: up to 259 characters, a fold's " (repeated N times)" and the terminator.
constexpr int log_line_max = 288;

extern std::atomic<int32_t> log_failed;
extern std::atomic<uint8_t> log_spin_index;
extern const char* const log_spinner[5];

// printf-style; the line is cut at 259 characters.
void log_msg(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// One value formatted into 127 characters; the result is appended as it is.
void log_fmt(const char* fmt, int32_t value);
void log_fmt(const char* fmt, const char* value);
void log_banner();

// Where the caption animation goes while the engine is not ready. Called after the log lock is
// released, so a window owner that logs itself can never deadlock. Null: no caption.
using log_caption_fn = void (*)(const char* text);
void log_set_caption_sink(log_caption_fn fn);

// Copies every line to standard error too (the "log" configuration key); a fold shows there
// as one "(repeated N times)" line once a different line comes.
void log_set_stderr(bool on);
// A line the operator must see with or without "log" (a refused configuration or data pack):
// logged, and on standard error once, by the copy when it is on, else here.
void log_always(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The lines logged since `mark` (a log_count() value) onto standard error too, unless the copy
// is on and so put them there already.
void log_always_since(int mark);

// Lines logged so far, each call counted (folded and dropped ones too). Readers compare it with
// the value they last showed to learn that the log changed.
uint64_t log_serial();
int log_count();  // the same, as a mark for log_for_each_since
// For the screens: copies up to `max` kept lines, newest first, after skipping the `skip`
// newest; a fold shows once, ending in " (repeated N times)" with N its calls. Returns how many
// were copied.
int log_copy_newest(int skip, int max, char (*out)[log_line_max]);
// A copy of the newest call's line (valid until this thread calls again), or null when none.
const char* log_newest();
// Calls fn once for each call still kept, folded ones one by one, from the oldest; fn runs
// without the lock, on copies.
void log_for_each(void (*fn)(const char* line, void* ctx), void* ctx);
// The same for the calls made at or after `mark`, a log_count() value.
void log_for_each_since(int mark, void (*fn)(const char* line, void* ctx), void* ctx);
