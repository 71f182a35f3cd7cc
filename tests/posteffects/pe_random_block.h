// A post-effect block with every switch on and every number, option and generator code drawn
// from its key's range: shared by the all-effects sanitizer run and the all-effects benchmark.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "posteffects/chain/pe_chain.h"
#include "posteffects/posteffects.h"

namespace pefx {
inline void random_block(pe_settings* b, std::mt19937& rng) {
  static const uint8_t gen_codes[] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 12, 34, 56, 75, 76, 77};
  pe_settings_defaults(b);
  b->allfx = 1;
  for (int32_t i = 0; i < pe_key_count(); ++i) {
    pe_key_view k{};
    if (!pe_key_at(i, &k) || !k.key) continue;
    std::string line = k.key;
    switch (k.kind) {
      case 's': line += ",on"; break;
      case 'i': {
        const int64_t span = int64_t{k.hi} - k.lo + 1;
        line += "," + std::to_string(k.lo + static_cast<int64_t>(rng() % static_cast<uint64_t>(span > 0 ? span : 1)));
        break;
      }
      case 'o': {
        std::vector<std::string> names;
        std::string all = k.options ? k.options : "";
        size_t at = 0;
        while (at <= all.size()) {
          const size_t bar = all.find('|', at);
          names.push_back(all.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
          if (bar == std::string::npos) break;
          at = bar + 1;
        }
        if (names.empty() || names[0].empty()) continue;
        line += "," + names[rng() % names.size()];
        break;
      }
      case 'g': line += "," + std::to_string(gen_codes[rng() % sizeof gen_codes]); break;
      default: continue;
    }
    pe_parse_line(line.c_str(), b, 0);
  }
  b->hologram = 1;  // no line reaches it
  for (param_gen& g : b->pe_gen_set) {
    g.on = 1;
    g.sin = static_cast<int32_t>(rng() % 128);
    g.rand = static_cast<int32_t>(rng() % 128);
  }
}
}  // namespace pefx
