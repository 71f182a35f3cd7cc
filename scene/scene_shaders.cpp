// The part's program slots. Sources are data lookups (pack, then dat/); the paths printed are
// the ones the part names, each run of slashes printed as one.
#include <GL/glew.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/log.h"
#include "platform/plat_gl.h"
#include "scene/scene_part.h"
#include "scene/toolkit/scene_file_finder.h"

namespace {
// "dat//demos//x.cpp" -> "demos/x.cpp": the framework's data paths.
std::string data_name(const char* path) {
  std::string name;
  return scene_data_name(path, &name) ? name : scene_single_slashes(path);
}

// The first line of a driver's log, cut to fit a log line.
std::string first_line(const char* log) {
  std::string s = log;
  s = s.substr(0, s.find('\n'));
  return s.size() > 100 ? s.substr(0, 100) : s;
}

// Prints the shader's log, ended by one line break; an empty log prints nothing (no empty
// line under each shader name). Returns its first line.
std::string print_log(GLuint shader) {
  char log[1001];
  GLsizei len = 0;
  glGetShaderInfoLog(shader, 1000, &len, log);
  log[len >= 0 && len <= 1000 ? len : 0] = 0;
  const size_t n = std::strlen(log);
  if (n > 0) std::printf(log[n - 1] == '\n' ? "%s" : "%s\n", log);
  return first_line(log);
}

// A slot that fails says why: *why gets the first reason.
void failed(bool* ok, std::string* why, GLenum kind, const std::string& reason) {
  if (why->empty()) *why = (kind == GL_VERTEX_SHADER ? "vertex " : "fragment ") + reason;
  *ok = false;
}

GLuint compile(GLenum kind, const char* path, bool* ok, std::string* why) {
  char* text = scene_shader_read_source(path);
  const GLuint sh = glCreateShader(kind);
  const char* src = text ? text : "";
  glShaderSource(sh, 1, &src, nullptr);
  glCompileShader(sh);
  std::printf("%s\n", scene_single_slashes(path).c_str());
  const std::string said = print_log(sh);
  GLint status = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &status);
  if (!text) failed(ok, why, kind, "source missing or unreadable");
  else if (!status) failed(ok, why, kind, "shader does not compile: " + said);
  delete[] text;
  return sh;
}
}  // namespace

char* scene_shader_read_source(const char* path, int32_t* size) {
  uint8_t* buf = nullptr;
  // Far beyond any real shader: a text of megabytes can overflow the driver compiler's stack,
  // and is refused before it is read.
  static_assert(file_max_shader == plat_gl_source_max);
  const int32_t n = file_load_max(data_name(path).c_str(), &buf, 0, file_max_shader);
  if (n < 0 || !buf) {
    std::printf("Cannot open shader source file.\n");
    std::fflush(stdout);
    return nullptr;
  }
  char* text = new char[static_cast<size_t>(n) + 1];
  if (n > 0) std::memcpy(text, buf, static_cast<size_t>(n));
  text[n] = 0;
  file_free(buf, n);
  if (size) *size = n;
  return text;
}

void scene_shader_build(scene_shader_set* s, const char* vertex_path, const char* fragment_path,
                        int32_t slot) {
  if (!s || slot < 0 || slot >= 128) return;
  bool ok = true;
  std::string why;
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex_path, &ok, &why);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_path, &ok, &why);
  std::fflush(stdout);
  // Linking a shader whose compile failed makes some drivers read freed memory: no link then.
  GLuint prog = 0;
  GLint linked = 0;
  if (ok) {
    prog = glCreateProgram();
    glAttachShader(prog, fs);
    glAttachShader(prog, vs);
    glLinkProgram(prog);
    glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    if (!linked) {
      char log[1001];
      GLsizei len = 0;
      glGetProgramInfoLog(prog, 1000, &len, log);
      log[len >= 0 && len <= 1000 ? len : 0] = 0;
      why = "program does not link: " + first_line(log);
    }
  }
  if (!ok || !linked) {
    // An empty slot draws with the fixed-function pipeline rather than a broken program; the
    // line names the files as the data lookups do.
    log_msg("!! scene: program slot %d not built (%s, %s): %s !!", slot, data_name(vertex_path).c_str(),
            data_name(fragment_path).c_str(), why.c_str());
    if (prog) glDeleteProgram(prog);
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    s->vertex[slot] = s->fragment[slot] = s->program[slot] = 0;
    return;
  }
  s->vertex[slot] = vs;
  s->fragment[slot] = fs;
  s->program[slot] = prog;
}

void scene_shader_use(const scene_shader_set* s, int32_t slot) {
  if (!s || slot < 0 || slot >= 128) return;
  if (s->use_arb) {
    if (!glBindProgramARB) return;
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, s->fragment[slot]);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    return;
  }
  glUseProgram(s->program[slot]);
}

void scene_shader_off(const scene_shader_set* s) {
  if (s && s->use_arb) {
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    return;
  }
  glUseProgram(0);
}

void scene_shader_set_float(const scene_shader_set* s, int32_t slot, const char* name, float v) {
  if (!s || slot < 0 || slot >= 128 || !s->program[slot]) return;
  const GLint at = glGetUniformLocation(s->program[slot], name);
  if (at >= 0) glUniform1f(at, v);
}

void scene_shader_release(scene_shader_set* s) {
  if (!s) return;
  for (int i = 0; i < 128; ++i) {
    if (s->program[i]) glDeleteProgram(s->program[i]);
    if (s->vertex[i]) glDeleteShader(s->vertex[i]);
    if (s->fragment[i]) glDeleteShader(s->fragment[i]);
    s->program[i] = s->vertex[i] = s->fragment[i] = 0;
  }
}
