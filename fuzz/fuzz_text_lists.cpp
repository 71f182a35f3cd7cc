// The text sources' list lines and poem texts: every line parsed for both folders (names kept
// inside them, fields cut to their records), then the bytes split into poem words.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/log.h"
#include "sources/scenes/text/poemviz.h"
#include "sources/scenes/text/text_list.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  log_failed.store(1);  // the log only grows: keep the refused-name lines out of memory
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start).substr(0, text_line_size - 2);
    for (const char* folder : {"banner", "poemviz"}) {
      text_entry e{};
      if (text_list_parse(line.c_str(), folder, "fuzz", &e) != 0) continue;
      if (std::strlen(e.path) >= text_field_size || std::strlen(e.name) >= text_name_size ||
          std::strlen(e.font) >= text_field_size || !text_name_confined(e.path))
        __builtin_trap();
    }
    start = end + 1;
  }
  text_entry t{};
  int32_t count = 0;
  poem_word* words = poemviz_split(data, static_cast<int32_t>(size), t, &count);
  for (poem_word* w = words; w; w = w->next)
    if (w->length > 2 * poem_word_max || w->length <= 0) __builtin_trap();
  poemviz_words_free(words);
  return 0;
}
