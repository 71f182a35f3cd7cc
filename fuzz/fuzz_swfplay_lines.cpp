// Hand-written movie-list lines: any text, any length, fills at most the list and never
// writes past an entry's fields.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sources/media/swfplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  swfplay_set_start_dir("/s");
  swfplay_movie_count = swfplay_max_movies - 3;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    swfplay_parse_line(text.substr(start, end - start).c_str());
    start = end + 1;
  }
  if (swfplay_movie_count > swfplay_max_movies) __builtin_trap();
  for (int32_t i = 0; i < swfplay_movie_count; ++i)
    if (swfplay_movies[i].file[sizeof swfplay_movies[i].file - 1] != 0 &&
        std::char_traits<char>::length(swfplay_movies[i].file) >= sizeof swfplay_movies[i].file)
      __builtin_trap();
  swfplay_movie_count = 0;
  return 0;
}
