// Records files: whatever the bytes (CR-only line ends, byte-order marks, UTF-16, stamps of
// letters), the list comes back linked both ways and ending in its spare, every event named,
// and no more events than lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "control/control.h"
#include "core/script_define.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  script_define_clear();
  rec_load_text(text.c_str(), static_cast<int32_t>(text.size()));
  size_t lines = 1;
  // CR alone ends a line too (CR LF counts twice: still a bound).
  for (char c : text) lines += c == '\n' || c == '\r' || c == 0x0F;
  size_t count = 0;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
    if (!e->name || !e->next || e->next->prev != e || ++count > lines) std::abort();
  }
  if (rec_list.tail->next || rec_list.tail->name) std::abort();
  // The walk must cope with whatever order the file gave.
  rec_play_due(INT32_MAX, nullptr, nullptr);
  rec_clear();
  script_define_clear();
  return 0;
}
