#include "sources/scenes/scene_colours.h"

tool_colour tool_colours[6];
dot_set_t dot_set[3];

namespace {
void start_values() {
  for (tool_colour& c : tool_colours) c = tool_colour{255, 255, 255, 0};
  for (dot_set_t& d : dot_set) d = dot_set_t{0, 8, 0, 5000, 0, 0, 0, 5000, 0, 0};
}
// Static storage starts with the documented values, before any message.
const bool started = (start_values(), true);
}  // namespace

void colours_reset() {
  (void)started;
  start_values();
}
