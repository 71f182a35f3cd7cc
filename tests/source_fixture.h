// A source in a mixer row of a headless engine run, for the tests of any folder: a scratch
// folder holding the build's data pack and whatever files the test writes first, the clock
// on fixed 40 ms steps, and the row's parameter lines, keys and knob deltas sent straight to
// its source while the engine waits between frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace testsup {
// The parameter lines a row's source saves, and those lines sent back into a row.
std::vector<std::string> row_save_lines(int32_t row);
void row_load_lines(int32_t row, const std::vector<std::string>& lines);

struct source_run_options {
  int width = 64, height = 48;
  int render_mode = 0;
  std::string ini;  // more configuration lines, each ending in '\n'
};

class SourceRun {
 public:
  // The folder is made here; write files into it, then start().
  SourceRun() = default;
  ~SourceRun();
  SourceRun(const SourceRun&) = delete;
  SourceRun& operator=(const SourceRun&) = delete;

  const std::string& folder() const { return dir_.path(); }
  // Starts the engine with the source called `name` switched on and loads it into `row`; false
  // when either fails.
  bool start(const char* name, int row = 0, const source_run_options& opt = {});
  int row() const { return row_; }
  // Runs n frames; returns how many ran.
  int frames(int n);
  // The row's picture of the last frame.
  const uint32_t* picture() const;
  size_t pixels() const;

  void line(const std::string& l) const { row_load_lines(row_, {l}); }
  void lines(const std::vector<std::string>& l) const { row_load_lines(row_, l); }
  std::vector<std::string> save() const { return row_save_lines(row_); }
  // A key pressed (kind 2) with Ctrl held or not.
  void key(uint8_t k, uint8_t ctrl = 0) const;
  // The row's relative knob k (0..7) turned by delta.
  void knob(int k, int delta) const;

 private:
  ScratchDir dir_;
  int row_ = 0;
  bool running_ = false;
};
}  // namespace testsup
