// The text sources' content: the banner's list and texts, the poem visualiser's list and three
// UTF-16 poems, all our own words.
#pragma once
#include <string>

bool gen_texts(const std::string& pack_dir);
