// The clipboard tool: a snapshot of the mixing set-up (mixer state, the four mixer rows'
// sources and parameters, the four post-effect stage blocks) pasted back part by part, each
// row or stage from any of the four stored slots, at the end of a frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct source_ctx;

struct clipboard_params {
  uint8_t reserved;
  uint8_t src_slot[4];  // output k takes the source and parameters of stored row src_slot[k]
  uint8_t pfx_slot[4];  // output k takes the stage block of stored stage pfx_slot[k]
  uint8_t mixer_on;
  uint8_t src_on[4];
  uint8_t pfx_on[4];
};

// A row is kept as its source's parameter lines, as a state file keeps it: its block owns
// pictures and holds that only the row itself may release, so no copy of its bytes is kept.
struct clipboard_snapshot_t {
  uint8_t have_copy;
  int32_t index[4];                     // registry index of rows 0..3, -1 empty
  std::vector<std::string> lines[4];    // the row's parameter lines (message 5)
  uint8_t* pfx_buf[4];    // pfx_size bytes each
  uint8_t* mixer_buf;     // mixer_size bytes
  int32_t pfx_size, mixer_size;
};
extern clipboard_snapshot_t clipboard_snapshot;
extern clipboard_params clipboard_live;

int clipboard_proc(int32_t msg, source_ctx* ctx);
void clipboard_defaults(clipboard_params* p);
// Carries out a paste the tool asked for (`tool_paste_request`), at the end of a frame. A row
// is pasted as the host loads a source: the old occupant is closed (message 7), the source set
// and reset, then the copied lines read back (message 6) and message 16 sent; an empty slot
// closes the row.
void tool_clipboard_paste();
// 0 copy, 1 paste (a request served by the frame update, only once a snapshot is held).
void clipboard_button(int32_t index);
void clipboard_copy();
// Frees the snapshot's buffers; no copy held afterwards.
void clipboard_release();
