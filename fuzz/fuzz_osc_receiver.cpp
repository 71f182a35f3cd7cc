// The OSC receiver's datagram step: the bytes are split into datagrams at each "|#|" (raw or
// ",s" forms, other addresses, sequences, time prefixes, long texts), each handed on at a
// moving engine time. Every inserted event has an OSC origin, a name of 1..128 characters
// without a comma and is not yet played; nothing reads past a datagram.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "control/control.h"
#include "control/osc.h"
#include "core/clock.h"
#include "core/log.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  log_set_stderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  rec_clear();
  osc_seq_time = -1;
  eng_time_ms = 1000;
  size_t start = 0;
  while (start <= size) {
    const void* sep = size - start >= 3 ? memmem(data + start, size - start, "|#|", 3) : nullptr;
    const size_t end = sep ? static_cast<size_t>(static_cast<const uint8_t*>(sep) - data) : size;
    // An exactly sized copy: a read past the datagram is caught.
    std::vector<uint8_t> d(data + start, data + end);
    osc_on_datagram(d.empty() ? nullptr : d.data(), static_cast<int32_t>(d.size()));
    eng_time_ms += 7;
    if (!sep) break;
    start = end + 3;
  }
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
    const size_t n = std::strlen(e->name);
    check(n >= 1 && n <= 128 && !std::strchr(e->name, ',') && !rec_is_played(e));
    check(e->origin == rec_origin_osc);
  }
  rec_clear();
  osc_seq_time = -1;
  return 0;
}
