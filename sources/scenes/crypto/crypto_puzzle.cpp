// The crypto word puzzle: 25 groups of candidates, each hiding one real word of the mnemonic,
// laid out as one sequence of word-list indices from a fixed seed.
#include <cstring>

#include "core/log.h"
#include "core/rng.h"
#include "sources/scenes/crypto/crypto.h"

namespace {
constexpr uint32_t kPuzzleSeed = 0x5EC2E7u;
// The mnemonic, as places in the word list (the list is drawn at build time, so places are what
// stays fixed).
constexpr int32_t kPuzzleWords[crypto_groups] = {1203, 77,   950,  412, 1544, 268,  833,  19,  1391,
                                                  640,  1102, 355,  987, 1470, 201,  729,  1588, 44,
                                                  1266, 512,  903,  1337, 158, 1015, 603};
// Candidates per group; 0 draws 3..7.
constexpr int32_t kCounts[crypto_groups] = {0, 0, 0, 0, 0, 6, 3, 3, 3, 3, 7, 6, 4,
                                            6, 7, 3, 3, 3, 3, 6, 0, 0, 0, 0, 0};

int32_t list_size() {
  int32_t n = 0;
  while (crypto_word_list[n]) ++n;
  return n;
}
}  // namespace

int32_t crypto_word_index(const char* word) {
  int32_t i = 0;
  for (; crypto_word_list[i]; ++i)
    if (!std::strcmp(crypto_word_list[i], word)) return i;
  return i;
}

void crypto_build_puzzle(crypto_state* s) {
  const int32_t n = list_size();
  s->word_count = n;
  log_fmt("dist size: %d", n);
  s->rng = kPuzzleSeed;
  int32_t total = 0;
  for (int32_t j = 0; j < crypto_groups; ++j) {
    crypto_group& g = s->groups[j];
    const int32_t place = kPuzzleWords[j];
    g.word = place < n ? crypto_word_index(crypto_word_list[place]) : n;
    g.count = kCounts[j] ? kCounts[j] : 3 + eng_rand_r(&s->rng) % 5;
    g.position = eng_rand_r(&s->rng) % g.count;
    total += g.count;
  }
  log_fmt("seed size: %d", total);
  s->sequence_length = total;
  int32_t l = 0;
  for (int32_t j = 0; j < crypto_groups; ++j)
    for (int32_t m = 0; m < s->groups[j].count; ++m, ++l) {
      if (m == s->groups[j].position) s->sequence[l] = s->groups[j].word;
      else if (j < 23) s->sequence[l] = eng_rand_r(&s->rng) % n;
      else s->sequence[l] = s->sequence[eng_rand_r(&s->rng) % (l - 1)];
    }
}
