/*
 * Turns the text of a CSV file into the records that the renderer plays. btcriver_load_csv reads
 * the file, empties the table and hands the text to btcriver_parse_buffer, which cuts it into
 * lines for btcriver_parse_line. Once the lines are in, btcriver_spread_times shares out records
 * that carry the same second. The table's memory is allocated once and reused by later loads until
 * it is released.
 */
#include "sources/scenes/btcriver/btcriver_data.h"

#include <cstring>

#include "core/file.h"
#include "core/mem.h"
#include "sources/host/source_host.h"
#include "sources/scenes/btcriver/btcriver.h"

btcriver_table_t btcriver_table;

namespace {
constexpr int64_t kTableBytes = int64_t{btcriver_capacity} * static_cast<int64_t>(sizeof(btcriver_tx));

// Decimal: leading blanks, an optional sign, digits up to the first other character; held
// within 32 bits.
int32_t decimal(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  int64_t v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    if (v > 2147483648LL) v = 2147483648LL;
  }
  // The cap above is one more than INT32_MAX because the negative end needs it: 9999999999 gives
  // 2147483647 and -9999999999 gives -2147483648.
  v = negative ? -v : v;
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v);
}

// Field n of a line, cut to the 127 characters of its buffer; no trimming.
void field(const char* line, int n, char (&out)[128]) {
  const char* p = line;
  for (int i = 0; i < n; ++i) {
    p = std::strchr(p, ',');
    if (!p) {
      out[0] = 0;
      return;
    }
    ++p;
  }
  size_t len = 0;
  while (p[len] && p[len] != ',' && len < sizeof out - 1) {
    out[len] = p[len];
    ++len;
  }
  out[len] = 0;
}

// 1 + the sum of (code - '0') * (k + 1) over 32 characters; characters past the end of a short
// identifier count as '0'.
int64_t place_sum(const char* id, size_t from) {
  const size_t len = std::strlen(id);
  int64_t s = 1;
  for (size_t k = 0; k < 32; ++k) {
    // signed char gives bytes above 127 the same negative value on every platform. The identifier
    // 12 sums to 1 + 1 * 1 + 2 * 2 = 6.
    const int c = from + k < len ? static_cast<signed char>(id[from + k]) : '0';
    s += static_cast<int64_t>(c - 48) * static_cast<int64_t>(k + 1);
  }
  return s;
}

int32_t wrap(int64_t v, int32_t m) { return m > 0 ? static_cast<int32_t>(v % m) : 0; }
}  // namespace

bool btcriver_table_ready() {
  if (!btcriver_table.records && !mem_alloc(&btcriver_table.records, kTableBytes, 1)) return false;
  btcriver_table.count = 0;
  btcriver_table.spread_index = 0;
  return true;
}

void btcriver_table_release() {
  if (btcriver_table.records) mem_free(btcriver_table.records, kTableBytes);
  btcriver_table = btcriver_table_t{};
}

// Each line takes one record until the table is full, and later lines are dropped. A missing
// number reads as 0. The identifier's first 32 characters place the record in x and the next 32 in
// y.
void btcriver_parse_line(const char* line) {
  if (!btcriver_table.records || btcriver_table.count >= btcriver_capacity) return;
  char f0[128], f1[128], f7[128], f8[128], f9[128];
  field(line, 0, f0);
  field(line, 1, f1);
  field(line, 7, f7);
  field(line, 8, f8);
  field(line, 9, f9);
  btcriver_tx& r = btcriver_table.records[btcriver_table.count++];
  r = btcriver_tx{};
  r.time = decimal(f0);
  r.amount_a = decimal(f7);
  r.amount_b = decimal(f9);
  r.x = wrap(place_sum(f1, 0), screen_width);
  r.y = wrap(place_sum(f1, 32), screen_height);
  const int32_t s = static_cast<signed char>(f8[0]);
  // With x = 6 and the character 1, code 49, leading field 8, the shift is 294 at a width of 640.
  r.left_shift = wrap(static_cast<int64_t>(r.x) * s, screen_width);
}

void btcriver_spread_times() {
  btcriver_tx* t = btcriver_table.records;
  const int32_t n = btcriver_table.count;
  if (!t) return;
  int32_t a = btcriver_table.spread_index;
  while (a < n) {
    int32_t m = 0;
    while (a + m + 1 < n && t[a + m + 1].time == t[a].time) ++m;
    if (m > 0) {
      // The last run has no next record: it is spread as if the next came a second later.
      const int64_t gap = a + m + 1 < n ? int64_t{t[a + m + 1].time} - t[a].time : 1;
      const int64_t d = gap * 1000;
      for (int32_t k = 1; k <= m; ++k) {
        // Three records at second 100 with the next at 103 give m = 2 and d = 3000, so their
        // offsets are 0, 993 and 1993. With 200 records in one second the second record gets 5 - 7
        // = -2 and plays together with the first.
        const int64_t o = (k * d) / (m + 1) - 7;
        t[a + k].offset = static_cast<int32_t>(o > INT32_MAX ? INT32_MAX : o < INT32_MIN ? INT32_MIN : o);
      }
    }
    a += m + 1;
  }
  btcriver_table.spread_index = n;
}

void btcriver_parse_buffer(const char* text, int32_t size) {
  char line[btcriver_line_size];
  int32_t pos = 0;
  while (pos < size) {
    // A 0x0F first on a line ends the reading; elsewhere it ends the line.
    if (text[pos] == 0x0F) break;
    int len = 0;
    // A line too long for the buffer is cut there and its rest is read as the next line. The size
    // bounds the reading, so the text needs no closing zero.
    while (pos < size && text[pos] != '\n' && text[pos] != 0x0F && len < btcriver_line_size - 1) {
      if (text[pos] != '\r') line[len++] = text[pos];
      ++pos;
    }
    if (pos < size && (text[pos] == '\n' || text[pos] == 0x0F)) ++pos;
    line[len] = 0;
    btcriver_parse_line(line);
  }
  btcriver_spread_times();
}

void btcriver_load_csv(source_ctx* ctx) {
  uint8_t* buf = nullptr;
  const int32_t size = file_load_max("btcriver/data.csv", &buf, 0, file_max_text);
  // A failed read leaves an already loaded table as it was.
  if (size < 0) {
    if (ctx) ctx->init_error = 1;
    return;
  }
  if (!btcriver_table_ready()) {
    file_free(buf, size);
    if (ctx) ctx->init_error = 1;
    return;
  }
  btcriver_parse_buffer(reinterpret_cast<const char*>(buf), size);
  file_free(buf, size);
  btcriver_logo_load();
}
