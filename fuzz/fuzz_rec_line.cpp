// Typed event lines: whatever the text, parsing stays inside the line, every inserted event has
// a name of 1..128 characters without a comma, not yet played; "eof" (any case) is the only way
// to a 0 result, and a line over the length limit inserts nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/control.h"
#include "control/rec_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 2048) return 0;
  const int list = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string lower = text;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  const bool has_eof = lower.find("eof") != std::string::npos;
  int32_t time = (data[0] & 2) ? INT32_MAX - 5 : 1000;
  rec_clear();
  std::string line = text;
  const int result = rec_parse_line(&time, line.data(), list);
  if (result == 0 && !has_eof) std::abort();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool over = text.size() > static_cast<size_t>(rec_line_max) &&
                    text.find('\0') == std::string::npos && !blank(text.front()) &&
                    !blank(text.back());
  if (over && rec_list.tail != &rec_list.head) std::abort();
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next) {
    const size_t n = e->name ? std::strlen(e->name) : 0;
    if (n < 1 || n > 128 || std::strchr(e->name, ',') || rec_is_played(e)) std::abort();
  }
  rec_clear();
  return 0;
}
