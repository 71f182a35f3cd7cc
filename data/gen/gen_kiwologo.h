// The client-logo pictures and models under "kiwologo/": an invented kiwi-bird logo as a
// black mask, two colourings of it, a colour-row table, a badge and three small models.
#pragma once
#include <string>

bool gen_kiwologo(const std::string& pack_dir);
