// Typed event lines: whatever the text, parsing stays inside the line, every inserted event has
// a name of 1..128 characters without a comma, not yet played, and "EOF" is the only way to a 0 result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/control.h"
#include "control/rec_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int list = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool has_eof = text.find("EOF") != std::string::npos;
  int32_t time = (data[0] & 2) ? INT32_MAX - 5 : 1000;
  rec_clear();
  const int result = rec_parse_line(&time, text.data(), list);
  if (result == 0 && !has_eof) std::abort();
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next) {
    const size_t n = e->name ? std::strlen(e->name) : 0;
    if (n < 1 || n > 128 || std::strchr(e->name, ',') || e->played != 0) std::abort();
  }
  rec_clear();
  return 0;
}
