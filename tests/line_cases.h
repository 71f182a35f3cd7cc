// Tables of parameter lines for the source tests: each line sent to the source in turn, then
// what it left checked, the line named on a failure.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace testsup {
// A line and the value it leaves; `index` says where read() looks (a field's place, or unused).
struct line_value {
  const char* line;
  int32_t index;
  int32_t want;
};

// load(line) sends each line; read(index) gives the value it left.
template <class Load, class Read>
void expect_line_values(std::span<const line_value> cases, Load load, Read read) {
  for (const line_value& c : cases) {
    load(c.line);
    EXPECT_EQ(read(c.index), c.want) << c.line;
  }
}

// A line and the saved line it leaves at place `at` of the source's saved lines.
struct line_saved {
  const char* line;
  size_t at;
  const char* saved;
};

// load(line) sends each line; save() gives the source's saved lines after it.
template <class Load, class Save>
void expect_lines_saved(std::span<const line_saved> cases, Load load, Save save) {
  for (const line_saved& c : cases) {
    load(c.line);
    const auto lines = save();
    ASSERT_LT(c.at, lines.size()) << c.line;
    EXPECT_EQ(lines[c.at], c.saved) << c.line;
  }
}
}  // namespace testsup
