// The three confetti emitters, the white dissolve flakes and the pieces' integration.
#include <cmath>
#include <cstring>

#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gfx/random.h"
#include "sources/generative/particles/particles.h"
#include "sources/generative/particles/particles_kernels.h"

// Fills the table of confetti pieces and moves it on. A reset seeds the random generator, spawns
// three equal runs of pieces from the left, the bottom and the right, then scatters the backdrop
// flakes from the same random sequence. A tick picks the pieces whose delay has passed and that
// are not stuck, and hands them in bands to the stepping kernel. The bands share one table, but
// each passes on only indexes from its own range, which lets them run side by side.
particles_piece particles_pieces[particles_count];
particles_piece particles_backdrop[particles_count];

namespace particles_mv {
// Maps the low 256 values of r onto one full turn in radians: r = 64 gives 64 / 256 of a turn,
// about 1.5708.
float turn_angle(int32_t r) {
  return static_cast<float>(static_cast<float>(r % 256) * 6.283185306 * 0.00390625);
}
}  // namespace particles_mv

void particles_spawn(int32_t index, float x, float y, float dir_x, float dir_y, int32_t delay_ms) {
  using particles_mv::turn_angle;
  if (index < 0 || index >= particles_count) return;
  particles_piece& p = particles_pieces[index];
  // Clears fields that are not set below, stuck among them, so a reused slot starts free.
  std::memset(&p, 0, sizeof p);
  // Callers give screen coordinates; pieces live on the double-size canvas.
  const float X = 2.0f * x, Y = 2.0f * y;
  const float DX = static_cast<float>(1.2 * dir_x), DY = static_cast<float>(1.2 * dir_y);
  p.countdown = static_cast<uint8_t>(gfx_rand() % 7 + 1);
  p.delay_ms = delay_ms;
  const int32_t k = gfx_rand() % 64;
  // Backs the start up by 0 to 63 strides against the direction, so the pieces form a trail
  // instead of one clump; the jitter below then widens it.
  p.x = X - DX * static_cast<float>(k);
  p.y = Y - DY * static_cast<float>(k);
  p.z = 0.0f;
  p.x += static_cast<float>(gfx_rand() % 64 - 32);
  p.y += static_cast<float>(gfx_rand() % 64 - 32);
  const int32_t pa = gfx_rand(), qa = gfx_rand();
  p.ax = static_cast<float>((DX + static_cast<float>(pa % 32) * 0.00390625) * 3);
  p.ay = static_cast<float>((DY + static_cast<float>(qa % 32) * 0.00390625) * 3);
  p.az = 0.0f;
  const float a = 2.0f * static_cast<float>(static_cast<float>(gfx_rand() % 256) * 6.283185306 * 0.00390625);
  // Drawn here but used only for speed below. Moving this or another gfx_rand call shifts every
  // later value in the sequence.
  const int32_t s = gfx_rand();
  p.vz = static_cast<float>((gfx_rand() % 512 - 150) / 24000.0);
  // The second draw happens only when the first passes, so pieces use differing numbers of draws.
  if (gfx_rand() % 32 < 4) p.vz = static_cast<float>(p.vz + (gfx_rand() % 10) * 0.01);
  const float speed = static_cast<float>((s % 256) * 0.03125);
  p.vx = static_cast<float>(std::sin(static_cast<double>(a)) * speed);
  p.vy = static_cast<float>(std::cos(static_cast<double>(a)) * speed);
  p.age = 0.0f;
  p.age_rate = static_cast<float>((gfx_rand() % 500) / 1000.0 + 0.5);
  p.angle_a = turn_angle(gfx_rand());
  p.turn_a = static_cast<float>((gfx_rand() % 128) / 15000.0 + 0.003);
  p.pull_a = static_cast<float>((gfx_rand() % 256) / 16384.0);
  p.angle_b = turn_angle(gfx_rand());
  p.turn_b = static_cast<float>((gfx_rand() % 128) / 15000.0 + 0.003);
  p.pull_b = static_cast<float>((gfx_rand() % 256) / 16384.0);
  p.wobble = turn_angle(gfx_rand());
  p.spare_angle = turn_angle(gfx_rand());
}

void particles_reset(particles_block* live) {
  // The fixed seed makes repeated resets at one screen size lay out the same confetti.
  gfx_srand(13623);
  const int32_t W = screen_width, H = screen_height;
  // Five pieces share each millisecond of delay: piece 12 waits 12 / 5 + 750 = 752 ms. The next
  // two emitters start 750 ms apart.
  for (int32_t i = 0; i < particles_per_emitter; ++i)
    particles_spawn(i, -100.0f, static_cast<float>(H - 200), 0.4f, -1.2f, i / 5 + 750);
  for (int32_t i = 0; i < particles_per_emitter; ++i)
    particles_spawn(particles_per_emitter + i, static_cast<float>(W / 2), static_cast<float>(H + 100),
                    -0.1f, -1.44f, i / 5 + 1500);
  for (int32_t i = 0; i < particles_per_emitter; ++i)
    particles_spawn(2 * particles_per_emitter + i, static_cast<float>(W + 100),
                    static_cast<float>(H - 200), -0.4f, -1.2f, i / 5 + 2250);
  if (live) live->start_ms = eng_time_ms;
  // Frames narrower or lower than one pixel leave the flakes where they were.
  if (W <= 0 || H <= 0) return;
  for (int32_t j = 0; j < particles_flakes; ++j) {
    particles_piece& f = particles_backdrop[j];
    // Keeps flakes to the middle half of the doubled width: W = 800 gives 400 to 1199 out of 1600.
    f.x = static_cast<float>(gfx_rand() % W + W / 2);
    f.y = static_cast<float>(gfx_rand() % (2 * H));
    f.z = static_cast<float>(gfx_rand() % 16);
    f.angle_a = static_cast<float>((gfx_rand() % 256) * 0.0245436926015625);
  }
}

void particles_step(int32_t index, int32_t steps, int32_t elapsed) {
  if (index < 0 || index >= particles_count) return;
  particles_steps_ref(&particles_pieces[index], steps, elapsed);
}

void particles_tick(int32_t steps, int32_t elapsed) {
  if (steps <= 0) return;
  // Each piece moves on its own: bands of pieces that idle threads may take.
  struct tick_job {
    int32_t steps, elapsed;
  } job{steps, elapsed};
  // The lambda captures nothing and reaches the job through ctx; the job is on this stack frame,
  // so it must outlive every band.
  row_bands_run(particles_count, [](void* ctx, int32_t first, int32_t end) {
    const tick_job& j = *static_cast<const tick_job*>(ctx);
    // The pieces due and free, a stretch at a time.
    int32_t due[256];
    for (int32_t i0 = first; i0 < end; i0 += 256) {
      int32_t n = 0;
      // At most 256 indexes are looked at per stretch, so due cannot overflow.
      for (int32_t i = i0; i < i0 + 256 && i < end; ++i) {
        const particles_piece& p = particles_pieces[i];
        if (j.elapsed >= p.delay_ms && !p.stuck) due[n++] = i;
      }
      particles_steps(particles_pieces, due, n, j.steps, j.elapsed);
    }
  }, &job);
}
