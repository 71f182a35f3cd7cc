/*
 * Runs shader passes over a frame with no window: pixels go into a texture, a quad is drawn with
 * the current program into a framebuffer object, and the result is read back to memory. The static
 * gl state holds the context, the object names and the frame size, and its ready flag gates the
 * program, drawing and transfer functions, which do nothing until plat_gl_init succeeds. A pass
 * runs as upload, use program, set uniforms, draw, read. Shutdown returns the state to its
 * defaults but keeps the display and the last error text.
 */
#include "platform/plat_gl.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// The member defaults double as the released state: plat_gl_shutdown assigns a fresh gl_state, so
// a new member needs a default that means "nothing held".
struct gl_state {
  EGLContext context = EGL_NO_CONTEXT;
  GLuint texture = 0;
  GLuint fbo = 0;
  GLuint colour = 0;  // renderbuffer behind the framebuffer object
  int width = 0, height = 0;
  bool ready = false;
  char renderer[128] = "";
  char error[256] = "";
};
gl_state gl;
// The display stays initialised for the life of the process: terminating it unloads the
// driver, and contexts made later would load it again.
EGLDisplay gl_display = EGL_NO_DISPLAY;

// Text longer than 255 characters is cut, and the buffer stays terminated.
void set_error(const char* text) { std::snprintf(gl.error, sizeof gl.error, "%s", text); }

// Mesa's shader cache keys a compiled shader by its text alone: a fragment shader whose text
// is a vertex shader compiled before (on this machine, by any program) "compiles" from the
// cache, and linking it then reads freed memory. The few shaders of a run compile anew. Set
// while the program starts, before any thread may read the environment.
[[maybe_unused]] const bool shader_cache_off = [] { return setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0; }();

// Leaves a current context with its entry points loaded, which make_resources needs. On failure it
// returns with whatever it has made so far; plat_gl_init then calls plat_gl_shutdown to release
// it.
bool make_context() {
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) {
    set_error("no eglGetPlatformDisplayEXT");
    return false;
  }
  if (gl_display == EGL_NO_DISPLAY) {
    EGLDisplay d = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
      set_error("no surfaceless EGL display");
      return false;
    }
    // Stored only after eglInitialize succeeds, so a failed attempt leaves EGL_NO_DISPLAY and the
    // next init tries again.
    gl_display = d;
  }
  // EGL's default API is OpenGL ES, so desktop GL must be bound before eglCreateContext; the
  // matrix calls and glRects used for the pass depend on it.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    set_error("eglBindAPI failed");
    return false;
  }
  // Configless: the context never has a surface, every draw goes to the framebuffer object.
  gl.context = eglCreateContext(gl_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
  if (gl.context == EGL_NO_CONTEXT) {
    set_error("eglCreateContext failed");
    return false;
  }
  // Must come before glewInit and glGetString, which both need a current context.
  if (!eglMakeCurrent(gl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl.context)) {
    set_error("eglMakeCurrent failed");
    return false;
  }
  glewExperimental = GL_TRUE;
  const GLenum r = glewInit();
  // On EGL GLEW finds no GLX display (4) yet loads the GL entry points.
  if (r != GLEW_OK && r != 4) {
    set_error("glewInit failed");
    return false;
  }
  // A leftover error would otherwise surface at the glGetError in make_resources and fail a good
  // init.
  glGetError();  // glewInit may leave one behind
  // GLEW keeps these names as function pointers that stay null when the driver lacks them. Testing
  // them here turns a later call through null into an init failure with a message.
  const void* needed[] = {
      reinterpret_cast<const void*>(glCreateProgram), reinterpret_cast<const void*>(glCreateShader),
      reinterpret_cast<const void*>(glShaderSource), reinterpret_cast<const void*>(glCompileShader),
      reinterpret_cast<const void*>(glAttachShader), reinterpret_cast<const void*>(glLinkProgram),
      reinterpret_cast<const void*>(glUseProgram), reinterpret_cast<const void*>(glUniform4fv),
      reinterpret_cast<const void*>(glUniform2fv), reinterpret_cast<const void*>(glUniform1fv),
      reinterpret_cast<const void*>(glUniform1i), reinterpret_cast<const void*>(glGetUniformLocation),
      reinterpret_cast<const void*>(glGetShaderiv), reinterpret_cast<const void*>(glGetShaderInfoLog),
      reinterpret_cast<const void*>(glGetProgramiv), reinterpret_cast<const void*>(glGetProgramInfoLog),
      reinterpret_cast<const void*>(glBindBuffer), reinterpret_cast<const void*>(glBufferData),
      reinterpret_cast<const void*>(glMapBuffer), reinterpret_cast<const void*>(glUnmapBuffer),
      reinterpret_cast<const void*>(glMapBufferRange),
      reinterpret_cast<const void*>(glGenBuffers), reinterpret_cast<const void*>(glGenFramebuffers),
      reinterpret_cast<const void*>(glBindFramebuffer),
      reinterpret_cast<const void*>(glGenRenderbuffers),
      reinterpret_cast<const void*>(glFramebufferRenderbuffer)};
  for (const void* f : needed)
    if (!f) {
      set_error("missing GL entry point");
      return false;
    }
  const GLubyte* name = glGetString(GL_RENDERER);
  std::snprintf(gl.renderer, sizeof gl.renderer, "%s", name ? reinterpret_cast<const char*>(name) : "?");
  return true;
}

// Needs the context current and gl.width and gl.height already set. Names are stored in gl as they
// are generated, so a failure part way still lets plat_gl_shutdown delete them.
bool make_resources() {
  glGenTextures(1, &gl.texture);
  glBindTexture(GL_TEXTURE_2D, gl.texture);
  // The default minifying filter expects mipmaps; with just level 0 defined the texture would be
  // incomplete and could not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A null pointer allocates storage without filling it; the contents are undefined until
  // plat_gl_upload_pixels.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gl.width, gl.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);

  glGenRenderbuffers(1, &gl.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, gl.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, gl.width, gl.height);
  glGenFramebuffers(1, &gl.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, gl.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.colour);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    set_error("framebuffer object incomplete");
    return false;
  }
  glViewport(0, 0, gl.width, gl.height);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

  // Gives the framebuffer defined contents, opaque black, in case it is read before the first
  // draw.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // GL holds an error until it is queried, so this one check covers the calls above, such as
  // storage that could not be allocated.
  if (glGetError() != GL_NO_ERROR) {
    set_error("GL error while making the pass resources");
    return false;
  }
  return true;
}
}  // namespace

std::atomic<int> plat_gl_fail_next{0};

int plat_gl_init(int width, int height) {
  if (gl.ready) plat_gl_shutdown();
  // Follows the shutdown above because shutdown carries the old error text over.
  gl.error[0] = 0;
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    set_error("bad frame size");
    return 0;
  }
  // Tested after the size, so a call with a bad size leaves the hook set for the next one.
  if (plat_gl_fail_next) {
    plat_gl_fail_next = 0;
    set_error("context refused (test)");
    return 0;
  }
  gl.width = width;
  gl.height = height;
  if (!make_context() || !make_resources()) {
    plat_gl_shutdown();
    return 0;
  }
  // Set last, so a half-made state never counts as ready.
  gl.ready = true;
  return 1;
}

void plat_gl_shutdown() {
  // Object names mean something only in their own context; with another one current, these deletes
  // could hit that context's objects. When skipped, the objects go with the context.
  if (gl.context != EGL_NO_CONTEXT && eglGetCurrentContext() == gl.context) {
    if (gl.fbo) glDeleteFramebuffers(1, &gl.fbo);
    if (gl.colour) glDeleteRenderbuffers(1, &gl.colour);
    if (gl.texture) glDeleteTextures(1, &gl.texture);
  }
  if (gl_display != EGL_NO_DISPLAY) {
    // Releasing the context first lets eglDestroyContext free it at once; a context still current
    // is only marked for destruction.
    eglMakeCurrent(gl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (gl.context != EGL_NO_CONTEXT) eglDestroyContext(gl_display, gl.context);
  }
  // plat_gl_init calls this on failure, and the caller reads the reason afterwards, so the text
  // must outlive the reset.
  char error[sizeof gl.error];
  std::memcpy(error, gl.error, sizeof error);
  gl = gl_state{};
  std::memcpy(gl.error, error, sizeof error);
}

int plat_gl_ready() { return gl.ready ? 1 : 0; }
// Currency is per thread while gl.ready is shared by the process, so a ready state can still give
// 0 here on another thread.
int plat_gl_current() {
  return gl.context != EGL_NO_CONTEXT && eglGetCurrentContext() == gl.context ? 1 : 0;
}
int plat_gl_width() { return gl.width; }
int plat_gl_height() { return gl.height; }
const char* plat_gl_renderer() { return gl.renderer; }
const char* plat_gl_error() { return gl.error; }

uint32_t plat_gl_build_program(const char* vertex, const char* fragment, plat_gl_log_fn on_error,
                               void* ctx, int* ok) {
  if (ok) *ok = 0;
  if (!gl.ready) return 0;
  const char* vt = vertex ? vertex : "";
  const char* ft = fragment ? fragment : "";
  const struct {
    const char* text;
    const char* what;
  } texts[2] = {{vt, "vertex"}, {ft, "fragment"}};
  bool refused = false;
  // Both texts are measured before returning, so two oversized ones give two reports. The limit is
  // 256 << 10 = 262144 bytes: a text of exactly that length passes, 262145 is refused.
  for (const auto& t : texts) {
    const size_t n = std::strlen(t.text);
    if (n <= static_cast<size_t>(plat_gl_source_max)) continue;
    char line[96];
    std::snprintf(line, sizeof line, "source of %zu bytes refused (more than %lld)", n,
                  static_cast<long long>(plat_gl_source_max));
    if (on_error) on_error(ctx, t.what, line);
    refused = true;
  }
  if (refused) return 0;
  const GLuint vs = glCreateShader(GL_VERTEX_SHADER);
  const GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(vs, 1, &vt, nullptr);
  glShaderSource(fs, 1, &ft, nullptr);
  glCompileShader(vs);
  glCompileShader(fs);
  int good = 1;
  char log[1025];
  // Reads the status and log of one object, and on failure clears good and reports it. The log of
  // an object that succeeded, such as warnings, is dropped.
  auto check = [&](GLuint object, bool is_program, const char* what) {
    GLint status = 0;
    GLsizei len = 0;
    log[0] = 0;
    if (is_program) {
      glGetProgramiv(object, GL_LINK_STATUS, &status);
      glGetProgramInfoLog(object, 1024, &len, log);
    } else {
      glGetShaderiv(object, GL_COMPILE_STATUS, &status);
      glGetShaderInfoLog(object, 1024, &len, log);
    }
    // A length outside 0 to 1024 yields an empty log; 1024 itself still indexes the last byte of
    // the 1025.
    log[len >= 0 && len <= 1024 ? len : 0] = 0;
    if (!status) {
      good = 0;
      if (on_error) on_error(ctx, what, log);
    }
  };
  // Both shaders are checked before good is tested, so errors in both are reported by one call.
  check(vs, false, "vertex");
  check(fs, false, "fragment");
  // Linking a shader whose compile failed makes some drivers read freed memory: no program then.
  GLuint program = 0;
  if (good) {
    program = glCreateProgram();
    glAttachShader(program, fs);
    glAttachShader(program, vs);
    glLinkProgram(program);
    check(program, true, "program");
    // The program keeps the compiled code; the objects go with it.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    if (!good) {
      glDeleteProgram(program);
      program = 0;
    }
  }
  glDeleteShader(vs);
  glDeleteShader(fs);
  if (ok) *ok = good;
  return program;
}

// After a shutdown the program has gone with its context, so a late delete is ignored.
void plat_gl_delete_program(uint32_t program) {
  if (gl.ready && program) glDeleteProgram(program);
}

void plat_gl_use_program(uint32_t program) {
  if (gl.ready) glUseProgram(program);
}

// The location is looked up in program, but glUniform writes to the current one, so
// plat_gl_use_program(program) must come first. A component count other than 1, 2 or 4 sets
// nothing.
void plat_gl_uniform(uint32_t program, const char* name, int components, const float* v) {
  if (!gl.ready || !program) return;
  const GLint at = glGetUniformLocation(program, name);
  if (at < 0) return;
  if (components == 1) glUniform1fv(at, 1, v);
  else if (components == 2) glUniform2fv(at, 1, v);
  else if (components == 4) glUniform4fv(at, 1, v);
}

void plat_gl_upload_pixels(const uint32_t* frame) {
  if (!gl.ready || !frame) return;
  glBindTexture(GL_TEXTURE_2D, gl.texture);
  // With a buffer bound here, GL would take frame as an offset into that buffer instead of a
  // memory address.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // Replaces the contents and keeps the storage. Pixels are 4 bytes, so the row alignment of 4
  // adds no padding: a width of 3 reads 12 bytes a row.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, gl.width, gl.height, GL_BGRA, GL_UNSIGNED_BYTE, frame);
}

void plat_gl_pass_state() {
  if (!gl.ready) return;
  glBindFramebuffer(GL_FRAMEBUFFER, gl.fbo);
  // Other drawing shares the context (the demo scene leaves its own viewport, blending, depth
  // test and matrices behind), so the pass sets what it relies on every time.
  glViewport(0, 0, gl.width, gl.height);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gl.texture);
}

void plat_gl_draw_quad() {
  if (!gl.ready) return;
  plat_gl_pass_state();
  // With both matrices at identity, the corners -1 and 1 are the edges of clip space, so the quad
  // fills the viewport. The program is whichever plat_gl_use_program chose last, as the pass state
  // leaves it alone.
  glRects(-1, -1, 1, 1);
}

void plat_gl_read_frame(uint32_t* frame) {
  if (!gl.ready || !frame) return;
  glBindFramebuffer(GL_FRAMEBUFFER, gl.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // As in the upload, a bound buffer would turn frame into an offset. The caller's array must hold
  // width * height pixels.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glReadPixels(0, 0, gl.width, gl.height, GL_BGRA, GL_UNSIGNED_BYTE, frame);
}

void plat_gl_flush() {
  if (gl.ready) glFlush();
}

// Unlike plat_gl_flush, blocks until the queued drawing is complete.
void plat_gl_finish() {
  if (gl.ready) glFinish();
}
