// Small test sources and a test post-effect chain that record every message they get.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sources/host/source_host.h"

namespace srctest {
// Registry places the tests borrow (saved and restored; their own entries are not needed).
constexpr int32_t paint_index = 0;   // "paint": fills the frame with its row's colour
constexpr int32_t closer_index = 2;  // "closer": asks to close during render
constexpr int32_t chain_block_size = 2288;

// The paint source's block: the colour it draws with (plus the row) and the last time step.
struct paint_block {
  uint32_t colour;
  int32_t last_step;
};

// One line per message: "<name>:<msg>:<row>"; messages without row fields end in ":-".
std::vector<std::string> trace_take();
void trace_clear();
// Installs the two sources and the chain; restores the table and the chain on destruction.
class TestSources {
 public:
  TestSources();
  ~TestSources();
  TestSources(const TestSources&) = delete;
  TestSources& operator=(const TestSources&) = delete;

 private:
  source_entry saved_[2];
  source_proc saved_chain_;
};

// The test chain's stage block: byte 0 the mark it writes, byte 1 the stage it chains to
// (0xFF none). At message 4 it writes its mark into the frame's pixel number `stage`.
uint8_t* chain_live();
// The first four bytes of the block the closer source last got with message 7.
extern uint32_t closer_closed_with;
// When set, the paint source asks for ticks at message 1.
extern bool paint_wants_ticks;
}  // namespace srctest
