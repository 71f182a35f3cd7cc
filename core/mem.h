// Counted allocation, the frame pool and the row-offset table.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<int64_t> mem_total;  // bytes held in pictures and buffers (a statistic)
// Set by a failed allocation or file read; per thread so concurrent loaders never see
// each other's failures.
extern thread_local uint8_t app_error_flag;

extern int32_t screen_width;   // 640 x 480 until the resolution settings are applied
extern int32_t screen_height;

// Zero-filled, 64-byte aligned (blocks of 2 MB and more on a 2 MB boundary, their pages taking
// memory only once written); counted adds `size` to mem_total. 1 done; 0 (logged) on failure.
int mem_alloc(void* out_ptr_addr, int64_t size, int count);
template <typename T>
inline int mem_alloc(T** out, int64_t size, int count) {
  return mem_alloc(static_cast<void*>(out), size, count);
}
// Releases a block of mem_alloc (or of the file layer); subtracts `counted` from mem_total.
void mem_free(void* p, int64_t counted);
template <typename T>
inline void mem_swap_ptr(T*& a, T*& b) {
  T* t = a;
  a = b;
  b = t;
}

// Full-frame buffers: screen_width x 4 x (screen_height + 1) bytes each, one spare row.
struct frame_pool_t {
  uint32_t* frame_main;
  uint32_t* frame_output;
  uint32_t* frame_aux_a;
  uint32_t* frame_aux_b;
  uint32_t* frame_aux_c;
  uint32_t* frame_work[6];
  uint32_t* frame_stage[4];
  uint32_t* frame_work2[4];  // each post-effect stage's second work frame
  uint32_t* frame_chan[4];
  uint32_t* frame_mix[8];
};
extern frame_pool_t frame_pool;
extern uint32_t* frame_target;
// The mixer's frame roles (slots of the pool, exchanged with mem_swap_ptr, never copied).
extern uint32_t*& frame_output;      // the finished frame the displays show
extern uint32_t*& frame_work;        // scratch within one step
extern uint32_t*& frame_snapshot;    // preset transitions
extern uint32_t*& frame_transition;  // preset transitions

int64_t frame_bytes();  // size of one pool buffer at the current screen size
// Allocates every pool slot (releasing a pool of an earlier run first).
void frame_alloc_all();
void frame_free_all();
void mem_free_spare();

// Row y starts at pixel y x screen_width; sized from the real height (at least 2048 rows).
extern int32_t* row_offsets;
extern int32_t row_offsets_rows;
void row_offsets_build();
