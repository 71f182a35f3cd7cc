#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/cfg.h"
#include "core/globals.h"
#include "platform/plat_file.h"

log_node log_head{nullptr, nullptr, nullptr};
std::atomic<log_node*> log_tail{&log_head};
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
std::mutex log_lock;
std::atomic<log_caption_fn> caption_sink{nullptr};
std::atomic<bool> to_stderr{false};

// Appends one finished line; steps 3 to 8 of the log's append.
void log_append(const char* line) {
  if (log_failed.load(std::memory_order_acquire)) return;
  const char* caption = nullptr;
  {
    std::lock_guard<std::mutex> g(log_lock);
    uint8_t i = log_spin_index.load(std::memory_order_relaxed);
    caption = log_spinner[i];
    log_spin_index.store(static_cast<uint8_t>((i + 1) % 5), std::memory_order_relaxed);

    log_node* tail = log_tail.load(std::memory_order_relaxed);
    size_t n = std::strlen(line);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (!copy) {
      log_failed.store(1, std::memory_order_release);
      return;
    }
    std::memcpy(copy, line, n + 1);
    auto* node = static_cast<log_node*>(std::malloc(sizeof(log_node)));
    if (!node) {
      std::free(copy);
      log_failed.store(1, std::memory_order_release);
      return;
    }
    *node = {nullptr, tail, nullptr};
    tail->text = copy;
    tail->next = node;
    // Readers follow the list without the lock: publish the tail only when the node is whole.
    log_tail.store(node, std::memory_order_release);
    if (to_stderr.load(std::memory_order_relaxed)) std::fprintf(stderr, "%s\n", line);
  }
  if (!eng_ready.load(std::memory_order_relaxed)) {
    if (log_caption_fn fn = caption_sink.load(std::memory_order_acquire)) fn(caption);
  }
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

void log_set_caption_sink(log_caption_fn fn) { caption_sink.store(fn, std::memory_order_release); }
void log_set_stderr(bool on) { to_stderr.store(on, std::memory_order_relaxed); }

const char* log_newest() {
  log_node* t = log_tail.load(std::memory_order_acquire);
  return t->prev ? t->prev->text : nullptr;
}

void log_for_each(void (*fn)(const char*, void*), void* ctx) {
  log_node* end = log_tail.load(std::memory_order_acquire);
  for (log_node* n = &log_head; n != end; n = n->next) fn(n->text, ctx);
}

int log_count() {
  int c = 0;
  log_for_each([](const char*, void* p) { ++*static_cast<int*>(p); }, &c);
  return c;
}
