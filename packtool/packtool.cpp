// sorm_packtool OUT.dat DIR [DIR...]: packs every regular file under the folders into a data
// pack. Names are the relative paths in lower case; each folder's files go in byte order.
#include <cstdio>
#include <string>
#include <vector>

#include "core/pack_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sorm_packtool OUT.dat DIR [DIR...]\n");
    return 2;
  }
  std::vector<pack_source> sources;
  std::string error;
  for (int i = 2; i < argc; ++i) {
    if (pack_collect_dir(argv[i], &sources, &error) != 0) {
      std::fprintf(stderr, "sorm_packtool: %s\n", error.c_str());
      return 1;
    }
  }
  if (pack_write_file(argv[1], sources, &error) != 0) {
    std::fprintf(stderr, "sorm_packtool: %s\n", error.c_str());
    return 1;
  }
  size_t plain = 0;
  for (const pack_source& s : sources) plain += s.store == pack_store_plain;
  std::printf("sorm_packtool: %zu entries (%zu plain) -> %s\n", sources.size(), plain, argv[1]);
  return 0;
}
