// A small off-screen colour target for toolkit drawing tests, and a count of its lit pixels.
#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <vector>

// Needs a current GL context with its functions loaded. The constructor leaves the target bound
// with a matching viewport, so drawing that follows lands in it.
class scene_test_fbo {
 public:
  scene_test_fbo(int w, int h) : w_(w), h_(h) {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, rb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_);
    glViewport(0, 0, w, h);
    clear();
  }
  ~scene_test_fbo() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &rb_);
    glDeleteFramebuffers(1, &fbo_);
  }
  void clear() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Reads whichever framebuffer is bound, so the target must still be bound when this is called.
  int lit() const {
    std::vector<uint8_t> px(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    // Alpha is ignored, so an opaque black pixel does not count.
    for (size_t i = 0; i < px.size(); i += 4) n += px[i] || px[i + 1] || px[i + 2];
    return n;
  }

 private:
  int w_, h_;
  GLuint fbo_ = 0, rb_ = 0;
};
