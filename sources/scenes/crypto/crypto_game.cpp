// The crypto source's scripted shooting stage: a ship that follows a fixed script of steps and
// shots, seven enemies that enter a second apart and zig-zag down firing, hits with bursts of
// puffs, and the stage-end banner after the seventh hit.
#include <cmath>
#include <cstdio>

#include "core/clock.h"
#include "core/mem.h"
#include "core/rng.h"
#include "gfx/blit.h"
#include "gfx/blitters.h"
#include "gfx/lines.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "sources/scenes/crypto/crypto.h"

namespace {
// Picture slots, in load order.
enum : int32_t {
  // The gap to the next value is the number of frames in a group: ship 0 to 2, enemy 4 and 5,
  // enemy shot 6 and 7, puffs 9 to 24, flash 25 to 31. Both picture_name and the frame arithmetic
  // in render rely on these gaps.
  kShip = 0,
  kShot = 3,
  kEnemy = 4,
  kEnemyShot = 6,
  kTerrain = 8,
  kPuff = 9,
  kFlash = 25,
  kBanner = 32
};
image stage[crypto_stage_pictures];

constexpr uint32_t kStageSeed = 0x5EED1;
constexpr uint32_t kSkySeed = 0xA11;
// A step is direction, milliseconds and fire flag; -1 is left, 1 right, 0 stands still and -2 ends
// the script. Update launches a shot on entering a step, so a flag on the first step would have no
// effect. Seven steps fire and one shot scores at most one hit, so the banner needs a hit from
// every shot.
constexpr crypto_step kScript[] = {{1, 1400, 0}, {0, 800, 0},  {-1, 1050, 1}, {0, 1150, 0}, {-1, 1060, 1},
                                   {0, 150, 0},  {1, 600, 1},  {0, 200, 0},   {1, 1500, 1}, {-1, 600, 1},
                                   {-1, 1500, 1}, {1, 700, 1}, {-2, 0, 0}};
// Bit k lets the enemy fire on entering leg k + 1. In 0x7a bits 1, 3, 4, 5 and 6 are set, so enemy
// 0 fires on legs 2, 4, 5, 6 and 7.
constexpr uint8_t kFireMasks[7] = {0x7a, 0x97, 0x8a, 0x64, 0x2f, 0x76, 0x70};
const uint8_t kGrey64[3] = {64, 64, 64};

void picture_name(int32_t i, char* out, size_t size) {
  static const char* const fixed[9] = {"velmora",       "velmora_",       "velmora__",
                                       "velmora_shot2", "velmora2",       "velmora2_",
                                       "velmora2_shot", "velmora2_shot2", "velmora_terrain"};
  if (i < kPuff) std::snprintf(out, size, "crypto/%s.png", fixed[i]);
  else if (i < kFlash) std::snprintf(out, size, "crypto/explozia%d.png", i - kPuff + 1);
  else if (i < kBanner) std::snprintf(out, size, "crypto/velmora_shot_blast%d.png", i - kFlash + 1);
  else std::snprintf(out, size, "crypto/velmora_stage_end.png");
}

void sprite(uint32_t* frame, int32_t slot, float x, float y) {
  gfx_blit_keyed(frame, static_cast<int32_t>(x), static_cast<int32_t>(y), -1, -1, &stage[slot], 0, 0, 0);
}

// The banner's tint: the argument through single precision, the wave in double.
double arg(int32_t v, int32_t div) { return static_cast<double>(static_cast<float>(v) / static_cast<float>(div)); }
uint32_t wave(double v) { return static_cast<uint32_t>(v * 127 + 128); }

// Spends the shot and starts the burst: three puffs at once, then thirteen 25 ms apart, over a
// span that grows from 22 to 94 pixels. The offsets come from the seed update sets just before the
// hit test, so no other draw may come between.
void hit_enemy(crypto_state* s, crypto_enemy& e) {
  const int32_t now = eng_time_ms;
  s->shot_active = 0;
  e.hit = 1;
  e.hit_time = now;
  for (int k = 0; k < 3; ++k) {
    e.puffs[k].start = now;
    e.puffs[k].dx = eng_rand() % (6 * k + 4) - 3 * k - 2;
    e.puffs[k].dy = eng_rand() % (6 * k + 4) - 3 * k - 2;
  }
  for (int sn = 0; sn < 13; ++sn) {
    crypto_puff& p = e.puffs[3 + sn];
    p.start = now + 25 * (sn + 1);
    p.dx = eng_rand() % (6 * sn + 22) - 3 * sn - 11;
    p.dy = eng_rand() % (6 * sn + 22) - 3 * sn - 11;
  }
  ++s->kills;
  s->last_kill_time = now;
}
}  // namespace

const image* crypto_game_picture(int32_t i) { return i >= 0 && i < crypto_stage_pictures ? &stage[i] : nullptr; }

void crypto_game_release() {
  for (image& p : stage) img_free(&p);
}

void crypto_game_init(crypto_state* s) {
  char name[64];
  for (int32_t i = 0; i < crypto_stage_pictures; ++i) {
    picture_name(i, name, sizeof name);
    img_free(&stage[i]);
    img_load32(name, &stage[i]);
  }
  // The script is fixed, so the enemies must come out the same on every run for its shots to meet
  // them. An extra draw below would shift the starts and paths drawn after it.
  eng_srand(kStageSeed);
  int32_t n = 0;
  // Copied into the state because update counts the ms fields down in place.
  while (kScript[n].dir != -2 && n < 32) {
    s->player_steps[n] = kScript[n];
    ++n;
  }
  s->step_count = n;
  s->step_index = 0;
  const int32_t w = screen_width;
  s->player_x = static_cast<float>(w >> 1);
  for (int i = 0; i < 7; ++i) {
    crypto_enemy& e = s->game_enemies[i];
    // A frame exactly 1024 wide has no spread: every enemy starts at 480.
    e.x = static_cast<float>((w == 1024 ? 0 : eng_rand() % (w - 1024)) + 480);
    e.y = -32.0f;
    for (int k = 0; k < 8; ++k) {
      e.shots[k].active = 0;
      // Drawn again while equal to the leg before, so legs 2 to 8 each change the course of the
      // zig-zag.
      do e.path[k + 1] = eng_rand() % 3 - 1;
      while (e.path[k + 1] == e.path[k]);
    }
    e.path[0] = 0;
    e.path[9] = 0;
    e.phase = 0;
    e.start = 1000 * i;
    e.gone = 0;
    e.active = 0;
    e.fire_mask = kFireMasks[i];
  }
  s->game_enemies[3].x -= 100.0f;
  s->game_enemies[5].x += 150.0f;
}

// Tests the shot against the enemies where the last update left them, then advances the script,
// then the enemies, so a shot launched here first moves in the next call. Enemy entry and legs run
// on stage time ts; shot and hit times hold eng_time_ms, the clock render compares them with.
void crypto_game_update(crypto_state* s, int32_t dt) {
  const int32_t ts = eng_time_ms - s->stage_start;
  const float f = static_cast<float>(dt);
  if (s->kills == 7) s->player_lift += f * 0.5f;
  if (s->shot_active) {
    int32_t hit = -1;
    for (int i = 0; i < 7; ++i) {
      const crypto_enemy& e = s->game_enemies[i];
      if (!e.active || e.gone) continue;
      const int32_t dx = static_cast<int32_t>(e.x - static_cast<float>(s->shot_x));
      const int32_t dy = static_cast<int32_t>(e.y - static_cast<float>(s->shot_y));
      // Seeds the burst for hit_enemy, which runs next if this enemy is struck, so enemy 2 gets
      // the draws of seed 582 whenever it is hit.
      eng_srand(static_cast<uint32_t>(291 * i));
      if (std::abs(dx) < 24 && std::abs(dy) < 24) {
        hit = i;
        break;
      }
    }
    if (hit >= 0) {
      hit_enemy(s, s->game_enemies[hit]);
    } else {
      // The position is kept in whole pixels, so the fraction is cut at each update: with dt 16,
      // 500 becomes 493.6 and is stored as 493.
      s->shot_y = static_cast<int32_t>(s->shot_y - double{f} / 2.5);
      if (s->shot_y < -10) s->shot_active = 0;
    }
  }
  if (s->step_index < s->step_count) {
    crypto_step& st = s->player_steps[s->step_index];
    if (st.dir == -1) s->player_x -= f / 3;
    else if (st.dir == 1) s->player_x += f / 3;
    // Time past the end of a step is dropped, not carried into the next: with dt 16 a step of 150
    // ms lasts 160.
    st.ms -= dt;
    if (st.ms <= 0) {
      ++s->step_index;
      if (s->step_index < s->step_count && s->player_steps[s->step_index].fire) {
        s->shot_active = 1;
        s->shot_x = static_cast<int32_t>(s->player_x);
        s->shot_y = screen_height - 64;
        s->shot_time = eng_time_ms;
      }
    }
  }
  const float v = f / 5;
  for (crypto_enemy& e : s->game_enemies) {
    if (!e.active) {
      if (ts >= e.start) {
        e.active = 1;
        e.phase_time = ts;
      }
      continue;
    }
    if (e.gone) continue;
    // A leg lasts a little over 400 ms, about 80 pixels at 0.2 per ms. The update that changes the
    // leg moves neither the enemy nor its shots.
    if (ts - e.phase_time > 400) {
      if (e.phase < 9) ++e.phase;
      e.phase_time = ts;
      if (e.phase >= 1 && e.phase <= 8) {
        const int k = e.phase - 1;
        if (!e.shots[k].active && (e.fire_mask >> k & 1)) e.shots[k] = {1, e.x, e.y, eng_time_ms};
      }
      continue;
    }
    const int32_t dir = e.path[e.phase];
    if (dir == -1) e.x -= v;
    else if (dir == 1) e.x += v;
    e.y += v;
    for (crypto_enemy_shot& sh : e.shots) {
      if (!sh.active) continue;
      sh.y = static_cast<float>(sh.y + double{f} / 2.5);
      if (sh.y - 32 > static_cast<float>(screen_height)) sh.active = 0;
    }
    if (e.y > static_cast<float>(screen_height)) e.gone = 1;
  }
}

void crypto_game_render(uint32_t* frame, const crypto_state* s) {
  if (!frame || !s) return;
  const int32_t t = eng_time_ms, W = screen_width, H = screen_height;
  if (W <= 0 || H <= 0) return;
  // Reseeding in every frame repeats the same draws for each star and terrain block, so their
  // movement comes from t alone. Both loops must keep the number and order of their draws.
  eng_srand(kSkySeed);
  // Stars: a quarter turn of columns, each falling at half its cosine per ms.
  for (float a = 0; a < 1.5707963265f; a += 0.005f) {
    const float c = std::cos(a);
    const int32_t r1 = eng_rand();
    const int32_t y = static_cast<int32_t>(0.5f * c * static_cast<float>(r1 % 5000 + t + 10000)) % H;
    const double w = 6.283185306 * c;
    const int32_t red = static_cast<int32_t>(std::cos(t / 100 + w) * 127 + 128);
    const int32_t green = static_cast<int32_t>(std::cos(y + w) * 127 + 128);
    const int32_t blue = static_cast<int32_t>(std::sin(w) * 127 + 128);
    const int32_t x = eng_rand() % W;
    const uint32_t colour = static_cast<uint32_t>(red << 16 | green << 8 | blue);
    gfx_put_pixel(frame, x, y, colour);
    gfx_put_pixel_alpha(frame, x - 1, y, colour, 128);
    gfx_put_pixel_alpha(frame, x + 1, y, colour, 128);
    gfx_put_pixel_alpha(frame, x, y - 1, colour, 128);
    gfx_put_pixel_alpha(frame, x, y + 1, colour, 128);
  }
  // Horizon lines rolling down a drum.
  const int32_t h = H / 2;
  if (h > 0) {
    const float p = 0.2f - 0.2f * static_cast<float>((t / 10) % 100) / 100.0f;
    for (float a = p; a < p + 3.141592653f; a += 0.0777f) {
      const int32_t y = static_cast<int32_t>(static_cast<float>(h) + std::cos(a) * static_cast<float>(h));
      gfx_line_aa(frame, 0, y, W - 1, y, kGrey64, std::abs(h - y) * 192 / h, 0);
    }
  }
  // Terrain along both sides.
  for (float a = 0; a < 3.141592653f; a += 0.05f) {
    const int32_t y = static_cast<int32_t>(static_cast<float>(t / 5 + 10000) * 0.5f * std::cos(a)) % (H + 64);
    int32_t pw = eng_rand() % 296 + 32;
    int32_t ph = eng_rand() % 32 + 64;
    gfx_blit_copy(frame, 128, y - 64, pw, ph, &stage[kTerrain], 0, 2 * y);
    pw = eng_rand() % 296 + 32;
    ph = eng_rand() % 32 + 96;
    gfx_blit_copy(frame, W - pw - 128, y - 64, pw, ph, &stage[kTerrain], 0, 2159 - y);
  }
  for (const crypto_enemy& e : s->game_enemies) {
    if (!e.active || e.gone) continue;
    if (!e.hit || t - e.hit_time < 200) {
      // Floor is needed because y starts at -32: truncation would join the bands on both sides of
      // zero into one of double length. At y = -20 floor gives -2, hence frame 0.
      const int32_t frame_no = static_cast<int32_t>(std::floor(e.y / 16)) & 1;
      sprite(frame, kEnemy + frame_no, e.x - 32, e.y - 80);
    }
    if (t - e.hit_time < 5000)
      for (const crypto_puff& p : e.puffs) {
        const int32_t d = t - p.start;
        if (d < 0 || d > 199) continue;
        // With d from 0 to 199 the quotient runs from 0 to 15, for example 7 at d = 100, and so
        // stays inside the puff slots. A hit enemy keeps moving, and its puffs move with it.
        sprite(frame, kPuff + 15 * d / 199, e.x - 24 + static_cast<float>(p.dx), e.y - 64 + static_cast<float>(p.dy));
      }
    for (const crypto_enemy_shot& sh : e.shots)
      if (sh.active) sprite(frame, t - sh.fired < 100 ? kEnemyShot : kEnemyShot + 1, sh.x - 6, sh.y - 32);
  }
  sprite(frame, kShip + (t / 64) % 3, s->player_x - 32, static_cast<float>(H - 102) - s->player_lift);
  if (s->shot_active) sprite(frame, kShot, static_cast<float>(s->shot_x), static_cast<float>(s->shot_y - 52));
  const int32_t d = t - s->shot_time;
  if (d >= 0 && d <= 199) {
    // At d = 199 the quotient reaches 7, and slot kFlash + 7 is the banner, so the frame is held
    // at 6.
    const int32_t n = 7 * d / 199 < 6 ? 7 * d / 199 : 6;
    sprite(frame, kFlash + n, static_cast<float>(s->shot_x - 5), static_cast<float>(s->shot_y - 39));
  }
  const image& banner = stage[kBanner];
  const int32_t since = t - s->last_kill_time;
  if (s->kills == 7 && since > 200 && banner.pixels && banner.height >= 1) {
    // Taken in 64 bits because 255 * since passes the 32-bit range after about 8.4 million ms. The
    // fade gives 127 at 1000 ms and is full from 2000.
    const int64_t fade = int64_t{255} * since / 2000;
    const int32_t opacity = fade < 255 ? static_cast<int32_t>(fade) : 255;
    for (int32_t r = 0; r < banner.height; ++r) {
      const auto red = wave(std::sin(arg(t + r, 30)));
      const auto green = wave(std::cos(arg(t + 2 * r, 40)));
      const auto blue = wave(std::sin(arg(t + 3 * r, 50)));
      gfx_blit(frame, 640, 508 + r, banner.width, 1, &banner, 0, r, 1, red << 16 | green << 8 | blue,
               static_cast<uint8_t>(opacity));
    }
  }
}
