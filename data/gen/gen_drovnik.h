// The vector-video replay source's content: two triangle videos and the model they melt into.
#pragma once
#include <string>

bool gen_drovnik(const std::string& pack_dir);
