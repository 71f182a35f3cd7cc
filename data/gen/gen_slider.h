// slider's content: the bank list and four banks of generated pictures with their lists.
#pragma once
#include <string>

bool gen_slider(const std::string& pack_dir);
