// The river's transaction table: "btcriver/data.csv" read once into 65,536 records, each with a
// place on the screen from its identifier and an offset that spreads the records of one second
// over that second.
#pragma once
#include <cstdint>

struct source_ctx;

struct btcriver_tx {
  int32_t time;         // seconds (field 0)
  int32_t offset;       // ms added to the time by the spreading
  int32_t amount_a;     // hundred-millionths of a unit (field 7)
  int32_t entry_time;   // kept 0: each row's trail slots hold their own entry times
  int32_t amount_b;     // field 9
  int32_t x, y;         // place from the identifier (field 1)
  int32_t left_shift;   // (x * first code of field 8) mod screen width
};

constexpr int32_t btcriver_capacity = 65536;
constexpr int32_t btcriver_line_size = 2048;  // a longer line goes on as the next one

struct btcriver_table_t {
  btcriver_tx* records;  // btcriver_capacity records once allocated, else null
  int32_t count;
  int32_t spread_index;
};
extern btcriver_table_t btcriver_table;

// Message 0: the table from "btcriver/data.csv" at the screen size in force, then the logo. A
// missing file or a table that cannot be allocated sets the context's init-error flag.
void btcriver_load_csv(source_ctx* ctx);
// Parses every line of a loaded buffer into the table (lines past its room are dropped), then
// spreads the times. The table must be allocated.
void btcriver_parse_buffer(const char* text, int32_t size);
// One line (no line end) into the next record; nothing when the table is full or missing.
void btcriver_parse_line(const char* line);
// Spreads the runs of equal seconds from the spread index to the count.
void btcriver_spread_times();
// Allocates the table once (zero-filled) and empties it; false when memory ran out.
bool btcriver_table_ready();
// Releases the table (tests, fuzzing).
void btcriver_table_release();
