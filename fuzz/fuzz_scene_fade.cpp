// The "fx_scene_fade" event value arrives from scripts, timelines and OSC: whatever it holds,
// a request names a kind of the table, its duration stays within the longest transition, and
// nothing is read past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mixer/transitions/transitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  mix_transition_state = 0;
  mix_transition_duration = 0;
  const int stored = mix_event_scene_fade(text.data());
  if (stored != (mix_transition_state == 1)) std::abort();
  if (stored) {
    if (mix_transition_index >= preset_transition_count) std::abort();
    if (mix_transition_duration > mix_transition_duration_max) std::abort();
  }
  // A text without a sign, '$' or digit at its start is no number: 0.
  const int32_t d = mix_transition_duration_text(text.data());
  const char c0 = text[0];
  if (d != 0 && !(c0 == '+' || c0 == '-' || c0 == '$' || c0 == ' ' || (c0 >= '0' && c0 <= '9') ||
                  (c0 >= '\t' && c0 <= '\r')))
    std::abort();
  if (mix_trans_stripe_shift_param(text.data()) > 1) std::abort();
  return 0;
}
