// The crypto key walk: 28 linked nodes, each with a bit and a rotating pointer; every key
// position starts at a node carrying the key bit and takes four pointer steps, the last two
// written into the walk document; the solver rewinds the pointers and reads the bits back.
// The key itself is never written anywhere: the log says it is hidden.
#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/log.h"
#include "core/rng.h"
#include "sources/scenes/crypto/crypto.h"

namespace {
constexpr uint32_t kBoardSeed = 0xB0A2Du;
// Draws for a start node before taking the first node that carries the bit.
constexpr int32_t kDrawLimit = 4096;

struct board_row {
  int32_t x, y;
  int32_t links[8];
};
// Node positions in design space and their directed links (ended by -1).
constexpr board_row kBoard[] = {
    {727, 265, {11, 25, 7, 6, 9, -1, -1, -1}},    {1227, 527, {16, 13, 5, 26, 23, -1, -1, -1}},
    {834, 252, {9, 22, 11, 7, 25, -1, -1, -1}},    {730, 764, {14, 19, 18, 21, -1, -1, -1, -1}},
    {728, 750, {14, 3, 18, 10, -1, -1, -1, -1}},   {1204, 393, {22, 12, 13, 16, 1, -1, -1, -1}},
    {811, 348, {25, 2, 11, 9, 7, -1, -1, -1}},     {1001, 260, {9, 2, 12, 6, 5, -1, -1, -1}},
    {772, 639, {3, 4, 21, 10, 17, -1, -1, -1}},    {900, 296, {17, 11, 2, 25, -1, -1, -1, -1}},
    {915, 685, {8, 14, 3, 4, 20, -1, -1, -1}},     {879, 407, {2, 6, 17, 7, 27, -1, -1, -1}},
    {1072, 424, {27, 22, 7, 16, 1, -1, -1, -1}},   {1225, 610, {20, 19, 15, 16, 26, -1, -1, -1}},
    {895, 595, {17, 18, 27, 8, 11, -1, -1, -1}},   {1169, 448, {27, 5, 22, 12, -1, -1, -1, -1}},
    {1227, 469, {13, 5, 12, 26, 15, -1, -1, -1}},  {780, 417, {8, 25, 6, 2, 14, -1, -1, -1}},
    {955, 614, {19, 20, 14, 26, 21, -1, -1, -1}},  {1065, 747, {26, 14, 20, 18, -1, -1, -1, -1}},
    {1051, 591, {10, 27, 14, 19, -1, -1, -1, -1}}, {828, 663, {3, 10, 27, 18, -1, -1, -1, -1}},
    {1089, 338, {11, 9, 5, 16, 15, -1, -1, -1}},   {1212, 748, {18, 26, 24, 1, -1, -1, -1, -1}},
    {1132, 758, {13, 23, 10, 1, -1, -1, -1, -1}},  {742, 292, {9, 7, 0, 6, 17, -1, -1, -1}},
    {1159, 671, {19, 23, 18, 1, -1, -1, -1, -1}},  {990, 497, {10, 11, 15, 18, 12, -1, -1, -1}},
    {-1, -1, {-1, -1, -1, -1, -1, -1, -1, -1}}};

void turn_forward(crypto_node& n) {
  if (n.link_count <= 0) return;
  do n.current = (n.current + 1) % n.link_count;
  while (!n.open[n.current]);
}
void turn_back(crypto_node& n) {
  if (n.link_count <= 0) return;
  do n.current = n.current == 0 ? n.link_count - 1 : n.current - 1;
  while (!n.open[n.current]);
}
bool valid_node(const crypto_state* s, int32_t i) { return i >= 0 && i < s->node_count; }

// The start node of position p: random draws until one carries the key bit; false (logged, the
// position skipped) when no node does.
bool pick_start(crypto_state* s, int32_t p, int32_t add) {
  int32_t first = -1;
  for (int32_t i = 0; i < s->node_count && first < 0; ++i)
    if (s->nodes[i].bit == s->key_bits[p]) first = i;
  if (first < 0) {
    log_fmt("crypto: no node carries the bit of position %d, skipped", p);
    s->steps_left = 0;
    return false;
  }
  for (int32_t k = 0; k < kDrawLimit; ++k) {
    const int32_t r = (eng_rand_r(&s->rng) + add) % s->node_count;
    if (s->nodes[r].bit == s->key_bits[p]) {
      s->cur_node = r;
      return true;
    }
  }
  s->cur_node = first;
  return true;
}
}  // namespace

void crypto_build_board() { crypto_build_board(&crypto_live, crypto_picture(4)); }

void crypto_build_board(crypto_state* s, const image* key) {
  if (!key || !key->pixels || img_bytes(key) < crypto_positions) {
    log_msg("crypto: key picture crypto/ltcpriv.tga missing or under 256 bytes, no board");
    return;
  }
  s->rng = kBoardSeed;
  int32_t n = 0;
  for (; kBoard[n].x != -1 && n < crypto_board_max; ++n) {
    crypto_node& node = s->nodes[n];
    node = crypto_node{};
    node.x = kBoard[n].x;
    node.y = kBoard[n].y;
    int32_t l = 0;
    for (; l < 8 && kBoard[n].links[l] != -1; ++l) {
      node.links[l] = kBoard[n].links[l];
      node.open[l] = l == 0 ? 1 : eng_rand_r(&s->rng) % 2;
    }
    node.current = 0;
    node.link_count = l;
    node.bit = static_cast<uint8_t>(eng_rand_r(&s->rng) % 2);
  }
  s->node_count = n;
  for (int32_t p = 0; p < crypto_positions; ++p) {
    s->walk_steps[p] = 4;
    s->key_bits[p] = key->pixels[p] != 0;
    s->walk_ends[p] = -1;
  }
  s->walk_pos = 0;
  s->steps_left = s->walk_steps[0];
  s->walk_fresh = 1;
  pick_start(s, 0, 0);
  log_msg("priv key: <hidden>");
}

void crypto_walk_start(crypto_state* s, int32_t p) {
  if (s->node_count <= 0 || p < 0 || p >= crypto_positions) return;
  s->walk_pos = p;
  s->steps_left = s->walk_steps[p];
  s->walk_fresh = 1;
  pick_start(s, p, p);
}

void crypto_walk_step(crypto_state* s) {
  if (s->node_count <= 0) return;
  if (s->steps_left <= 0) {
    if (s->walk_pos < crypto_positions) ++s->walk_pos;
    log_fmt("pos: %d", s->walk_pos);
    if (s->walk_pos < crypto_positions) crypto_walk_start(s, s->walk_pos);
    return;
  }
  if (!valid_node(s, s->cur_node)) return;
  crypto_node& a = s->nodes[s->cur_node];
  if (a.link_count <= 0) return;
  turn_forward(a);
  const int32_t to = a.links[a.current];
  if (!valid_node(s, to)) return;
  const crypto_node& b = s->nodes[to];
  const double angle = 3.141592653 - (s->walk_pos % 128) * 0.049087385203125;
  const double radius = s->walk_pos < 128 ? 32 : 16;
  const float ox = static_cast<float>(std::sin(angle) * radius), oy = static_cast<float>(std::cos(angle) * radius);
  if (s->steps_left < 3)
    crypto_svg_line(s, crypto_doc_walk, "black", float(a.x) + ox, float(a.y) + oy, float(b.x) + ox,
                    float(b.y) + oy);
  else
    crypto_svg_comment(s, crypto_doc_walk, "?");
  s->cur_node = to;
  s->walk_fresh = 0;
  if (--s->steps_left == 0) s->walk_ends[s->walk_pos] = s->cur_node;
}

void crypto_turn_all(crypto_state* s) {
  for (int32_t i = 0; i < s->node_count; ++i) {
    s->cur_node = i;
    turn_forward(s->nodes[i]);
  }
}

namespace {
// Rewinds tried before a solve gives up: the search is exhaustive, and a board turned by "S"
// or a long walk must not hold the engine thread for ever.
constexpr int64_t kSolveBudget = 20000000;
// The positions the win check reads: a start bit that differs there can never win, so that
// branch ends at once (the same answer, found sooner).
constexpr int32_t kCheckedPositions = 85;

int solve(crypto_state* s, int32_t p, int32_t depth, int32_t target, int64_t* budget) {
  if (p == -1) {
    for (int32_t q = 0; q < kCheckedPositions; ++q)
      if (s->found_bits[q] != s->key_bits[q]) return 0;
    log_fmt("DONE: %s", " <---------- WIN");
    return 1;
  }
  if (p < 0 || p >= crypto_positions) return 0;
  if (depth == 0) target = s->walk_ends[p];
  if (!valid_node(s, target)) return 0;
  for (int32_t i = s->node_count - 1; i >= 0; --i) {
    crypto_node& n = s->nodes[i];
    if (i == target || n.link_count <= 0 || n.links[n.current] != target) continue;
    if (depth >= 3 && p < kCheckedPositions && n.bit != s->key_bits[p]) continue;
    if (--*budget < 0) return 0;
    turn_back(n);
    int r;
    if (depth >= 3) {
      s->found_bits[p] = n.bit;
      r = solve(s, p - 1, 0, 0, budget);
    } else {
      r = solve(s, p, depth + 1, i, budget);
    }
    if (r) return 1;
    turn_forward(n);
  }
  return 0;
}
}  // namespace

int crypto_solve(crypto_state* s, int32_t p, int32_t depth, int32_t target) {
  int64_t budget = kSolveBudget;
  const int r = solve(s, p, depth, target, &budget);
  if (!r && budget < 0) log_msg("crypto: the solve gave up after %lld rewinds", static_cast<long long>(kSolveBudget));
  return r;
}

void crypto_dump_and_solve(crypto_state* s) {
  if (s->node_count <= 0) return;
  log_msg("PRIV: <hidden>");
  // At the walk's end there is no position 256: solve from the last position that ended.
  int32_t p = s->walk_pos;
  if (p >= crypto_positions) {
    p = crypto_positions - 1;
    while (p >= 0 && s->walk_ends[p] == -1) --p;
    if (p < 0) return;
  }
  // Positions the solve never reaches hold no bit, so a short walk cannot win by chance.
  std::memset(s->found_bits, 2, sizeof s->found_bits);
  const uint32_t t0 = clock_timer();
  crypto_solve(s, p, 0, 0);
  log_fmt("time: %d", static_cast<int32_t>(clock_timer() - t0));
}
