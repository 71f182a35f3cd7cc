// The GLSL output pass: a fragment shader from the shader list runs over a frame at one point
// of the pipeline (the mix point) and its result is mixed back into the frame. Uploads and
// read-backs rotate through two buffer pairs, so the result a pass mixes in belongs to the
// frame uploaded two passes earlier. Everything here runs on the thread that made the context.
#pragma once
#include <cstdint>

struct source_ctx;

constexpr int glout_shader_max = 64;

struct glout_shader {
  uint8_t loaded;        // 1: the program was built from the file
  uint8_t key;           // hot key 'A'..'Z'
  uint8_t built;         // 1: compiled and linked without error
  char path[1024];       // "sormandelix/shaders/" + name
  char name[514];        // file name as the list gives it
  int32_t params[4];
  int32_t defaults[4];
};
extern glout_shader glout_shaders[glout_shader_max];
extern uint32_t glout_programs[glout_shader_max];

struct glout_state_t {
  uint8_t glout_shader_on;
  int32_t glout_shader_count;
  int32_t glout_shader_current;
  int32_t mix_level;     // 0..255
  uint8_t mix_point;     // index in glout_mix_points
  uint8_t mix_fader;     // index in glout_mix_faders
  uint8_t mix_gen;       // stored and saved only
  uint8_t mix_dir;       // 0 up, 1 down
  int32_t mouse_x, mouse_y;
  int32_t param1, param2, param3, param4;  // -512..512
  uint32_t* capture_target;  // a frame-sized buffer that receives one shader result
  int32_t capture_request;
  int32_t capture_done;
};
extern glout_state_t glout_state;

extern const char* const glout_mix_points;  // "output|mix1|mix2|mix3|src1|src2|src3|src4"
extern const char* const glout_mix_faders;  // "cross|...|lumacutinv"
extern const char* const glout_vertex_text;
extern int32_t glout_buffer_index;
// Passes left that upload without mixing back: a pass switched on mixes nothing in until the
// buffers hold frames of its own (priming with glout_process_frame clears it).
extern int32_t glout_pass_warmup;

// Context and pass resources at width x height; non-zero on success.
int glshaders(int32_t width, int32_t height);
int glout_load_entry_points();
void glout_build_program(int32_t index, const char* fragment);
// Runs the pass when it is on and `mix_point` is the configured one.
void glout_pass(int32_t mix_point, int32_t time_ms, uint32_t* frame, int32_t no_swap);
// One round trip with the current shader and state: upload, draw, read back, and (unless
// no_copy) the result of two passes earlier mixed into the frame. glout_pass calls it.
void glout_render(int32_t time_ms, uint32_t* frame, int32_t no_copy);
// Primes both buffer pairs with a frame (start of a run).
void glout_process_frame(const uint32_t* frame);
void glout_swap();
void glout_shutdown();
int glout_ready();

void glout_shaders_init();
void glout_shaders_load();
void glout_shader_reload(int32_t index);
// Makes shader `index` (0..63, others refused) the current one. On a thread that renders a
// mixer row (eng_render_row, core/eng_settings.h) it only records the index as that row's
// request for this frame.
void glout_shader_select(int32_t index);
// Engine thread, once a frame after the mixer frame: selects the frame's requests in row
// order (0 first), so the highest row's stands, and forgets them.
void glout_shader_requests_apply();
// The request row `row` made this frame and not yet applied, -1 none.
int32_t glout_shader_request(int32_t row);
void glout_shader_select_key(char letter);
const char* glout_shader_name(int32_t index);  // "" for an index outside 0..63
void glout_shader_default_params();
void glout_shader_store();
void glout_shader_event(source_ctx* ctx);
void glout_shader_write(source_ctx* ctx);
