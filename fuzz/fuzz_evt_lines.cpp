// Event lines, one a line ("name,value" or a bare name), through the interpreter: whatever the
// text, nothing reads or writes outside its buffers and every mixer text stays terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "control/evt_apply.h"
#include "core/globals.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"
#include "mixer/overlays/overlay_gen.h"
#include "sources/host/source_host.h"

namespace {
// The search stops at mix_text_len bytes, so a text with no terminator aborts here; t must point
// to a buffer of at least that size.
void check_text(const char* t) {
  if (std::memchr(t, 0, mix_text_len) == nullptr) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // One process runs many inputs, so mixer and rows are set up again before the first event.
  mix_reset();
  src_rows_init();
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(lines, line);) {
    const size_t comma = line.find(',');
    // Only the first comma splits: "a,b,c" gives name "a" and value "b,c". With no comma, find
    // returns npos and substr takes the whole line.
    std::string name = line.substr(0, comma);
    std::string value = comma == std::string::npos ? std::string() : line.substr(comma + 1);
    rec_event ev{};
    ev.name = name.data();
    // A bare name passes a null value, while "name," passes an empty text, so evt_apply meets both
    // cases.
    ev.value = comma == std::string::npos ? nullptr : value.data();
    evt_apply(&ev);
  }
  eng_state = 0;
  const mixer_state& s = mix_state;
  for (int f = 0; f < 3; ++f) {
    fader_refs r = mix_fader(f);
    check_text(r.state->name);
    check_text(r.state->param);
    for (int i = 0; i < mix_history_len; ++i) {
      check_text(r.seq[i]);
      check_text(r.param_seq[i]);
    }
    // An index equal to mix_history_len is already one past the last slot.
    if (*r.seq_index < 0 || *r.seq_index >= mix_history_len) std::abort();
  }
  check_text(s.blur_method);
  for (int i = 0; i < mix_history_len; ++i) check_text(s.blur_method_history[i]);
  if (s.blur_method_history_pos < 0 || s.blur_method_history_pos >= mix_history_len) std::abort();
  overlay_gen_reset();
  mix_logo_screen = 0;
  return 0;
}
