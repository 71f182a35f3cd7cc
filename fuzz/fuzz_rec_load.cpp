// Records files: whatever the bytes (CR-only line ends, byte-order marks, UTF-16, stamps of
// letters), the list comes back linked both ways and ending in its spare, every event named,
// and no more events than lines. The same bytes as a file larger than a whole read (the bound
// lowered) are read in pieces as the walk plays them, in pieces of one to eight lines and reads
// of one to thirteen bytes: the walk
// always gets to the end of the file, and the list it reads is the one a whole read gives (for a
// text without macros, which the walk expands); a file refused as no take leaves the list
// empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/rec_take.h"
#include "core/script_define.h"
#include "fuzz/fuzz_tempdir.h"

namespace {
// The list as (time, name, value) lines; aborts on a broken link or more events than `most`.
std::vector<std::string> list_lines(size_t most) {
  std::vector<std::string> out;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
    if (!e->name || !e->next || e->next->prev != e || out.size() >= most) std::abort();
    out.push_back(std::to_string(e->time) + "," + e->name + (e->value ? std::string(",") + e->value : ""));
  }
  if (rec_list.tail->next || rec_list.tail->name) std::abort();
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("sorm-fuzz-recload-");
  std::filesystem::create_directories("dat");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  script_define_clear();
  rec_load_text(text.c_str(), static_cast<int32_t>(text.size()));
  size_t lines = 1;
  // CR alone ends a line too (CR LF counts twice: still a bound).
  for (char c : text) lines += c == '\n' || c == '\r' || c == 0x0F;
  const std::vector<std::string> whole = list_lines(lines);
  // The walk must cope with whatever order the file gave.
  rec_play_due(INT32_MAX, nullptr, nullptr);
  rec_clear();

  // The same bytes read in pieces.
  FILE* f = std::fopen("dat/f.ctl", "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  script_define_clear();
  rec_whole_max = 32;
  rec_piece_lines = size ? 1 + data[0] % 8 : 1;
  rec_piece_read_step = size > 1 ? 1 + data[1] % 13 : 1;
  const int read = rec_load_file("f.ctl");
  // Each walk plays all that is due (a take's seek line ends a walk) and reads on when it has.
  for (size_t w = 0; rec_piece_active(); ++w) {
    if (w > 2 * lines + 8) std::abort();
    rec_play_due(INT32_MAX, nullptr, nullptr);
  }
  const std::vector<std::string> pieces = list_lines(lines);
  // (The walk expands macros in place and adds what they make: a text with none compares.)
  if (read == 1 && text.find('{') == std::string::npos && pieces != whole) std::abort();
  if (read == 0 && !pieces.empty()) std::abort();
  rec_whole_max = int64_t{64} << 20;
  rec_piece_lines = 65536;
  rec_piece_read_step = int64_t{1} << 20;
  rec_piece_close();
  rec_clear();
  script_define_clear();
  return 0;
}
