// The mixer frame's own steps: the fader inputs (row getters), the special paths that replace
// the mix, the render ring the "render" source replays, the effect rows and the input routing.
// Everything runs on the engine thread inside mix_frame unless said otherwise.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

// Row buffers. mix_input_buffers holds them (0..3 this frame's rows, 4..7 the previous frame's);
// until the fader start-up owns that array the mixer keeps its own.
uint32_t*& mix_row_buffer(int row);       // row 0..3, this frame
uint32_t*& mix_row_buffer_prev(int row);  // row 0..3, the previous frame
// The older spelling channel_buffers[row][0] (this frame) / [row][1] (the frame before).
struct channel_buffer_row {
  int row;
  uint32_t*& operator[](int k) const { return k ? mix_row_buffer_prev(row) : mix_row_buffer(row); }
};
struct channel_buffer_table {
  channel_buffer_row operator[](int row) const { return {row}; }
};
inline constexpr channel_buffer_table channel_buffers{};
// Engine loop, start of every frame: exchanges each row's two buffers.
void mix_channel_swap(int row);

// Renders row 0..3 into the frame held by `var`: the source with its post-effect chain, row 3
// with its chain only under "master_with_fx". Sets the row's rendered byte. In render mode 0
// (the mixer frame renders the rows) the GL pass of the row's mix point follows on `*var`.
void mix_render_row(int row, uint32_t** var);
// The GL pass at row 0..3's mix point ("src1".."src4") on the frame the row just drew, where the
// mixer frame renders the rows itself (render mode 0); with render workers the engine loop runs
// it on the row buffers once they are drawn.
void mix_row_gl_pass(int row, uint32_t* frame);

// The seven fader input getters (the modes reach them through xfade_fetch_a / _b). Each returns
// the frame holding its input; a getter renders its row only while the row is not yet rendered.
uint32_t* mix_fetch_input1();   // fader 1 A: Source 1, in frame_target
uint32_t* mix_fetch_row1();     // fader 1 B: Source 2
uint32_t* mix_fetch_mix();      // fader 2 A: the mix set aside in row 0's buffer
uint32_t* mix_fetch_row2();     // fader 2 B: Source 3
uint32_t* mix_fetch_current();  // fader 3 A: frame_target
uint32_t* mix_fetch_output();   // fader 3 A after the master stage: frame_output
uint32_t* mix_fetch_row3();     // fader 3 B: Source M
// The mix preview (fader 1's mix in view mode 5, fader 2's in view mode 6); may be null.
uint32_t* mix_preview_frame();
// Set by mix_frame before fader 2 when it set the mix aside; mix_fetch_mix clears it.
extern uint8_t mix_mix_set_aside;

// Switches of the special paths.
extern uint8_t mix_monoscope;
extern uint8_t mix_logo_screen;
// The maker-logo screen's hook: the logo source's procedure, set at start-up by the table of
// sources (null: no logo source, the screen stays black).
extern source_proc mix_logo_proc;

void mix_test_card_path();
// The card with the clock of `stamp` ("DDMMYY-HHMMSS") into a screen-size frame.
void mix_test_card_draw(uint32_t* frame, const char* stamp);
void mix_logo_path(int32_t delta_ms);
void mix_solo_path(int32_t row);
// The lowest row 0..3 whose solo byte is set, or -1.
int32_t mix_solo_row();

// Render ring: eight frames stored at the point "mixer" (0, after the faders) or "output" (1,
// after the master stage) while a row runs the "render" source. Older names:
// render_write_index = render_ring_index, render_users = render_ring_users,
// render_users_prev = render_ring_users_seen.
constexpr int render_ring_frames = 8;
constexpr uint8_t render_point_mixer = 0;
constexpr uint8_t render_point_output = 1;
extern int32_t render_ring_users;       // rows holding the "render" source (+1 reset, -1 close)
extern int32_t render_ring_index;       // 0..7, the slot of the newest stored frame
extern uint8_t render_store_point;      // 0 "mixer", 1 "output"
extern int32_t render_ring_users_seen;  // render_ring_users at the end of the last normal frame
// Stores `frame` when a user wants this point; the whole ring after the user count changed.
void render_store(uint8_t point, const uint32_t* frame);
void mix_render_ring_store(uint8_t point, const uint32_t* frame);
// Read side for the "render" source: the frame `back` stores ago (0 the newest, 7 the oldest);
// null before the frame pool exists.
const uint32_t* render_ring_frame_back(int32_t back);
// Ring slot 0..7 itself (null before the frame pool exists or for a bad slot).
const uint32_t* render_ring_frame(int32_t slot);
void render_ring_reset();
// The "render" source's bookkeeping: a row taking it (reset message) joins, a close leaves;
// the count wraps like a byte, and a join sets the store point back to "mixer".
void render_ring_user_join();
void render_ring_user_leave();

// Moving, shearing wrap-around shift of frame_target (its scratch is frame_work).
void mix_effect_rows(int32_t delta_ms);

// Input routing: message 3 to the row in a view (3..7), to the focus rows, and the end of the
// frame's event.
void mix_input_to_row(int32_t view);
void mix_input_to_focus();
// As mix_input_to_focus, but the receivers get the record's own pointer, wheel and buttons
// (a scripted or replayed mouse line) instead of their views' live mouse.
void mix_input_to_focus_own_pointer();
void mix_input_reset();
