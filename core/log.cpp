/*
 * Keeps the newest log lines in a fixed ring and can copy them to standard error. The logging
 * calls format into a stack buffer and end in log_append, which under log_lock counts a repeat
 * into the newest entry or stores a heap copy. Each stored call advances a serial, so readers can
 * ask for what came after an earlier mark although repeats share an entry. Readers get copies,
 * because a later line may free the ring's text.
 */
#include "core/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/cfg.h"
#include "core/globals.h"
#include "platform/plat_file.h"

std::atomic<int32_t> log_failed{0};
std::atomic<uint8_t> log_spin_index{0};
const char* const log_spinner[5] = {
    "<-------",
    " --              --",
    " || << -------- >>",
    "           > -- >",
    " < --- < --- <",
};

namespace {
// One kept line and the run of calls that logged it: a run's calls are consecutive, since a
// different line ends it.
struct kept_line {
  // Heap copy owned by the ring, freed when the full ring drops the line.
  char* text;
  uint32_t calls;  // 1, or more when equal lines were folded into it
  uint64_t first;  // serial of its first call
};

// The ring and its counters belong to log_lock.
std::mutex log_lock;
kept_line ring[log_capacity];
int32_t oldest = 0, kept = 0;
// The serial the next call gets; written under log_lock, atomic so that log_serial can read it
// without the lock.
std::atomic<uint64_t> serial{0};
std::atomic<log_caption_fn> caption_sink{nullptr};
std::atomic<bool> to_stderr{false};

// The copy on standard error never waits for a reader: a stream that takes nothing drops the
// line (counted by the platform), and the engine goes on.
void echo_line(const char* text, size_t n) {
  std::string out(text, n);
  out.push_back('\n');
  plat_write(2, out.data(), static_cast<int64_t>(out.size()));
}

// i counts from the oldest line, and i == kept is the slot for the next one; the caller holds
// log_lock.
kept_line& kept_at(int32_t i) { return ring[(oldest + i) % log_capacity]; }

void show_line(const kept_line& k, char* out) {
  if (k.calls > 1)
    std::snprintf(out, log_line_max, "%s (repeated %u times)", k.text, k.calls);
  else
    std::snprintf(out, log_line_max, "%s", k.text);
}

// Appends one finished line, or counts it into the newest when it is the same text.
void log_append(const char* line) {
  if (log_failed.load(std::memory_order_acquire)) return;
  const char* caption = nullptr;
  {
    std::lock_guard<std::mutex> g(log_lock);
    uint8_t i = log_spin_index.load(std::memory_order_relaxed);
    caption = log_spinner[i];
    log_spin_index.store(static_cast<uint8_t>((i + 1) % 5), std::memory_order_relaxed);

    const uint64_t s = serial.load(std::memory_order_relaxed);
    const bool echo = to_stderr.load(std::memory_order_relaxed);
    kept_line* newest = kept ? &kept_at(kept - 1) : nullptr;
    // A count at its maximum starts a new entry instead of wrapping to 0.
    if (newest && newest->calls < UINT32_MAX && std::strcmp(newest->text, line) == 0) {
      ++newest->calls;
    } else {
      const size_t n = std::strlen(line);
      // Copied before the ring changes, so a failed allocation leaves the kept lines as they were.
      char* copy = static_cast<char*>(std::malloc(n + 1));
      if (!copy) {
        log_failed.store(1, std::memory_order_release);
        return;
      }
      std::memcpy(copy, line, n + 1);
      // Repeats are not echoed as they come; their total follows when a different line ends the
      // run: A, A, A, B gives A, (repeated 3 times), B.
      if (echo && newest && newest->calls > 1) {
        char folded[40];
        const int k = std::snprintf(folded, sizeof folded, "(repeated %u times)", newest->calls);
        if (k > 0) echo_line(folded, std::min(static_cast<size_t>(k), sizeof folded - 1));
      }
      // Without this step kept_at(kept) would wrap onto the oldest slot and lose its text.
      if (kept == log_capacity) {
        std::free(ring[oldest].text);
        oldest = (oldest + 1) % log_capacity;
        --kept;
      }
      kept_at(kept) = {copy, 1, s};
      ++kept;
      if (echo) echo_line(line, n);
    }
    serial.store(s + 1, std::memory_order_release);
  }
  // Called after log_lock is released, so a sink that reads the log doesn't deadlock.
  if (!eng_ready.load(std::memory_order_relaxed)) {
    if (log_caption_fn fn = caption_sink.load(std::memory_order_acquire)) fn(caption);
  }
}

// Copies of the kept runs with calls at or after `from`: text and how many of those calls.
std::vector<std::pair<std::string, uint64_t>> runs_since(uint64_t from) {
  std::vector<std::pair<std::string, uint64_t>> out;
  std::lock_guard<std::mutex> g(log_lock);
  for (int32_t i = 0; i < kept; ++i) {
    const kept_line& k = kept_at(i);
    const uint64_t end = k.first + k.calls;
    // A run with first 10 and 5 calls ends at 15; from 12, 3 of its calls count.
    if (end > from) out.emplace_back(k.text, end - std::max(k.first, from));
  }
  return out;
}
}  // namespace

void log_msg(const char* fmt, ...) {
  if (log_failed.load(std::memory_order_acquire)) return;
  char line[260];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  log_append(line);
}

// fmt may hold one conversion at most, for an int32_t; the compiler's format checks are off here.
void log_fmt(const char* fmt, int32_t value) {
  if (log_failed.load(std::memory_order_acquire)) return;
  char line[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  std::snprintf(line, sizeof line, fmt, value);
#pragma GCC diagnostic pop
  log_append(line);
}

void log_fmt(const char* fmt, const char* value) {
  if (log_failed.load(std::memory_order_acquire)) return;
  char line[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  std::snprintf(line, sizeof line, fmt, value ? value : "(null)");
#pragma GCC diagnostic pop
  log_append(line);
}

void log_banner() {
  static const char stars[] = "************************************************";
  log_msg("%s", stars);
  log_msg("%s", "*     SORMANDELIX  real-time visuals engine    *");
  log_msg("%s", "*        live video mixing for the stage       *");
  char pad[64];
  int vlen = static_cast<int>(std::strlen(app_version));
  // The 11 characters of "0.1.0-linux" leave 23 blanks; a version longer than 34 gets none, which
  // keeps pad in bounds.
  int n = 34 - vlen;
  if (n < 0) n = 0;
  std::memset(pad, ' ', static_cast<size_t>(n));
  pad[n] = 0;
  log_msg("*     build: %s%s*", app_version, pad);
  int clen = static_cast<int>(std::strlen(cfg_file_name));
  n = 33 - clen;
  if (n < 0) n = 0;
  std::memset(pad, ' ', static_cast<size_t>(n));
  pad[n] = 0;
  log_msg("*    config: %s%s *", cfg_file_name, pad);
  plat_local_time t = plat_now_local();
  log_msg("* execution: %02d/%02d/%02d * %02d:%02d:%02d               *", t.month, t.day,
          t.year % 100, t.hour, t.minute, t.second);
  log_msg("%s", stars);
}

// Doesn't test log_failed: with the echo off the line still goes to standard error after storing
// has failed.
void log_always(const char* fmt, ...) {
  char line[260];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  log_append(line);
  if (!to_stderr.load(std::memory_order_relaxed)) echo_line(line, std::strlen(line));
}

void log_always_since(int mark) {
  if (to_stderr.load(std::memory_order_relaxed)) return;
  for (const auto& [text, calls] : runs_since(static_cast<uint64_t>(std::max(mark, 0))))
    for (uint64_t c = 0; c < calls; ++c) echo_line(text.c_str(), text.size());
}

void log_set_caption_sink(log_caption_fn fn) { caption_sink.store(fn, std::memory_order_release); }
void log_set_stderr(bool on) { to_stderr.store(on, std::memory_order_relaxed); }

uint64_t log_serial() { return serial.load(std::memory_order_acquire); }
int log_count() { return static_cast<int>(log_serial()); }

int log_copy_newest(int skip, int max, char (*out)[log_line_max]) {
  std::lock_guard<std::mutex> g(log_lock);
  int got = 0;
  // Newest first; skip and max count entries, so a folded run counts once.
  for (int32_t i = kept - 1 - std::max(skip, 0); i >= 0 && got < max; --i) show_line(kept_at(i), out[got++]);
  return got;
}

const char* log_newest() {
  // Per thread, so the result lasts until the same thread calls again, whatever others log
  // meanwhile.
  thread_local char line[log_line_max];
  std::lock_guard<std::mutex> g(log_lock);
  if (!kept) return nullptr;
  std::snprintf(line, sizeof line, "%s", kept_at(kept - 1).text);
  return line;
}

void log_for_each(void (*fn)(const char*, void*), void* ctx) { log_for_each_since(0, fn, ctx); }

// fn runs on copies without the lock, so it may log; such lines are not visited in this pass. A
// folded run calls fn once per logged call.
void log_for_each_since(int mark, void (*fn)(const char*, void*), void* ctx) {
  for (const auto& [text, calls] : runs_since(static_cast<uint64_t>(std::max(mark, 0))))
    for (uint64_t c = 0; c < calls; ++c) fn(text.c_str(), ctx);
}
