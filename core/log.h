// The engine's log: an in-memory list of lines that only grows.
// Any thread may write; readers walk from log_tail->prev backwards without a lock.
#pragma once
#include <atomic>
#include <cstdint>

struct log_node {
  char* text;       // null in the empty tail node
  log_node* prev;   // null in the first node
  log_node* next;   // null in the tail node
};

extern log_node log_head;
extern std::atomic<log_node*> log_tail;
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

// Copies every line to standard error too (the "log" configuration key).
void log_set_stderr(bool on);

// The newest line, or null when nothing was logged.
const char* log_newest();
// Calls fn for each line from the oldest; for tests and the console dump.
void log_for_each(void (*fn)(const char* line, void* ctx), void* ctx);
// Number of lines logged so far (walks the list).
int log_count();
