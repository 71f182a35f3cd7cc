// Fuzzes the list-file reader over an in-memory text: a local list_file whose
// reader runs over the input (no pack, no file), a schema with every field type and small
// text buffers, the strict reader (comments, short records, records past the limit),
// cfg_list_parse on the whole input, and the writer on what was read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/listfile.h"
#include "fuzz/fuzz_tempdir.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Separate globals: the sanitizer's red zones sit between them, so an overflow of any buffer
// is caught.
uint8_t g_byte, g_ranged;
int32_t g_int, g_clamped;
char g_letter;
char g_quoted[12];
char g_text[6];
char g_wide[300];
uint8_t g_skipped;

list_field g_schema[] = {
    {list_byte, "byte", &g_byte, 0, 0, 0},
    {list_letter, "letter", &g_letter, 0, 0, 0},
    {list_quoted, "quoted", g_quoted, 0, 0, sizeof g_quoted},
    {list_int, "int", &g_int, 0, 0, 0},
    {list_text, "text", g_text, 0, 0, sizeof g_text},
    {list_byte, "ranged", &g_ranged, 3, 9, 0},
    {list_int, "clamped", &g_clamped, -512, 512, 0},
    {4, "skipped", &g_skipped, 0, 0, 0},
    {list_quoted, "wide", g_wide, 0, 0, sizeof g_wide},
    {list_end, nullptr, nullptr, 0, 0, 0},
};

void check_values() {
  check(strnlen(g_quoted, sizeof g_quoted) < sizeof g_quoted);
  check(strnlen(g_text, sizeof g_text) < sizeof g_text);
  check(strnlen(g_wide, sizeof g_wide) < sizeof g_wide);
  check(g_letter == 0 || (g_letter >= 'A' && g_letter <= 'Z'));
  check(g_ranged == 0 || (g_ranged >= 3 && g_ranged <= 9));
  check(g_clamped >= -512 && g_clamped <= 512);
  check(g_skipped == 0);
}

void clear_values() {
  g_byte = g_ranged = 0;
  g_int = g_clamped = 0;
  g_letter = 0;
  g_quoted[0] = g_text[0] = g_wide[0] = 0;
}

void fill_nothing(int32_t) {}
}  // namespace

// Works in a private temp folder (the writer's "dat/"), removed at exit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_list_");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  // Byte 0 is the record limit; the rest is the list text.
  int32_t limit = size > 0 ? data[0] % 40 : 0;
  std::vector<uint8_t> text(data + (size ? 1 : 0), data + size);
  text.push_back(0);  // file_load_max's texts end with a zero byte too
  int32_t len = static_cast<int32_t>(text.size() - 1);

  list_file list{};
  list.title = "FUZZ";
  list.folder = "fuzz/";
  list.default_name = "out.txt";
  list.limit = limit;
  list.text = text.data();
  list.size = len;
  line_reader_init_mem(&list.reader, text.data(), len);

  clear_values();
  int records = 0;
  while (cfg_list_read(&list, g_schema)) {
    check_values();
    ++records;
    check(records <= limit);
  }
  check(list.records_read == records);

  // The strict reader over the same text: only whole records, never past the limit.
  clear_values();
  line_reader_init_mem(&list.reader, text.data(), len);
  list.records_read = 0;
  int whole = 0;
  while (cfg_list_read_whole(&list, g_schema)) {
    check_values();
    ++whole;
    check(whole <= limit);
  }
  check(list.records_read == whole);
  list.text = nullptr;  // the buffer is ours, not the file layer's: never closed through it

  clear_values();
  cfg_list_parse(reinterpret_cast<const char*>(text.data()), g_schema);
  check_values();

  // The writer on the last parsed values (bounded lines; a few inputs only, it touches disk).
  if (size > 1 && (data[1] & 0x0f) == 0) cfg_list_write(&list, g_schema, 2, fill_nothing);
  return 0;
}
