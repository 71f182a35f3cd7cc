// Replays every file of the given folders (or files) once through the named harness:
//   fuzz_replay <harness> <path>...
// or the seed corpus <root>/<harness> of each named harness, each harness in a child process
// of its own (started as if alone: no harness's settings or globals reach the next), the
// program loaded and the sanitizers started once for all of them:
//   fuzz_replay --each <root> <harness>...
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/replay_table.h"

namespace {
const fuzz_harness* find_harness(const char* name) {
  for (const fuzz_harness* p = fuzz_harnesses; p->name; ++p)
    if (std::strcmp(p->name, name) == 0) return p;
  return nullptr;
}

int usage() {
  std::fprintf(stderr, "usage: fuzz_replay <harness> <path>... | --each <root> <harness>...; harnesses:\n");
  for (const fuzz_harness* p = fuzz_harnesses; p->name; ++p) std::fprintf(stderr, "  %s\n", p->name);
  return 2;
}

// The input being replayed, where a parent process can read it after a crash.
constexpr size_t input_name_size = 4096;
char* input_name = nullptr;

void name_input(const std::string& s) {
  if (input_name) std::snprintf(input_name, input_name_size, "%s", s.c_str());
}

// argv[0] is the program, the rest the paths.
int replay(const fuzz_harness* h, int argc, char** argv) {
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
  // An empty input gets a valid pointer as libFuzzer gives it (an empty vector's data() may be
  // null), and every harness sees one first, as a libFuzzer run starts.
  static const uint8_t no_bytes[1] = {0};
  name_input("(the empty input)");
  h->one(no_bytes, 0);
  for (auto& f : files) {
    name_input(f.string());
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    h->one(data.empty() ? no_bytes : data.data(), data.size());
  }
  name_input("(after its last input: at exit)");
  std::printf("replayed %zu inputs through %s\n", files.size(), h->name);
  return files.empty() ? 1 : 0;
}

int replay_each(char* program, const char* root, int count, char** names) {
  for (int i = 0; i < count; ++i)
    if (!find_harness(names[i])) return usage();
  void* page = mmap(nullptr, input_name_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    std::perror("fuzz_replay: mmap");
    return 2;
  }
  input_name = static_cast<char*>(page);
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    const fuzz_harness* h = find_harness(names[i]);
    std::string corpus = std::string(root) + "/" + h->name;
    std::snprintf(input_name, input_name_size, "(before its first input)");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("fuzz_replay: fork");
      return 2;
    }
    if (pid == 0) {
      // The harness sees its own name as the program, then its corpus.
      char* args[] = {program, corpus.data(), nullptr};
      const int rc = replay(h, 2, args);
      std::fflush(nullptr);
      // exit, not _exit: the leak check and the harness's own clean-up run at exit.
      std::exit(rc);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
      std::perror("fuzz_replay: waitpid");
      return 2;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
    ++failed;
    if (WIFSIGNALED(status))
      std::fprintf(stderr, "fuzz_replay: %s failed (signal %d) on %s\n", h->name, WTERMSIG(status), input_name);
    else
      std::fprintf(stderr, "fuzz_replay: %s failed (exit %d) on %s\n", h->name, WEXITSTATUS(status), input_name);
  }
  return failed ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--each") == 0) return replay_each(argv[0], argv[2], argc - 3, argv + 3);
  const fuzz_harness* h = argc >= 2 ? find_harness(argv[1]) : nullptr;
  if (!h) return usage();
  // The harness sees its own name as the program, then the paths.
  argv[1] = argv[0];
  return replay(h, argc - 1, argv + 1);
}
