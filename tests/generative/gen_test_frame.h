// A small screen for the generative sources' tests: sets screen_width x screen_height, holds a
// frame with one spare row, and sends messages to a source procedure with a row's block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "sources/host/source_host.h"

namespace gentest {
std::vector<std::string>& saved_lines();

class SmallScreen {
 public:
  SmallScreen(int32_t w, int32_t h) : old_w_(screen_width), old_h_(screen_height) {
    screen_width = w;
    screen_height = h;
    frame.assign(static_cast<size_t>(w) * (h + 1), 0xDEADBEEFu);
  }
  ~SmallScreen() {
    screen_width = old_w_;
    screen_height = old_h_;
  }
  SmallScreen(const SmallScreen&) = delete;
  SmallScreen& operator=(const SmallScreen&) = delete;

  // Sends one message with `params` as the row's copy; returns the context for its answers.
  source_ctx send(source_proc proc, int32_t msg, void* params, int32_t step = 0,
                  const char* line = nullptr, uint8_t row = 0);
  uint32_t at(int32_t x, int32_t y) const { return frame[static_cast<size_t>(y) * screen_width + x]; }
  // Pixels of the visible frame that are not 0.
  int32_t lit() const;

  std::vector<uint32_t> frame;

 private:
  int32_t old_w_, old_h_;
};
}  // namespace gentest
