// The launcher's content: the list that fills the Launchpad grid's source and record pages,
// the source texts and record files it names.
#pragma once
#include <string>

bool gen_launcher(const std::string& pack_dir);
