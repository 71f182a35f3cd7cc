#include "data/gen/gen_swfplay.h"

#include "data/gen/gen_writers.h"

bool gen_swfplay(const std::string& pack_dir, const std::string& loose_dir) {
  bool ok = true;
  std::string list;
  for (int i = 0; i < 4; ++i) {
    const gen_swfplay_entry& e = gen_swfplay_movies[i];
    ok &= gen_write_file(loose_dir + "/swfplay/" + e.name, swf_write(gen_swfplay_movie(i)));
    list += std::string("1 ") + e.key + " " + e.name + "\n";
  }
  // A comment line ends the list: it comes last.
  list += "# bank key file: the movies in dat/swfplay/\n";
  ok &= gen_write_text(pack_dir + "/swfplay/list.txt", list);
  return ok;
}
