// Board links from the node geometry alone, and a CRC-32 over the low bytes of 32-bit values.
#include <cmath>
#include <cstdlib>

#include "core/log.h"
#include "sources/scenes/crypto/crypto.h"

namespace {
// Equal distances compare as 0, and qsort leaves the order of such nodes open.
int compare_pairs(const void* a, const void* b) {
  const float da = static_cast<const crypto_pair*>(a)->distance, db = static_cast<const crypto_pair*>(b)->distance;
  return da > db ? 1 : da < db ? -1 : 0;
}

struct crc_table {
  uint32_t v[256];
  crc_table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[i] = c;
    }
  }
};
const crc_table kCrc;
}  // namespace

// Leaves the nodes in sort_pairs with the nearest to node k first, node k itself included at
// distance 0. A k out of range keeps the earlier contents.
void crypto_sort_by_distance(crypto_state* s, int32_t k) {
  const int32_t n = s->node_count < 0 ? 0 : s->node_count > crypto_board_max ? crypto_board_max : s->node_count;
  if (k < 0 || k >= n) return;
  for (int32_t j = 0; j < n; ++j) {
    const float dx = float(s->nodes[j].x - s->nodes[k].x), dy = float(s->nodes[j].y - s->nodes[k].y);
    s->sort_pairs[j] = {j, std::sqrt(dx * dx + dy * dy)};
  }
  std::qsort(s->sort_pairs, size_t(n), sizeof(crypto_pair), compare_pairs);
}

// Link m reads place m + 1, up to place 8, hence the minimum of nine nodes. Links 0 and 1 are the
// next two nodes by index and wrap round: node 24 of 25 gets 0 and 1. Their dist entries are not
// set here.
void crypto_build_links(crypto_state* s) {
  const int32_t n = s->node_count;
  // Links 2..7 take places 3..8 of the distance order.
  if (n < 9 || n > crypto_board_max) {
    log_fmt("crypto: %d nodes are too few to link by distance (9 needed)", n);
    return;
  }
  for (int32_t k = 0; k < n; ++k) {
    crypto_sort_by_distance(s, k);
    crypto_node& node = s->nodes[k];
    node.links[0] = (k + 1) % n;
    node.links[1] = (k + 2) % n;
    for (int32_t m = 2; m < 8; ++m) {
      node.links[m] = s->sort_pairs[m + 1].index;
      node.dist[m] = static_cast<int32_t>(s->sort_pairs[m + 1].distance);
    }
  }
}

// The complement on entry undoes the one on exit, so passing an earlier result as init continues
// that checksum, and a count of 0 returns init unchanged.
uint32_t crypto_crc32_values(uint32_t init, const uint32_t* values, int32_t count) {
  uint32_t c = ~init;
  for (int32_t i = 0; i < count; ++i) c = kCrc.v[(c ^ values[i]) & 255] ^ (c >> 8);
  return ~c;
}
