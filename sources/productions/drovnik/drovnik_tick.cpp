// The drovnik tick: moves the current scene's records and the block's animated fields, each
// scene on a timeline counted from the row's last reset.
#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "sources/productions/drovnik/drovnik.h"

// Height of the three waves scene0 adds up in z. It lies outside the block and is written only
// while scene0 runs past t = 4500; until then the waves use whatever value it already holds.
float drovnik_wave_amp = 0.0f;

namespace {
// Centroid of the current scene's corners and the unit normal; a face on one line gets
// (0, 0, 0).
void face_update(drovnik_block* row, int32_t s) {
  // Reads the posed nodes in the block, not the store, so a scene must finish its node loop before
  // calling this. The slot s selects only which corner list is used.
  for (int32_t i = 0; i < drovnik_faces; ++i) {
    const int32_t* k = drovnik_face_store[i].corners[s];
    drovnik_face_pose& f = row->faces[i];
    const drovnik_node_pose& a = row->nodes[k[0]];
    const drovnik_node_pose& b = row->nodes[k[1]];
    const drovnik_node_pose& c = row->nodes[k[2]];
    f.cx = (a.x + b.x + c.x) / 3.0f;
    f.cy = (a.y + b.y + c.y) / 3.0f;
    f.cz = (a.z + b.z + c.z) / 3.0f;
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Corners 0, 0, 0 give length 0. Overflowing products give infinity or NaN, and dividing by
    // those could put NaN into the normal.
    if (len > 0.0f && std::isfinite(len)) {
      f.nx = nx / len;
      f.ny = ny / len;
      f.nz = nz / len;
    } else {
      f.nx = f.ny = f.nz = 0.0f;
    }
  }
}

// Rewrites the positions from the store on each call, so an offset left in these fields does not
// build up over ticks.
void particle_copy(drovnik_block* b, int32_t s) {
  for (int32_t i = 0; i < drovnik_particles; ++i) {
    const drovnik_particle& p = drovnik_particle_store[i];
    b->particles[i].x = p.base_x[s];
    b->particles[i].y = p.base_y[s];
    b->particles[i].z = p.base_z[s];
  }
}

void scene0(drovnik_block* b, int32_t step, int32_t t) {
  b->cam_z = static_cast<float>(b->cam_z - 0.4 * step);
  b->shift_x = static_cast<float>(b->shift_x + 0.1 * step);
  // The divisor shrinks as d grows, so the ramp is steeper than linear at first: d = 2000 gives
  // 2000 / 20 = 100, d = 8000 gives 8000 / 5 = 1600. The floor of 5 also keeps the divisor from
  // reaching zero at d = 10000.
  if (t > 4500) {
    const double d = t - 4500;
    drovnik_wave_amp = static_cast<float>(d / std::max(5.0, 25.0 - d / 400.0));
  }
  const double w = drovnik_wave_amp;
  const int64_t now = eng_time_ms;
  for (int32_t i = 0; i < drovnik_nodes; ++i) {
    const drovnik_node& base = drovnik_node_store[i];
    drovnik_node_pose& n = b->nodes[i];
    n.x = base.base_x[0];
    n.y = base.base_y[0];
    // The phases use the view coordinates already in the block, which this loop never writes. They
    // follow the engine clock rather than t, and the integer remainder keeps the sine's argument
    // small. A negative remainder is harmless, since -1000 and 3000 of 4000 give the same sine.
    // The periods 4000, 5000 and 8000 repeat together after 40000.
    const int64_t a1 = drovnik_to_int(n.view_x / 7.0f) + now - 15000;
    const int64_t a2 = drovnik_to_int(n.view_y / 6.0f) + now - 15000;
    const int64_t a3 = drovnik_to_int((n.view_x + n.view_y) / 6.0f) + now - 15000;
    float z = static_cast<float>(w * std::sin(static_cast<double>(a1 % 4000) * 6.283185306 / 4000));
    z = static_cast<float>(z + w * std::sin(static_cast<double>(a2 % 5000) * 6.283185306 / 5000));
    z = static_cast<float>(z + w * std::sin(static_cast<double>(a3 % 8000) * 6.283185306 / 8000));
    n.z = z;
  }
  face_update(b, 0);
  particle_copy(b, 0);
}

void scene1(drovnik_block* b, int32_t step, int32_t t) {
  const float tf = static_cast<float>(t);
  // Each constant is larger than its sine or cosine factor, so for a positive step the turn
  // changes pace but never direction: rot_y moves by 0.00015 to 0.00085 per unit of step.
  b->rot_y = static_cast<float>(b->rot_y + (0.0005 + 0.00035 * std::sin(tf / 1400.0f)) * step);
  b->rot_x = static_cast<float>(b->rot_x + (0.0003 + 0.00013 * std::cos(tf / 900.0f)) * step);
  b->rot_z = static_cast<float>(b->rot_z + (0.000175 + 0.0001 * std::sin(tf / 1250.0f)) * step);
  // The rise sums in single precision; the speed's decay below in double.
  b->shift_y = std::min(0.0f, b->shift_y + static_cast<float>(step) * b->speed);
  // The rise has already used the old speed, so the order of the two statements shapes the path. A
  // speed of 1.1 runs out after 1000 units and then stays at 0.
  b->speed = static_cast<float>(std::max(0.0, b->speed - 0.0011 * step));
  float g = 1.0f, e = 0.0f;
  const float o = tf - 7000.0f;
  if (t <= 7000) {
    b->cam_z = -14000.0f;
  } else {
    // Past 7000 the shape grows while the camera backs away by about 4.47 per unit. At t = 9200, d
    // is 2200, g is 2, cam_z is about -23839 and light_level is 220; the level tops out at 255
    // from t = 9550.
    const double d = t - 7000;
    g = static_cast<float>(1.0 + d / 2200.0);
    b->cam_z = static_cast<float>(-14000.0 - std::sqrt(20.0 * d * d));
    b->light_level = std::min((t - 7000) / 10, 255);
    e = o / 50.0f;
  }
  // The three offsets are the same for all nodes, so they shake the shape as a whole without
  // bending it. Up to t = 7000 e is 0 and they vanish; after that e gains 1 for every 50 units.
  const float ja = std::sin(tf / (o / 4000.0f + 170.0f)) * e;
  const float jb = std::cos(tf / (o / 5000.0f + 220.0f)) * e;
  const float jc = static_cast<float>(std::sin(static_cast<double>(tf) * 150.5) * e);
  // d1 falls from 70 to 24 at t = 23000, which spreads the nodes' phases further apart. d2 falls
  // from 8 to 4 at t = 20000, which deepens each swing from an eighth to a quarter.
  const float d1 = std::max(24.0f, 70.0f - tf / 500.0f), d2 = std::max(4.0f, 8.0f - tf / 5000.0f);
  const float at = std::fabs(tf);
  for (int32_t i = 0; i < drovnik_nodes; ++i) {
    const drovnik_node& n = drovnik_node_store[i];
    drovnik_node_pose& p = b->nodes[i];
    const float f1 = 1.0f + std::sin(static_cast<float>(n.phase_a[1]) / d1 + at / 700.0f) / d2;
    const float f2 = 1.0f + std::sin(static_cast<float>(n.phase_b[1]) / d1 + at / 1200.0f) / d2;
    const float k = g * f1 * f2;
    p.x = k * n.base_x[1] + ja;
    p.y = k * n.base_y[1] + jb;
    p.z = k * n.base_z[1] + jc;
  }
  face_update(b, 1);
  particle_copy(b, 1);
}

void scene2(drovnik_block* b, int32_t t) {
  const float tf = static_cast<float>(t);
  const int32_t fade = b->fade_time;
  for (int32_t i = 0; i < drovnik_nodes; ++i) {
    const drovnik_node& base = drovnik_node_store[i];
    drovnik_node_pose& n = b->nodes[i];
    // The node index enters as a float, so nodes within one thirty settle apart too.
    const float lead = static_cast<float>(i) / 30.0f;
    float k = 1.0f;
    // From the fade time on, the layout spreads outward without limit. Before it, type 0 shrinks
    // from 1.3 to 1, reached when lead + t is 600, so node 300 with its lead of 10 arrives at t =
    // 590. Other types hold 1 until the fade.
    if (t >= fade)
      k = 1.0f + (lead + (tf - static_cast<float>(fade))) / 2000.0f;
    else if (b->type == 0)
      k = static_cast<float>(std::max(1.0, 1.3 - static_cast<double>((lead + tf) / 2000.0f)));
    n.x = k * base.base_x[2];
    n.y = k * base.base_y[2];
    n.z = base.base_z[2];
  }
}

void scene3(drovnik_block* b, int32_t step) {
  b->cam_z = static_cast<float>(b->cam_z + 0.11 * step);
  const float* spec = eng_spectrum();
  float lo = 0, hi = 0, range = 0;
  eng_spectrum_range(&lo, &hi, &range);
  // Silence (one level everywhere) gives no relief rather than a division by zero.
  const bool flat = !(range > 0.0f) || !std::isfinite(range);
  const float norm = flat ? 0.0f : 512.0f / range;
  // The factor is 1 / 512 and cancels the 512 in norm, so amp is 1 / range, or 0 when flat. A
  // range of 2 gives norm 256 and amp 0.5.
  const float amp = 0.001953125f * norm;
  for (int32_t i = 0; i < drovnik_nodes; ++i) {
    const drovnik_node& base = drovnik_node_store[i];
    drovnik_node_pose& n = b->nodes[i];
    const float a = (spec[i % 256] - lo) * 10000.0f;
    n.x = base.base_x[3] + std::sin(a) * amp;
    n.y = base.base_y[3] + std::cos(a) * amp;
    // The relief is picked by distance from the centre, one level per 32 units: 320 reads level
    // 10, and 8192 wraps to level 0. The remainder keeps its sign, so negating a negative one
    // stays within 0 to 255.
    const int32_t j = drovnik_to_int(std::sqrt(n.x * n.x + n.y * n.y) * 0.03125f) % 256;
    n.z = spec[j < 0 ? -j : j] * norm / 10.0f;
  }
  face_update(b, 3);
}

void scene4(drovnik_block* b, int32_t step, int32_t t) {
  const float tf = static_cast<float>(t);
  // The rates stay below zero for a positive step, so this sphere turns the opposite way to the
  // one in scene1.
  b->rot_y = static_cast<float>(b->rot_y + (-0.0004 - 0.00025 * std::sin(tf / 1400.0f)) * step);
  b->rot_x = static_cast<float>(b->rot_x + (-0.0002 - 0.00007 * std::cos(tf / 900.0f)) * step);
  b->rot_z = static_cast<float>(b->rot_z + (-0.000075 - 0.00005 * std::sin(tf / 1250.0f)) * step);
  // Grows from 0.5 at t = 0 to 1.5 at t = 3000. drovnik_scene4_scale repeats this formula, so the
  // two must change together.
  const float m = std::min(1.5f, 0.5f + tf / 3000.0f);
  const float at = std::fabs(tf);
  for (int32_t i = 0; i < drovnik_nodes; ++i) {
    const drovnik_node& n = drovnik_node_store[i];
    drovnik_node_pose& p = b->nodes[i];
    const float f1 = 1.0f + 0.25f * std::sin(static_cast<float>(n.phase_a[4]) / 16.0f + at / 700.0f);
    const float f2 = 1.0f + 0.25f * std::sin(static_cast<float>(n.phase_b[4]) / 16.0f + at / 1200.0f);
    const float k = m * f1 * f2;
    p.x = k * n.base_x[4];
    p.y = k * n.base_y[4];
    p.z = k * n.base_z[4];
  }
  face_update(b, 4);
  particle_copy(b, 4);
}
}  // namespace

float drovnik_scene4_scale(int32_t t) { return std::min(1.5f, 0.5f + static_cast<float>(t) / 3000.0f); }

void drovnik_tick(drovnik_block* b, int32_t step) {
  if (!b) return;
  // Two measures of time go to the scenes: t is recomputed from the clock and drives curves, while
  // step feeds values that add up in the block, such as camera and rotation. A scene number
  // outside 0 to 4 changes nothing.
  const int32_t t = drovnik_to_int(static_cast<double>(eng_time_ms) - b->start_ms);
  switch (b->scene) {
    case 0: scene0(b, step, t); break;
    case 1: scene1(b, step, t); break;
    case 2: scene2(b, t); break;
    case 3: scene3(b, step); break;
    case 4: scene4(b, step, t); break;
    default: break;
  }
}

// Gives callers the face pass for nodes already posed; scene2 poses its nodes without running it.
void drovnik_face_update(drovnik_block* b, int32_t s) { face_update(b, s); }
