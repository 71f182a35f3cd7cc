// Splits a fuzz input into '\n'-separated lines (the last one may be empty) and hands each to fn.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

template <typename Fn>
void fuzz_each_line(const uint8_t* data, size_t size, Fn&& fn) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    fn(line);
    start = end + 1;
  }
}
