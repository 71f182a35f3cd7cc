/*
 * Encodes pictures as TGA, PSD or GIF in memory and puts finished bytes on disk. Each encoder
 * appends its header field by field to a byte vector, with helpers that fix the byte order
 * whatever the machine, and returns it without touching a file. The caller then hands that vector
 * to gen_write_file, where text and copied files end up too, so folder creation and write errors
 * are handled in one place. No state is kept between calls.
 */
#include "data/gen/gen_writers.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/plat_file.h"

bool gen_write_file(const std::string& path, const bytes& data) {
  const size_t slash = path.rfind('/');
  // A slash at position 0 is left out because "/x" would ask for a folder with an empty name.
  if (slash != std::string::npos && slash > 0 && plat_mkdir_p(path.substr(0, slash).c_str()) != 0) {
    std::fprintf(stderr, "sorm_datagen: can't make the folder of %s\n", path.c_str());
    return false;
  }
  const int fd = plat_open_write_trunc(path.c_str());
  if (fd < 0) {
    std::fprintf(stderr, "sorm_datagen: can't create %s\n", path.c_str());
    return false;
  }
  const int64_t n = static_cast<int64_t>(data.size());
  // Empty data skips the write and leaves an empty file; a short write counts as failure. The
  // close result counts too, since a delayed write error may surface only there.
  bool ok = data.empty() || plat_write(fd, data.data(), n) == n;
  if (plat_close(fd) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "sorm_datagen: can't write %s\n", path.c_str());
  return ok;
}

namespace {
// Low byte first, as TGA and GIF store numbers: 300 becomes 2C 01. Bits above the 16th are
// dropped, so picture sides must not exceed 65535.
void le16(bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void be16(bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void be32(bytes& b, uint32_t v) {
  be16(b, v >> 16);
  be16(b, v);
}
}  // namespace

bytes gen_tga(const uint8_t* px, int width, int height, int channels) {
  bytes b;
  b.push_back(0);                       // no identification field
  b.push_back(0);                       // no colour map
  b.push_back(channels == 1 ? 3 : 2);   // grey or true colour, uncompressed
  // Five bytes of unused colour map specification; the two zeros after them are the image origin.
  for (int i = 0; i < 5; ++i) b.push_back(0);
  le16(b, 0);
  le16(b, 0);
  le16(b, width);
  le16(b, height);
  b.push_back(static_cast<uint8_t>(channels * 8));
  b.push_back(channels == 4 ? 8 : 0);   // alpha bits; bottom-up rows
  // The descriptor leaves the top-down bit clear, so the bottom row must come first or the picture
  // would appear upside down.
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = px + static_cast<size_t>(y) * width * channels;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + x * channels;
      if (channels == 1) {
        b.push_back(p[0]);
        continue;
      }
      b.push_back(p[2]);
      b.push_back(p[1]);
      b.push_back(p[0]);
      if (channels == 4) b.push_back(p[3]);
    }
  }
  return b;
}

bytes gen_tga_image(const image& pic) {
  // The empty result is not an error to gen_write_file, which would create an empty file from it.
  if (!pic.pixels) return {};
  if (pic.kind == 1) return gen_tga(pic.pixels, pic.width, pic.height, 1);
  // The picture holds B, G, R, A; the writer takes R, G, B, A.
  bytes rgba(size_t(pic.width) * size_t(pic.height) * 4);
  // gen_tga swaps red and blue back, so the file holds them in the picture's own order; the
  // picture's fourth byte is ignored.
  for (size_t p = 0; p < rgba.size(); p += 4) {
    rgba[p] = pic.pixels[p + 2];
    rgba[p + 1] = pic.pixels[p + 1];
    rgba[p + 2] = pic.pixels[p];
    rgba[p + 3] = 255;
  }
  return gen_tga(rgba.data(), pic.width, pic.height, 4);
}

bytes gen_psd_rgb(const uint8_t* rgb, int width, int height) {
  bytes b = {'8', 'B', 'P', 'S'};
  be16(b, 1);                           // version
  for (int i = 0; i < 6; ++i) b.push_back(0);
  be16(b, 3);                           // channels
  be32(b, static_cast<uint32_t>(height));
  be32(b, static_cast<uint32_t>(width));
  be16(b, 8);                           // bits per channel
  be16(b, 3);                           // RGB colour mode
  // Three zero lengths: these sections must be present even when empty, because a reader steps
  // over them to reach the pixels.
  be32(b, 0);                           // colour mode data
  be32(b, 0);                           // image resources
  be32(b, 0);                           // layers and masks
  be16(b, 0);                           // raw image data
  for (int c = 0; c < 3; ++c)           // planar: all red, then green, then blue
    for (int i = 0; i < width * height; ++i) b.push_back(rgb[i * 3 + c]);
  return b;
}

namespace {
// Packs variable-width codes least significant bit first.
struct bit_packer {
  bytes out;
  uint32_t acc = 0;
  int nbits = 0;
  // At most 7 bits wait between calls, so a 12-bit code always fits in acc. Putting 256 and then
  // 65, both 9 bits wide, yields the bytes 00 and 83 and leaves 2 bits waiting.
  void put(int code, int width) {
    acc |= static_cast<uint32_t>(code) << nbits;
    nbits += width;
    while (nbits >= 8) {
      out.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      nbits -= 8;
    }
  }
  void flush() {
    if (nbits > 0) out.push_back(static_cast<uint8_t>(acc));
    acc = 0;
    nbits = 0;
  }
};

// LZW with 8-bit symbols: the code width grows from 9 to 12 bits and the table restarts
// with a clear code when it is full, as GIF decoders expect.
bytes lzw_encode(const uint8_t* data, size_t n) {
  constexpr int clear = 256, eoi = 257, max_code = 4095;
  // One slot for each pair of prefix code and next byte, -1 meaning not seen yet; this costs 2 MB
  // but makes a lookup a single index.
  std::vector<int16_t> table(static_cast<size_t>(4096) * 256, -1);
  bit_packer bp;
  int width = 9;
  int next = eoi + 1;
  // The code goes out at the old width before the width grows. A decoder adds each entry one code
  // later than this encoder, so growing as soon as entry 511 is stored would put the two out of
  // step.
  auto output = [&](int code) {
    bp.put(code, width);
    if (next >= (1 << width) && width < 12) ++width;
  };
  output(clear);
  if (n == 0) {
    output(eoi);
    bp.flush();
    return bp.out;
  }
  // The prefix is the code of the longest known run so far. Four bytes of 65 give 256, 65, 258,
  // 65, 257: the first pair is stored as 258 and matched at once by the next two bytes.
  int prefix = data[0];
  for (size_t i = 1; i < n; ++i) {
    const int c = data[i];
    const size_t key = static_cast<size_t>(prefix) * 256 + static_cast<size_t>(c);
    if (table[key] >= 0) {
      prefix = table[key];
      continue;
    }
    output(prefix);
    prefix = c;
    if (next >= max_code) {
      // The clear code must still go out at the full width, so the reset to 9 bits follows it. The
      // byte in prefix carries over and starts the first run of the new table.
      output(clear);
      std::fill(table.begin(), table.end(), int16_t{-1});
      width = 9;
      next = eoi + 1;
    } else {
      table[key] = static_cast<int16_t>(next++);
    }
  }
  output(prefix);
  output(eoi);
  bp.flush();
  return bp.out;
}
}  // namespace

bytes gen_gif(const uint8_t* index, int width, int height, const uint8_t* palette) {
  bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  le16(b, width);
  le16(b, height);
  b.push_back(0xF7);  // global table of 256 entries, 8-bit colour resolution
  b.push_back(0);     // background index
  b.push_back(0);     // no aspect ratio
  // The palette must hold 768 bytes, three for each of the 256 entries.
  b.insert(b.end(), palette, palette + 768);
  b.push_back(0x2C);  // image descriptor
  le16(b, 0);
  le16(b, 0);
  le16(b, width);
  le16(b, height);
  b.push_back(0);     // no local table, not interlaced
  b.push_back(8);     // LZW minimum code size
  const bytes lzw = lzw_encode(index, static_cast<size_t>(width) * height);
  // Each sub-block starts with its length in one byte, so 600 bytes split into 255, 255 and 90. A
  // length of zero would end the image data, and the loop condition rules it out.
  for (size_t pos = 0; pos < lzw.size(); pos += 255) {
    const size_t len = lzw.size() - pos < 255 ? lzw.size() - pos : 255;
    b.push_back(static_cast<uint8_t>(len));
    b.insert(b.end(), lzw.begin() + static_cast<long>(pos), lzw.begin() + static_cast<long>(pos + len));
  }
  b.push_back(0);     // block terminator
  b.push_back(0x3B);  // trailer
  return b;
}

bool gen_copy_file(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The buffer iterators leave the stream's flags alone, so this catches a failed open; a file
  // that opens but holds nothing falls to the next test.
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "sorm_datagen: can't read %s\n", from.c_str());
    return false;
  }
  if (data.empty()) {
    std::fprintf(stderr, "sorm_datagen: %s is empty or missing\n", from.c_str());
    return false;
  }
  return gen_write_file(to, data);
}

bool gen_write_text(const std::string& path, const std::string& text) {
  return gen_write_file(path, bytes(text.begin(), text.end()));
}
