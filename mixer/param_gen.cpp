/*
 * Steps a param_gen record and brings its output into a parameter's range. gen_step first counts
 * time against the hold, then one of two steppers writes out1 and out2: step_beat works the phase
 * out afresh from clock_tick_count, while step_free carries on from the phase stored in the
 * record. gen_apply adds out1 to a value, and gen_apply_pair does so for two values with two
 * neighbouring generators.
 */
#include "mixer/param_gen.h"

#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/num.h"
#include "core/rng.h"
#include "mixer/mixer_state.h"

namespace {

constexpr double two_pi_d = 6.283185306;
constexpr float two_pi_f = 6.283185306f;
constexpr double pi_d = 3.141592653;

// scale x rand - (R mod rand) x 2 x scale, two successive draws.
void random_part(const param_gen* g, int32_t scale, int64_t* r1, int64_t* r2) {
  *r1 = *r2 = 0;
  if (!g->rand) return;
  // With scale 1 and rand 10, remainders 0..9 give 10 down to -8 in steps of 2.
  int64_t a = static_cast<int64_t>(scale) * g->rand;
  *r1 = a - static_cast<int64_t>(eng_rand() % g->rand) * 2 * scale;
  *r2 = a - static_cast<int64_t>(eng_rand() % g->rand) * 2 * scale;
}

int32_t to_i32(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

void step_free(param_gen* g, int32_t dt, int32_t scale) {
  int64_t r1, r2;
  random_part(g, scale, &r1, &r2);
  float p = g->phase;
  if (g->sin) {
    double amp = static_cast<double>(scale) * g->sin;
    r1 += num_trunc_i32(std::sin(static_cast<double>(p)) * amp);
    r2 += num_trunc_i32(std::cos(static_cast<double>(p)) * amp);
  }
  if (g->offset) {
    r1 += g->offset;
    r2 += g->offset;
  }
  p += static_cast<float>(dt) * static_cast<float>(scale * g->freq + 1) / 1000.0f;
  if (p > two_pi_f) p -= two_pi_f;
  g->phase = p;
  g->out1 = to_i32(r1);
  g->out2 = to_i32(r2);
}

void step_beat(param_gen* g, int32_t scale) {
  // 768 ticks make one cycle, and off counts 128ths of it, 6 ticks each: off 64 shifts by 384,
  // half a cycle.
  int64_t pos = (static_cast<int64_t>(g->off) * 6 + clock_tick_count) % 768;
  if (pos < 0) pos += 768;
  // Tick 144 at freq 8 is 1.5 turns, which the loop brings down to half a turn.
  double pd = static_cast<double>(pos) * two_pi_d * g->freq / 768.0;
  while (pd > two_pi_d) pd -= two_pi_d;
  float p = static_cast<float>(pd);
  if (g->len != 127) {
    // The factor is a full turn / 128. With len 63, c is half a turn: the phase runs through a
    // whole wave in that half, then stays at the end.
    float c = static_cast<float>(g->len + 1) * 0.049087385203125f;
    if (c > 0.0f) p = std::fmin(p, c) * two_pi_f / c;
    else p = 0.0f;  // len below 0 never comes from the parameter table
  }
  g->phase = p;
  int64_t r1, r2;
  random_part(g, scale, &r1, &r2);
  const int32_t a = scale * g->sin;
  int32_t w1 = 0, w2 = 0;
  if (g->sin) {
    const double pdbl = p;
    if (g->wave <= 0) {
      w1 = num_trunc_i32(std::sin(pdbl) * a);
      w2 = num_trunc_i32(std::cos(pdbl) * a);
    } else if (g->wave == 1) {
      float prod = static_cast<float>(scale) * p * static_cast<float>(g->sin);
      w1 = num_trunc_i32(static_cast<double>(prod) / two_pi_d);
      w2 = a - w1;
    } else if (g->wave == 2) {
      w1 = pdbl < pi_d ? a : 0;
      w2 = pdbl >= pi_d ? a : 0;
    } else {
      if (pdbl < pi_d) w1 = num_trunc_i32(static_cast<double>(scale) * pdbl * g->sin / pi_d);
      else w1 = num_trunc_i32(a - static_cast<double>(scale) * (pdbl - pi_d) * g->sin / pi_d);
      w2 = a - w1;
    }
  }
  // inv has to come before neg: with a = 100, a wave of 30 becomes 70 and then -70, while the
  // other order would give 130.
  if (g->inv) {
    w1 = a - w1;
    w2 = a - w2;
  }
  if (g->neg) {
    w1 = -w1;
    w2 = -w2;
  }
  r1 += w1;
  r2 += w2;
  if (g->offset) {
    r1 += g->offset;
    r2 += g->offset;
  }
  const int32_t level = gen_master_level();
  g->out1 = to_i32(r1 * level / 127);
  g->out2 = to_i32(r2 * level / 127);
}

}  // namespace

int32_t gen_master_level() { return mix_state.mix_gen_master_level; }

void gen_init(param_gen* g) {
  std::memset(g, 0, sizeof *g);
  g->freq = 8;
  g->len = 127;
}

void gen_step(param_gen* g, int32_t dt, int32_t scale) {
  if (g->hold) {
    const int64_t span = static_cast<int64_t>(g->hold) * scale;
    int64_t c = static_cast<int64_t>(g->hold_count) + dt;
    if (c < span) {
      g->hold_count = to_i32(c);
      return;
    }
    // The excess is carried over: a span of 40 with dt 16 counts 16, 32, 48, steps, and goes on
    // from 8.
    g->hold_count = to_i32(c - span);
  }
  if (eng_gen_old) step_free(g, dt, scale);
  else step_beat(g, scale);
}

int32_t gen_apply(int32_t value, const param_gen* g, int32_t lo, int32_t hi, int wrap) {
  // Also keeps the wrap span at 1 or more, so the remainder below never divides by zero.
  if (hi < lo) return lo;
  int64_t v = static_cast<int64_t>(value) + g->out1;
  if (wrap == 1) {
    const int64_t span = static_cast<int64_t>(hi) - lo + 1;
    // In 0..9 a sum of 12 wraps to 2, and -3 leaves remainder -3, which becomes 7.
    v = (v - lo) % span;
    if (v < 0) v += span;
    return static_cast<int32_t>(v + lo);
  }
  return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

void gen_apply_pair(int32_t* x, int32_t* y, const param_gen* set, int32_t code, int32_t xlo,
                    int32_t xhi, int32_t ylo, int32_t yhi, int wrap) {
  if (!x || !y || !set) return;
  const int32_t first = code == 12 ? 0 : code == 34 ? 2 : code == 56 ? 4 : -1;
  if (first < 0) return;
  *x = gen_apply(*x, &set[first], xlo, xhi, wrap);
  *y = gen_apply(*y, &set[first + 1], ylo, yhi, wrap);
}
