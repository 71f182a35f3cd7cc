/*
 * Turns a list of sources into one forward-only stream: banner, stored entries, then a single tail
 * block holding the directory and trailer. pack_collect_dir can supply the list from a folder, and
 * pack_write does the work, reaching its output only through the sink, so the file and memory
 * builders differ just in the sink they pass. Sizes and flags are gathered as entries go out,
 * which is why the directory, checksum and total length come last. After a failure the sink may
 * already hold part of a pack.
 */
#include "core/pack_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "core/pack.h"
#include "core/pack_format.h"
#include "platform/plat_file.h"

namespace {
// Only `s` is folded to lower case, so `ext` must be given in lower case.
bool ends_with_ci(const std::string& s, const char* ext) {
  size_t n = std::strlen(ext);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

bool read_whole(const std::string& path, std::vector<uint8_t>* out) {
  int fd = plat_open_read(path.c_str());
  if (fd < 0) return false;
  int64_t size = plat_file_size_fd(fd);
  // The limit is tested before the buffer is sized, so an oversized file allocates nothing; it
  // gives false just like an unreadable one.
  bool ok = size >= 0 && size <= pack_max_content;
  if (ok) {
    out->assign(static_cast<size_t>(size), 0);
    ok = plat_read(fd, out->data(), size) == size;
  }
  plat_close(fd);
  return ok;
}

// A plain file goes to the sink as it is read, a megabyte at a time, so the packer never
// holds a large picture or font whole. `size` is what the file held when it was measured.
// 0, or -1 with *error set.
int stream_whole(int fd, const pack_source& s, int64_t size, const pack_sink& sink,
                 std::string* error) {
  // An empty file makes an empty chunk and skips the loop, so the sink is not called. A file of
  // 2.5 MiB goes out as 1, 1 and 0.5 MiB.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(size, 1 << 20)));
  for (int64_t left = size; left > 0;) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
    // A short read must fail: `size` is already counted in the pack's total, and fewer bytes would
    // shift every later entry. If the file has grown, the extra bytes are left out.
    if (plat_read(fd, chunk.data(), n) != n) {
      *error = "can't read " + s.path;
      return -1;
    }
    if (!sink(chunk.data(), static_cast<size_t>(n))) {
      *error = "write failed";
      return -1;
    }
    left -= n;
  }
  return 0;
}

// Walks one folder level; symbolic-link loops are cut off by the depth limit.
int collect(const std::string& root, const std::string& rel, int depth,
            std::vector<std::pair<std::string, std::string>>* found, std::string* error) {
  if (depth > 64) {
    *error = "folders nested too deep under " + root;
    return -1;
  }
  std::string folder = rel.empty() ? root : root + "/" + rel;
  if (!plat_is_dir(folder.c_str())) {
    *error = "not a folder: " + folder;
    return -1;
  }
  for (const plat_dir_entry& e : plat_list_dir(folder.c_str(), nullptr)) {
    std::string r = rel.empty() ? e.name : rel + "/" + e.name;
    if (e.is_dir) {
      if (collect(root, r, depth + 1, found, error) != 0) return -1;
    } else {
      // The pair keeps the relative name apart from the path to open, because the name is
      // lower-cased later while the path must keep its case.
      found->emplace_back(r, root + "/" + r);
    }
  }
  return 0;
}
}  // namespace

bool pack_name_is_plain(const char* name) {
  std::string s(name ? name : "");
  // These are suffix tests, so the last one also matches that path below further parent folders.
  return ends_with_ci(s, ".jpg") || ends_with_ci(s, ".jpeg") || ends_with_ci(s, ".3ds") ||
         ends_with_ci(s, ".ttf") ||
         ends_with_ci(s, "demos/q5r/inst.dat");
}

int pack_collect_dir(const char* dir, std::vector<pack_source>* out, std::string* error) {
  std::vector<std::pair<std::string, std::string>> found;
  std::string root(dir ? dir : "");
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // `out` is touched only after the whole walk has succeeded, so a failure leaves the caller's
  // list as it was.
  if (collect(root, "", 0, &found, error) != 0) return -1;
  // Stored names are the lower-cased relative paths; the directory is in their byte order.
  std::vector<pack_source> added;
  for (auto& [rel, path] : found) {
    pack_source s;
    s.name = rel;
    // Only ASCII letters are folded. Files "A.txt" and "a.txt" in one folder both become "a.txt",
    // which pack_write then refuses as a duplicate.
    for (char& c : s.name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    s.path = path;
    s.store = pack_name_is_plain(s.name.c_str()) ? pack_store_plain : pack_store_compressed;
    added.push_back(std::move(s));
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const pack_source& a, const pack_source& b) { return a.name < b.name; });
  for (pack_source& s : added) out->push_back(std::move(s));
  return 0;
}

int pack_write(const std::vector<pack_source>& sources, const pack_sink& sink, std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  if (sources.size() > static_cast<size_t>(pack_max_entries)) {
    *error = "too many files: " + std::to_string(sources.size()) + " (a pack holds at most " +
             std::to_string(pack_max_entries) + ")";
    return -1;
  }
  // All names are checked before the first byte reaches the sink. The comparison is exact; no case
  // folding happens here.
  std::set<std::string> names;
  for (const pack_source& s : sources) {
    // The 255-byte limit leaves at least one zero in the 256-byte field to end the name, and an
    // inner zero would end it early.
    if (s.name.empty() || s.name.size() >= static_cast<size_t>(pack_name_size) ||
        s.name.find('\0') != std::string::npos) {
      *error = "name too long or empty (names must be 1..255 bytes): " + s.name;
      return -1;
    }
    if (!names.insert(s.name).second) {
      *error = "duplicate name: " + s.name;
      return -1;
    }
  }

  const size_t n = sources.size();
  if (!sink(reinterpret_cast<const uint8_t*>(pack_banner), pack_banner_size)) {
    *error = "write failed";
    return -1;
  }
  std::vector<uint32_t> sizes(n);
  std::vector<uint8_t> flags(n);
  // Everything but the entry contents: 64 + 4 + 77 = 145 bytes, plus 261 per entry, so two entries
  // give 667.
  const int64_t fixed = pack_banner_size + pack_skip_size + pack_trailer_size +
                        int64_t{pack_record_size} * static_cast<int64_t>(n);
  int64_t total = fixed;
  // Positions are signed 32-bit distances from the end of the file.
  auto within_bound = [&](int64_t stored) {
    // Called before an entry's bytes are sent. The sum is 64-bit, so it can pass the limit without
    // wrapping and still be caught.
    total += stored;
    if (total <= 0x7FFFFFFF) return true;
    *error = "pack larger than 2 GiB";
    return false;
  };
  for (size_t i = 0; i < n; ++i) {
    const pack_source& s = sources[i];
    // Only plain files are streamed. Sources held in memory, and files that are compressed or raw,
    // take the path below with their content whole.
    if (!s.path.empty() && s.store == pack_store_plain) {
      const int fd = plat_open_read(s.path.c_str());
      const int64_t size = fd < 0 ? -1 : plat_file_size_fd(fd);
      int r = 0;
      if (size < 0) {
        *error = "can't read " + s.path;
        r = -1;
      } else if (size > pack_max_content) {
        *error = "file too large: " + s.name;
        r = -1;
      } else if (!within_bound(size)) {
        r = -1;
      } else {
        r = stream_whole(fd, s, size, sink, error);
      }
      // The branches above set `r` instead of returning, so that the handle is closed here on
      // failure too.
      if (fd >= 0) plat_close(fd);
      if (r != 0) return -1;
      sizes[i] = static_cast<uint32_t>(size);
      flags[i] = pack_flag_plain;
      continue;
    }
    std::vector<uint8_t> loaded;
    const std::vector<uint8_t>* content = &s.bytes;
    if (!s.path.empty()) {
      if (!read_whole(s.path, &loaded)) {
        *error = "can't read " + s.path;
        return -1;
      }
      content = &loaded;
    }
    if (content->size() > static_cast<size_t>(pack_max_content)) {
      *error = "file too large: " + s.name;
      return -1;
    }
    std::vector<uint8_t> stored;
    if (s.store == pack_store_compressed) {
      // `len` goes in as the worst-case size and comes back as the real one, hence the later
      // resize. The first four bytes are kept for the content size.
      uLongf len = compressBound(static_cast<uLong>(content->size()));
      stored.assign(4 + len, 0);
      if (compress2(stored.data() + 4, &len, content->data(),
                    static_cast<uLong>(content->size()), 9) != Z_OK) {
        *error = "compression failed: " + s.name;
        return -1;
      }
      stored.resize(4 + len);
      pack_put_u32(stored.data(), static_cast<uint32_t>(content->size()) ^ pack_content_mask);
      // The key starts at offset 0 of the zlib stream, not of the stored entry; the size in front
      // has only its own mask. A stream of 300 bytes is thus recorded as 304.
      pack_apply_key(stored.data() + 4, len);
      flags[i] = pack_flag_compressed;
    } else {
      // Raw sources come here too and carry the plain flag.
      stored = *content;
      flags[i] = pack_flag_plain;
    }
    if (!within_bound(static_cast<int64_t>(stored.size()))) return -1;
    sizes[i] = static_cast<uint32_t>(stored.size());
    if (!stored.empty() && !sink(stored.data(), stored.size())) {
      *error = "write failed";
      return -1;
    }
  }

  // Zero filling supplies the spare bytes and the padding that ends each name.
  std::vector<uint8_t> tail(pack_skip_size + pack_record_size * n + pack_trailer_size, 0);
  uint32_t checksum = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t* rec = tail.data() + pack_skip_size + pack_record_size * i;
    std::memcpy(rec, sources[i].name.data(), sources[i].name.size());
    // The key covers all 256 bytes, padding included, so it must follow the copy.
    pack_apply_name_key(rec);
    pack_put_u32(rec + 256, sizes[i] ^ pack_size_mask_at(static_cast<uint32_t>(i)));
    rec[260] = flags[i] ^ pack_flag_mask;
    // The checksum takes the unmasked size and flag, in directory order. A single plain entry of
    // 304 bytes gives 304 ^ (304 << 9) = 155952.
    checksum = pack_checksum_step(checksum, static_cast<uint32_t>(i), sizes[i], flags[i]);
  }
  uint8_t* tr = tail.data() + pack_skip_size + pack_record_size * n;
  pack_put_u32(tr, checksum);
  pack_put_u32(tr + 4, static_cast<uint32_t>(n) ^ pack_count_mask);
  // The whole pack's length, trailer included: 145 + 261 + 304 = 710 for that single entry.
  // within_bound has kept it inside 31 bits.
  pack_put_u32(tr + 8, static_cast<uint32_t>(total) ^ pack_distance_mask);
  tr[12] = pack_version;
  std::memcpy(tr + 13, pack_banner, pack_banner_size);
  if (!sink(tail.data(), tail.size())) {
    *error = "write failed";
    return -1;
  }
  return 0;
}

int pack_write_file(const char* out_path, const std::vector<pack_source>& sources,
                    std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  int fd = plat_open_write_trunc(out_path);
  if (fd < 0) {
    *error = std::string("can't create ") + out_path;
    return -1;
  }
  auto to_file = [fd](const uint8_t* d, size_t len) {
    return plat_write(fd, d, static_cast<int64_t>(len)) == static_cast<int64_t>(len);
  };
  int r = pack_write(sources, to_file, error);
  // Closing comes first in the test so that it happens on failure too; a failed close counts as a
  // failed write, but an earlier error text is kept.
  if (plat_close(fd) != 0 && r == 0) {
    *error = std::string("write failed: ") + out_path;
    r = -1;
  }
  if (r != 0) plat_unlink(out_path);  // never leave a half-written pack behind
  return r;
}

int pack_build_bytes(const std::vector<pack_source>& sources, std::vector<uint8_t>* out,
                     std::string* error) {
  out->clear();
  return pack_write(
      sources,
      [out](const uint8_t* d, size_t len) {
        // This sink always succeeds; if pack_write fails for another reason, `out` keeps the bytes
        // gathered so far.
        out->insert(out->end(), d, d + len);
        return true;
      },
      error);
}
