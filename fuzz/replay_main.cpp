// Replays every file of the given folders (or files) once through the named harness:
// fuzz_replay <harness> <path>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/replay_table.h"

int main(int argc, char** argv) {
  const fuzz_harness* h = nullptr;
  if (argc >= 2)
    for (const fuzz_harness* p = fuzz_harnesses; p->name; ++p)
      if (std::strcmp(p->name, argv[1]) == 0) h = p;
  if (!h) {
    std::fprintf(stderr, "usage: fuzz_replay <harness> <path>...; harnesses:\n");
    for (const fuzz_harness* p = fuzz_harnesses; p->name; ++p) std::fprintf(stderr, "  %s\n", p->name);
    return 2;
  }
  // The harness sees its own name as the program, then the paths.
  argv[1] = argv[0];
  ++argv;
  --argc;
  if (h->init) h->init(&argc, &argv);
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (auto& e : fs::recursive_directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
    } else if (fs::exists(p)) {
      files.push_back(p);
    }
  }
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    h->one(data.data(), data.size());
  }
  std::printf("replayed %zu inputs through %s\n", files.size(), h->name);
  return files.empty() ? 1 : 0;
}
