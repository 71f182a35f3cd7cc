// Helpers shared by the host's own files.
#pragma once
#include "sources/host/source_host.h"

bool src_row_ok(int32_t row);
// The row's entry when the row holds a built source, else null.
source_entry* src_row_entry(int32_t row);
void src_row_empty(int32_t row);
// Sets the row fields (input copy, row, params) and calls the row's source; 0 when not sent.
int src_row_call(int32_t row, int32_t msg, source_ctx* ctx, input_record* copy);
// Acts on the close and solo answers of a message to the row (engine thread).
void src_row_answers(int32_t row, source_ctx* ctx);
// Allocates the seven row parameter copies of `size` bytes.
void src_rows_alloc(int32_t size);
// Places src_load_all initialised from load state 4: unloading sends them message 9 and sets
// 4 again, so the next run in the process initialises them afresh.
extern bool src_startup_marks[src_registry_count];
