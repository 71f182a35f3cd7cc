// The picture sources' procedures, as the table of sources names them.
#pragma once
#include "sources/host/source_host.h"

struct image;

int black_proc(int32_t msg, source_ctx* ctx);
int noise_proc(int32_t msg, source_ctx* ctx);
int picblock_proc(int32_t msg, source_ctx* ctx);
int picplasma_proc(int32_t msg, source_ctx* ctx);
int zqscheme_proc(int32_t msg, source_ctx* ctx);
int picmaze_proc(int32_t msg, source_ctx* ctx);
int picwave_proc(int32_t msg, source_ctx* ctx);
int genetron_proc(int32_t msg, source_ctx* ctx);
int shifter_proc(int32_t msg, source_ctx* ctx);
int lumatron_proc(int32_t msg, source_ctx* ctx);
// No table row: run through these entries when placed in the table, and by the tests.
int twister_proc(int32_t msg, source_ctx* ctx);
int mapping_proc(int32_t msg, source_ctx* ctx);

// Tests: empty a source's picture list between cases (message 9 does the same).
void noise_pool_release();
void picplasma_pool_release();
void picblock_pool_release();
void zqscheme_pool_release();
void picmaze_pool_release();
void picwave_pool_release();
void genetron_pool_release();
void lumatron_pool_release();
void twister_pool_release();
void mapping_pool_release();
// The panels' picture buttons of picmaze: which 1 or 2, index 0 "prev", 1 "next".
void picmaze_pic_step(int32_t which, int32_t index);
// picwave's row table in a row's parameter block.
const int32_t* picwave_row_table(const void* block);
void zqscheme_type_step(int32_t index);  // the panel's "fx--" (0) and "fx++" (1) buttons
// The block buffer of row 0..3 (null before the row's first block).
const image* picblock_block_buffer(int32_t row);
