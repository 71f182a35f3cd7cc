// Brace macros: whatever the value, expansion stays in its buffers, a rewritten value holds at
// most 79 characters, runs stay within 20,480 events and never go before the event's time.
// Played out (macros after the first expand as their products play), everything the line makes
// stays within the same 20,480 events, and each walk plays at most its budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/control.h"
#include "core/script_define.h"
#include "core/rng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  const std::string value(reinterpret_cast<const char*>(data), size);
  eng_srand(1);
  rec_clear();
  script_define_clear();
  script_define_add("beat", 500);
  script_vars_clear();
  script_set_var("title", "hello,{rnd,1,2}");
  rec_insert(1000, "e", value.c_str(), 0);
  rec_expand_event(&rec_list.head);
  const char* v = rec_list.head.value;
  if (!v) std::abort();
  if (std::strcmp(v, value.c_str()) != 0 && std::strlen(v) > 79) std::abort();
  size_t count = 0;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    if (e->time < 1000 || ++count > 20481) std::abort();
  rec_clear();
  rec_insert(1000, "e", value.c_str(), 0);
  int walks = 0;
  do {
    rec_play_due(INT32_MAX, nullptr, nullptr);
    if (rec_walk_played > rec_walk_budget || ++walks > 8) std::abort();
  } while (rec_walk_played > 0);
  count = 0;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    if (++count > static_cast<size_t>(rec_expand_max) + 1) std::abort();
  rec_clear();
  script_vars_clear();
  script_define_clear();
  return 0;
}
