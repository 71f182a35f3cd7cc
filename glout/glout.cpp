#include "glout/glout.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/bands.h"
#include "glout/gl_thread.h"
#include "core/eng_settings.h"
#include "core/file.h"
#include "core/input.h"
#include "core/listfile.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "mixer/frame_mixer.h"
#include "mixer/mix_routing.h"
#include "mixer/mixer.h"
#include "platform/plat_gl.h"
#include "sources/host/source_host.h"

glout_shader glout_shaders[glout_shader_max];
uint32_t glout_programs[glout_shader_max];
glout_state_t glout_state;
int32_t glout_buffer_index = 0;
int32_t glout_pass_warmup = 0;

const char* const glout_mix_points = "output|mix1|mix2|mix3|src1|src2|src3|src4";
const char* const glout_mix_faders =
    "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv";
const char* const glout_vertex_text =
    "uniform vec4 fpar[4];void main(void){gl_Position=gl_Vertex; return;vec3 "
    "d=normalize(fpar[1].xyz-fpar[0].xyz);vec3 r=normalize(cross(d,vec3(0.0,1.0,0.0)));vec3 "
    "u=cross(r,d);vec3 e=vec3(gl_Vertex.x*1.333,gl_Vertex.y,.75);gl_TexCoord[0].xyz=mat3(r,u,d)*e;"
    "gl_TexCoord[1]=vec4(.5)+gl_Vertex*.5;}";

namespace {
// Frame the shader result is mixed from; the read-back must stay as it was read.
std::vector<uint32_t> mix_scratch;

// The pass's frames on this side of the driver, two of each: the frames a later pass draws
// (copied in as they came) and the read-backs of the framebuffer object. The GL thread uploads
// from the first and reads into the second while the engine goes on; the tickets say which
// queued GL work last used each one.
std::vector<uint32_t> stage[2];
std::vector<uint32_t> result[2];
uint64_t stage_ticket[2] = {0, 0};
uint64_t result_ticket[2] = {0, 0};
// result[k] holds what the framebuffer object holds now (read after its last draw).
bool result_current[2] = {false, false};

void buffers_fit(size_t n) {
  for (int k = 0; k < 2; ++k) {
    // Cleared, as the driver's fresh buffers came.
    if (stage[k].size() != n) stage[k].assign(n, 0);
    if (result[k].size() != n) result[k].assign(n, 0);
  }
}

void buffers_release() {
  gl_wait_all();
  for (int k = 0; k < 2; ++k) {
    std::vector<uint32_t>().swap(stage[k]);
    std::vector<uint32_t>().swap(result[k]);
    stage_ticket[k] = result_ticket[k] = 0;
    result_current[k] = false;
  }
  std::vector<uint32_t>().swap(mix_scratch);
}

// Queues the read-back of the framebuffer object into result[k].
void read_into(int k) {
  uint32_t* into = result[k].data();
  result_ticket[k] = gl_post([into] { plat_gl_read_frame(into); });
  result_current[k] = true;
}

bool index_ok(int32_t i) { return i >= 0 && i < glout_shader_max; }

// 1 for a program whose fragment text can discard: what it leaves behind is the previous
// draw's picture, so none of its draws may be skipped.
uint8_t program_discards[glout_shader_max];

// A pass's draw: the frame in unpack buffer `slot` through `program` with these uniforms.
// A pass whose result is mixed in draws at once and hands the drawing to the driver's threads;
// the read-back at the next pass collects it, so the drawing runs while the frame is mixed.
// A pass whose result is not wanted (level 0 of the cross fade) only owes its draw: the next
// pass draws it if it wants the result, and drops it otherwise. Every picture mixed in is the
// one the same frame and uniforms gave before.
struct pass_draw {
  int state = 0;  // 0 none, 1 owed, 2 drawn (the framebuffer object holds it)
  int slot = 0;
  uint32_t program = 0;
  float param[4] = {0, 0, 0, 0};
  float res[2] = {0, 0};
  float mouse[2] = {0, 0};
  float t = 0;
};
pass_draw last_draw;

void set_uniforms(const pass_draw& d) {
  plat_gl_use_program(d.program);
  plat_gl_uniform(d.program, "iResolution", 2, d.res);
  plat_gl_uniform(d.program, "iMouse", 2, d.mouse);
  plat_gl_uniform(d.program, "iTime", 1, &d.t);
  plat_gl_uniform(d.program, "iParam", 4, d.param);
}

// Makes the owed draw on the GL thread; with read_slot >= 0 its picture is read back into
// result[read_slot] right after, for the pass that mixes it in.
void draw_owed(int read_slot) {
  if (last_draw.state != 1) return;
  const pass_draw d = last_draw;
  const uint32_t* from = stage[d.slot].data();
  stage_ticket[d.slot] = gl_post([d, from] {
    set_uniforms(d);
    plat_gl_upload_pixels(from);
    plat_gl_draw_quad();
    plat_gl_flush();
  });
  result_current[0] = result_current[1] = false;
  if (read_slot >= 0) read_into(read_slot);
  last_draw.state = 2;
}

bool discards(const char* text) { return text && std::strstr(text, "discard"); }

// The result of a pass mixed into the frame by the chosen fader (the read-back stays as it
// was), and the capture when one was asked for.
void mix_result(uint32_t* frame, const uint32_t* mapped, int w, int h, int32_t no_copy) {
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (!no_copy && frame) {
    if (glout_state.mix_level >= 255) {
      std::memcpy(frame, mapped, n * 4);
    } else {
      // One blend by the chosen kernel; a second plain blend on top would mix the result in
      // twice.
      uint32_t* first = frame;
      if (!glout_state.mix_dir && glout_state.mix_fader != 7) {
        // Forward kernels other than offset only read the second frame: the mapped result
        // goes in as it is, with no copy.
        uint32_t* second = const_cast<uint32_t*>(mapped);
        gfx_mix_frames(&first, &second, glout_state.mix_level, glout_state.mix_fader, 0);
      } else {
        mix_scratch.assign(mapped, mapped + n);
        uint32_t* second = mix_scratch.data();
        gfx_mix_frames(&first, &second, glout_state.mix_level, glout_state.mix_fader, glout_state.mix_dir);
        if (glout_state.mix_fader == 7) std::memcpy(frame, second, n * 4);  // offset leaves it there
      }
    }
    if (glout_state.capture_request && glout_state.capture_target) {
      std::memcpy(glout_state.capture_target, mapped, n * 4);
      glout_state.capture_request = 0;
      glout_state.capture_done = 1;
    }
  }
}

// The selection each row's render asked for this frame, -1 none. Rows render on several
// threads at once; only the engine thread applies them, in row order, after the mixer frame.
constexpr int32_t request_rows = 6;
std::atomic<int32_t> row_requests[request_rows] = {-1, -1, -1, -1, -1, -1};

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct build_log_ctx {
  const char* name;
};
void build_log(void* ctx, const char*, const char* text) {
  log_msg("shader: %s error: %s", static_cast<build_log_ctx*>(ctx)->name, text ? text : "");
}

// List record fields.
char rec_key;
char rec_file[261];
int32_t rec_params[4];
const list_field shader_schema[] = {
    {list_letter, "key", &rec_key, 0, 0, 0},
    {list_quoted, "file1", rec_file, 0, 0, sizeof rec_file},
    {list_int, "param1", &rec_params[0], -512, 512, 0},
    {list_int, "param2", &rec_params[1], -512, 512, 0},
    {list_int, "param3", &rec_params[2], -512, 512, 0},
    {list_int, "param4", &rec_params[3], -512, 512, 0},
    {list_end, nullptr, nullptr, 0, 0, 0},
};
list_file shader_list = {"SHADERS", "sormandelix/shaders/", "list.txt", nullptr, 64, 0, nullptr, 0, {}};

int32_t* live_param(int n) {
  switch (n) {
    case 0: return &glout_state.param1;
    case 1: return &glout_state.param2;
    case 2: return &glout_state.param3;
    default: return &glout_state.param4;
  }
}

void live_from_entry(int32_t index) {
  for (int n = 0; n < 4; ++n) *live_param(n) = index_ok(index) ? glout_shaders[index].params[n] : 0;
}

}  // namespace

void glout_render(int32_t time_ms, uint32_t* frame, int32_t no_copy) {
  const int w = plat_gl_width(), h = plat_gl_height();
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  buffers_fit(n);
  const int32_t cur = glout_state.glout_shader_current;
  pass_draw d;
  d.program = index_ok(cur) ? glout_programs[cur] : 0;
  d.param[0] = static_cast<float>(glout_state.param1) * 0.001953125f;
  d.param[1] = static_cast<float>(glout_state.param2) * 0.001953125f;
  d.param[2] = static_cast<float>(glout_state.param3) * 0.001953125f;
  d.param[3] = static_cast<float>(glout_state.param4) * 0.001953125f;
  d.res[0] = static_cast<float>(w);
  d.res[1] = static_cast<float>(h);
  d.mouse[0] = static_cast<float>(glout_state.mouse_x);
  d.mouse[1] = static_cast<float>(glout_state.mouse_y);
  d.t = static_cast<float>(time_ms) * 0.001f;

  const int index = glout_buffer_index = (glout_buffer_index + 1) % 2;
  const int next = (index + 1) % 2;
  // The cross fade at level 0 leaves the frame as it is: nothing of the result is used.
  const bool capture = glout_state.capture_request && glout_state.capture_target;
  const bool wanted = !no_copy && frame &&
                      (glout_state.mix_level > 0 || glout_state.mix_fader != 0 || glout_state.mix_dir || capture);
  // The result mixed in now is the previous pass's draw (or what priming left). A program
  // that discards draws over what the previous draw left: that draw is made first too.
  const bool keeps = index_ok(cur) && program_discards[cur];
  if ((wanted || keeps) && last_draw.state == 1 && last_draw.slot == next) draw_owed(wanted ? next : -1);
  const bool drawn = last_draw.state == 2;
  last_draw.state = 0;
  // The frame as it came, before anything is mixed into it, is what the next pass draws:
  // copied in bands by the render workers, once the GL thread has uploaded what the buffer held.
  gl_wait(stage_ticket[next]);
  if (frame) bands_copy_pixels(stage[next].data(), frame, static_cast<int64_t>(n));
  if (wanted) {
    // The picture of the last draw, normally read back by the GL thread while the rows rendered.
    if (drawn && !result_current[next]) read_into(next);
    gl_wait(result_ticket[next]);
    const uint32_t* got = result[next].data();
    if (drawn && glout_state.mix_level >= 255 && !capture) bands_copy_pixels(frame, got, static_cast<int64_t>(n));
    else mix_result(frame, got, w, h, no_copy);
  }
  // This pass's draw, of the frame the previous pass left in stage[index]; its picture is read
  // back for the next pass, whose `next` this index is.
  last_draw = d;
  last_draw.slot = index;
  last_draw.state = 1;
  if (wanted || keeps) draw_owed(index);
  // The context is left as a drawing pass leaves it (the demo scene shares it).
  if (last_draw.state == 1)
    gl_post([d] {
      set_uniforms(d);
      plat_gl_pass_state();
    });
}

int glshaders(int32_t width, int32_t height) {
  log_msg("> glshaders < init");
  buffers_release();
  int made = 0;
  gl_call([&] { made = plat_gl_init(width, height); });
  if (!made) {
    log_msg("glwindow_init error");
    log_msg(". %s", plat_gl_error());
    return 0;
  }
  log_msg(". %s", plat_gl_renderer());
  glout_buffer_index = 0;
  last_draw = pass_draw{};
  return glout_load_entry_points();
}

int glout_load_entry_points() { return plat_gl_ready(); }

void glout_build_program(int32_t index, const char* fragment) {
  if (!index_ok(index) || !plat_gl_ready()) return;
  build_log_ctx ctx{glout_shaders[index].name};
  int ok = 0;
  // An owed draw is made while its program still exists.
  draw_owed(-1);
  uint32_t program = 0;
  const uint32_t old = glout_programs[index];
  gl_call([&] {
    program = plat_gl_build_program(glout_vertex_text, fragment, build_log, &ctx, &ok);
    if (old) plat_gl_delete_program(old);
  });
  program_discards[index] = discards(fragment) ? 1 : 0;
  glout_programs[index] = program;
  glout_shaders[index].built = ok ? 1 : 0;
}

void glout_pass(int32_t mix_point, int32_t time_ms, uint32_t* frame, int32_t no_swap) {
  if (!glout_state.glout_shader_on || mix_point != glout_state.mix_point || !plat_gl_ready()) return;
  // The buffers hold frames of the size the context was made for; any other frame is skipped.
  if (!frame || plat_gl_width() != screen_width || plat_gl_height() != screen_height) return;
  // A shader that failed to build would paint the frame black: the frame stays as it is.
  const int32_t cur = glout_state.glout_shader_current;
  if (!index_ok(cur) || !glout_shaders[cur].loaded || !glout_shaders[cur].built) return;
  // A copy of the input record: the pass only wants view 7's mouse, not to move everyone's.
  input_record rec = app_input;
  app_ctx_set_mouse(&rec, 7);
  glout_state.mouse_x = rec.mouse_x;
  glout_state.mouse_y = rec.mouse_y;
  glout_shader_store();
  // Until two frames have gone through, the read-backs hold whatever the buffers held before.
  const int32_t warming = glout_pass_warmup > 0 ? 1 : 0;
  if (warming) --glout_pass_warmup;
  glout_render(time_ms, frame, no_swap || warming);
  if (!no_swap) glout_swap();
}

void glout_process_frame(const uint32_t* frame) {
  if (!plat_gl_ready()) return;
  glout_pass_warmup = 0;
  const size_t n = static_cast<size_t>(plat_gl_width()) * static_cast<size_t>(plat_gl_height());
  buffers_fit(n);
  // The read-backs below take what the framebuffer object holds: the last pass's picture.
  draw_owed(-1);
  gl_wait_all();
  for (int k = 0; k < 2; ++k) {
    if (frame) std::memcpy(stage[k].data(), frame, n * 4);
    read_into(k);
  }
  // The next pass reads back the same picture.
  last_draw.state = 2;
}

// No window to swap: every draw lands in the framebuffer object. The pause is the GL
// thread's, where the drawing runs.
void glout_swap() {
  gl_post([] { sleep_ms(1); });
}

void glout_shutdown() {
  mix_gl_pass_hook = nullptr;
  last_draw = pass_draw{};
  buffers_release();
  gl_call([] {
    for (auto& p : glout_programs) {
      plat_gl_delete_program(p);
      p = 0;
    }
    plat_gl_shutdown();
  });
}

int glout_ready() { return plat_gl_ready(); }

void glout_shaders_init() {
  // The mixer runs the pass at its mix points from now on.
  mix_gl_pass_hook = glout_pass;
  glout_state = glout_state_t{};
  glout_pass_warmup = 0;
  glout_state.glout_shader_on = 0;
  glout_state.mix_level = 255;
  glout_state.mouse_x = screen_width >> 1;
  glout_state.mouse_y = screen_height >> 2;
  glout_shaders_load();
}

void glout_shaders_load() {
  log_msg("> glshaders < load");
  draw_owed(-1);
  gl_call([] {
    for (uint32_t p : glout_programs) plat_gl_delete_program(p);
  });
  for (int i = 0; i < glout_shader_max; ++i) {
    glout_programs[i] = 0;
    glout_shaders[i] = glout_shader{};
  }
  int32_t i = 0;
  if (cfg_list_open(&shader_list)) {
    for (;;) {
      rec_key = 0;
      rec_file[0] = 0;
      std::memset(rec_params, 0, sizeof rec_params);
      if (!cfg_list_read(&shader_list, shader_schema)) break;
      if (i >= glout_shader_max) break;
      char path[1024];
      std::snprintf(path, sizeof path, "sormandelix/shaders/%s", rec_file);
      uint8_t* text = nullptr;
      const int32_t size = file_load_max(path, &text, 0, file_max_shader);
      if (size < 0 || !text) {
        log_msg("error loading shader: %s", path);
        continue;
      }
      glout_shader& e = glout_shaders[i];
      e.loaded = 1;
      e.key = static_cast<uint8_t>(rec_key);
      str_copy(e.path, sizeof e.path, path);
      str_copy(e.name, sizeof e.name, rec_file);
      for (int n = 0; n < 4; ++n) e.params[n] = e.defaults[n] = rec_params[n];
      glout_build_program(i, reinterpret_cast<const char*>(text));
      file_free(text, size);
      ++i;
    }
  }
  cfg_list_close(&shader_list);
  glout_state.glout_shader_count = i;
  if (!index_ok(glout_state.glout_shader_current)) glout_state.glout_shader_current = 0;
  live_from_entry(glout_state.glout_shader_current);
}

void glout_shader_reload(int32_t index) {
  if (!index_ok(index)) return;
  glout_shader& e = glout_shaders[index];
  uint8_t* text = nullptr;
  const int32_t size = e.path[0] ? file_load_max(e.path, &text, 0, file_max_shader) : -1;
  if (size < 0 || !text) {
    log_msg("error reloading shader: %s", e.path);
    e.loaded = 0;
    return;
  }
  e.loaded = 1;
  glout_build_program(index, reinterpret_cast<const char*>(text));
  file_free(text, size);
}

void glout_shader_select(int32_t index) {
  if (!index_ok(index)) return;
  if (const int32_t row = eng_render_row; row >= 0) {
    if (row < request_rows) row_requests[row].store(index, std::memory_order_relaxed);
    return;
  }
  // Live changes made since the last pass would be lost by the switch otherwise.
  glout_shader_store();
  glout_state.glout_shader_current = index;
  live_from_entry(index);
}

void glout_shader_requests_apply() {
  for (std::atomic<int32_t>& r : row_requests) {
    const int32_t index = r.exchange(-1, std::memory_order_relaxed);
    if (index >= 0) glout_shader_select(index);
  }
}

int32_t glout_shader_request(int32_t row) {
  return row >= 0 && row < request_rows ? row_requests[row].load(std::memory_order_relaxed) : -1;
}

void glout_shader_select_key(char letter) {
  for (int32_t i = 0; i < glout_state.glout_shader_count && i < glout_shader_max; ++i)
    if (glout_shaders[i].key == static_cast<uint8_t>(letter) && glout_shaders[i].loaded) {
      glout_shader_select(i);
      return;
    }
}

const char* glout_shader_name(int32_t index) { return index_ok(index) ? glout_shaders[index].name : ""; }

void glout_shader_default_params() {
  const int32_t cur = glout_state.glout_shader_current;
  if (!index_ok(cur)) return;
  for (int n = 0; n < 4; ++n) glout_shaders[cur].params[n] = glout_shaders[cur].defaults[n];
  live_from_entry(cur);
}

void glout_shader_store() {
  const int32_t cur = glout_state.glout_shader_current;
  if (!index_ok(cur)) return;
  for (int n = 0; n < 4; ++n) glout_shaders[cur].params[n] = *live_param(n);
}

void glout_shader_event(source_ctx* ctx) {
  if (!ctx || !ctx->line) return;
  char key[64], value[600];
  str_field(ctx->line, key, 0, ',', 1);
  str_field(ctx->line, value, 1, ',', 1);
  glout_state_t& s = glout_state;
  if (!std::strcmp(key, "name")) {
    for (int32_t i = 0; i < s.glout_shader_count && i < glout_shader_max; ++i)
      if (!std::strcmp(glout_shaders[i].name, value)) {
        if (!s.glout_shader_on) glout_pass_warmup = 2;
        s.glout_shader_on = 1;
        glout_shader_select(i);
        return;
      }
  } else if (!std::strcmp(key, "mix_point")) {
    str_parse_option(&s.mix_point, value, glout_mix_points);
  } else if (!std::strcmp(key, "mix_level")) {
    s.mix_level = str_atoi_clamped(value, 0, 255);
  } else if (!std::strcmp(key, "mix_fader")) {
    str_parse_option(&s.mix_fader, value, glout_mix_faders);
  } else if (!std::strcmp(key, "mix_dir")) {
    if (!std::strcmp(value, "up")) s.mix_dir = 0;
    else if (!std::strcmp(value, "down")) s.mix_dir = 1;
  } else if (!std::strcmp(key, "mix_gen")) {
    s.mix_gen = static_cast<uint8_t>(str_parse_wave(value));
  } else if (!std::strcmp(key, "mouse_x")) {
    s.mouse_x = str_atoi_clamped(value, 0, screen_width > 0 ? screen_width - 1 : 0);
  } else if (!std::strcmp(key, "mouse_y")) {
    s.mouse_y = str_atoi_clamped(value, 0, screen_height > 0 ? screen_height - 1 : 0);
  } else if (!std::strncmp(key, "param", 5) && key[5] >= '1' && key[5] <= '4' && !key[6]) {
    *live_param(key[5] - '1') = str_atoi_clamped(value, -512, 512);
  }
}

void glout_shader_write(source_ctx* ctx) {
  if (!ctx || !ctx->write_line) return;
  const glout_state_t& s = glout_state;
  char line[700];
  auto put = [&](const char* fmt, auto... v) {
    std::snprintf(line, sizeof line, fmt, v...);
    ctx->write_line(line);
  };
  put("name,%s", glout_shader_name(s.glout_shader_current));
  str_format_option(line, "mix_point", s.mix_point, glout_mix_points);
  ctx->write_line(line);
  put("mix_level,%d", s.mix_level);
  str_format_option(line, "mix_fader", s.mix_fader, glout_mix_faders);
  ctx->write_line(line);
  put("mix_dir,%s", s.mix_dir ? "down" : "up");
  put("mix_gen,%d", s.mix_gen);
  put("mouse_x,%d", s.mouse_x);
  put("mouse_y,%d", s.mouse_y);
  put("param1,%d", s.param1);
  put("param2,%d", s.param2);
  put("param3,%d", s.param3);
  put("param4,%d", s.param4);
}
