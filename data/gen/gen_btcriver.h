// The transaction river's data: "btcriver/data.csv" (about 2,000 made-up transactions over ten
// minutes) and "btcriver/logo.tga" (our 1280 x 720 emblem on black).
#pragma once
#include <string>

bool gen_btcriver(const std::string& pack_dir);
