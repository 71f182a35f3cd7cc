// The GL context's own thread. During an engine run the output pass and the demo scene hand
// their GL work to one thread, which made the context and runs the work in the order it was
// handed over: the context sees the calls it saw when the engine thread made them, while the
// engine thread goes on with the rows and the mix. The driver's geometry work and its copies
// of whole frames run there. Without that thread (tests, benchmarks, tools) every call runs at
// once on the caller's thread, as before.
#pragma once
#include <cstdint>
#include <functional>

// Starts the thread; GL work from any thread goes to it from now on.
void gl_thread_start();
// Runs what is still queued, then ends the thread.
void gl_thread_stop();
int gl_thread_running();
// 1 where GL work must be handed over: a GL thread runs and the caller is not it.
int gl_thread_elsewhere();

// Queues fn; returns its ticket (0 when it ran at once).
uint64_t gl_post(std::function<void()> fn);
// Waits until the work of `ticket` and everything queued before it has run.
void gl_wait(uint64_t ticket);
// Waits until everything queued so far has run.
void gl_wait_all();
// Runs fn on the GL thread (after everything queued before it) and waits for it; at once where
// no GL thread runs or on the GL thread itself.
void gl_call(const std::function<void()>& fn);
