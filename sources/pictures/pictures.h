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
int copper_proc(int32_t msg, source_ctx* ctx);
// The row's frame as copper_proc renders it, drawn the plain way: every step over the whole
// frame, bar line by bar line (the form the render must match bit for bit).
void copper_render_ref(source_ctx* ctx);
int picliner_proc(int32_t msg, source_ctx* ctx);
int picslicer_proc(int32_t msg, source_ctx* ctx);
int rotozoom_proc(int32_t msg, source_ctx* ctx);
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
void picliner_pool_release();
void picslicer_pool_release();
// picslicer draws its blits row by row, rows in bands (the same pixels); false draws them
// blit by blit, for the tests that compare the two.
extern bool picslicer_rows;
// picslicer settles its horizontal pass before drawing what it would hide (on by default; off
// draws every blit, for tests).
extern bool picslicer_settle;
void rotozoom_pool_release();
// copper's rows' time-distortion rings (message 9 does the same).
void copper_release();
// One pass of copper bars from a copper parameter block into the frame: the rectangle, the
// direction (0 rows, 1 columns), erase, shade and shade_size.
void copper_draw_bars(uint32_t* frame, const void* params, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t dir, int32_t erase, int32_t shade, int32_t shade_size);
// The panels' picture buttons of picliner and picslicer: index 0 back, 1 on.
void picliner_photo_step(int32_t index);
void picslicer_photo_step(int32_t index);
void picslicer_col_button();  // "col": the colours tool's picked colour into the grid colour
void lumatron_pool_release();
void twister_pool_release();
void mapping_pool_release();
// The panels' picture buttons of picmaze: which 1 or 2, index 0 "prev", 1 "next".
void picmaze_pic_step(int32_t which, int32_t index);
// genetron with a texture of one colour draws its frame back to front (the same pixels);
// false draws it front to back, for the tests that compare the two.
extern bool genetron_backfill;
// picwave's row table in a row's parameter block.
const int32_t* picwave_row_table(const void* block);
void zqscheme_type_step(int32_t index);  // the panel's "fx--" (0) and "fx++" (1) buttons
// The block buffer of row 0..3 (null before the row's first block).
const image* picblock_block_buffer(int32_t row);
