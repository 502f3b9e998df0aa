// Draws the program icon, a computer display showing a blue desktop on a light stand, and
// writes it as an .ico with eight 32-bit images of 16 to 128 pixels, each an uncompressed
// bitmap with its mask, and one of 256 pixels as a PNG, as Windows keeps its large icons.
// Usage: make_icon OUTPUT.ico

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Channels run from 0 to 1, and the colour is not multiplied by its alpha; Render does that while
// summing.
struct Rgba {
  double r, g, b, a;
};

// Coverage of a rounded rectangle in unit coordinates (0..1 across the icon).
bool InRoundedRect(double x, double y, double left, double top, double right, double bottom,
                   double radius) {
  // Points exactly on an edge count as inside. The radius must be at most half of either side, or
  // the clamps below get a low bound above their high one, which is undefined.
  if (x < left || x > right || y < top || y > bottom) return false;
  // The nearest point of the rectangle shrunk by the radius. Along the straight sides it is at
  // most one radius away; only in the corners can it be farther. For the bezel, (0.09, 0.11) has
  // its nearest point at (0.14, 0.16): 0.005 exceeds 0.06 squared, 0.0036, so it is outside.
  const double cx = std::clamp(x, left + radius, right - radius);
  const double cy = std::clamp(y, top + radius, bottom - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// The colour at one point of the picture, transparent outside it.
Rgba Sample(double x, double y) {
  const Rgba bezel{0.20, 0.22, 0.26, 1};
  const Rgba stand{0.86, 0.87, 0.89, 1};
  const Rgba standEdge{0.62, 0.64, 0.67, 1};
  // The first shape that matches wins, so shapes in front are tested first. The stand begins at
  // 0.71, under the bezel's end at 0.72, and the foot overlaps the stand likewise, which leaves no
  // gap between them.
  if (InRoundedRect(x, y, 0.08, 0.10, 0.92, 0.72, 0.06)) {
    if (InRoundedRect(x, y, 0.13, 0.15, 0.87, 0.66, 0.02)) {
      // The desktop: the launcher's blue, lighter towards the top.
      const double t = (y - 0.15) / 0.51;
      // y grows downwards, so t runs from 0 at the top of the desktop to 1 at its bottom, and the
      // colour from (130, 165, 240) to (90, 125, 215).
      return {(130 - 40 * t) / 255, (165 - 40 * t) / 255, (240 - 25 * t) / 255, 1};
    }
    return bezel;
  }
  if (InRoundedRect(x, y, 0.42, 0.71, 0.58, 0.85, 0.0)) return stand;
  if (InRoundedRect(x, y, 0.24, 0.84, 0.76, 0.93, 0.04)) {
    return y > 0.905 ? standEdge : stand;
  }
  return {0, 0, 0, 0};
}

// Low byte first, as .ico and bitmap headers need; the PNG code uses PutBig32 instead.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, unsigned value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The picture at one size: top-down RGBA rows.
std::vector<std::uint8_t> Render(int size) {
  // Each pixel averages 4 x 4 points, taken at the centres of its sixteen cells, to smooth the
  // edges.
  constexpr int kSamples = 4;
  std::vector<std::uint8_t> pixels;
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      Rgba sum{0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba c =
              Sample((column + (sx + 0.5) / kSamples) / size, (row + (sy + 0.5) / kSamples) / size);
          // Weighting by alpha keeps transparent points, which are black, from darkening the
          // edges. With 8 of 16 points on the bezel, red is 8 * 0.20 / 8 = 0.20, stored as 51, and
          // alpha is 0.5, stored as 128.
          sum.r += c.r * c.a;
          sum.g += c.g * c.a;
          sum.b += c.b * c.a;
          sum.a += c.a;
        }
      }
      const double alpha = sum.a / (kSamples * kSamples);
      const auto channel = [&](double premultiplied) {
        // Undoes the weighting; a pixel with no covered point would divide by zero, so it becomes
        // 0.
        return static_cast<std::uint8_t>(
            sum.a > 0 ? std::lround(std::clamp(premultiplied / sum.a, 0.0, 1.0) * 255) : 0);
      };
      pixels.push_back(channel(sum.r));
      pixels.push_back(channel(sum.g));
      pixels.push_back(channel(sum.b));
      pixels.push_back(static_cast<std::uint8_t>(std::lround(alpha * 255)));
    }
  }
  return pixels;
}

// One .ico image: BITMAPINFOHEADER, bottom-up BGRA pixels, then the 1-bit AND mask.
std::vector<std::uint8_t> BitmapImage(int size) {
  const std::vector<std::uint8_t> rgba = Render(size);
  std::vector<std::uint8_t> pixels;
  std::vector<bool> transparent;
  for (int row = size - 1; row >= 0; --row) {
    for (int column = 0; column < size; ++column) {
      const std::uint8_t* p = &rgba[static_cast<std::size_t>((row * size + column) * 4)];
      pixels.insert(pixels.end(), {p[2], p[1], p[0], p[3]});
      // Filled in the same bottom-up order as the pixels, so the mask loop below needs no
      // flipping. Partly covered pixels stay unmasked and rely on their alpha.
      transparent.push_back(p[3] == 0);
    }
  }
  // Mask rows hold one bit per pixel, padded to 4 bytes: 4 bytes for sizes 16 to 32, 8 for 48, 12
  // for 72.
  const int maskStride = ((size + 31) / 32) * 4;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride * size), 0);
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      if (transparent[static_cast<std::size_t>(row * size + column)]) {
        // The leftmost pixel is the highest bit: column 10 sets 0x20 in byte 1.
        mask[static_cast<std::size_t>(row * maskStride + column / 8)] |=
            static_cast<std::uint8_t>(0x80 >> (column % 8));
      }
    }
  }

  std::vector<std::uint8_t> image;
  // The header's own length, which the fields up to the pixels must add up to.
  Put32(image, 40);
  Put32(image, static_cast<unsigned>(size));
  Put32(image, static_cast<unsigned>(size * 2));  // colour and mask
  Put16(image, 1);
  Put16(image, 32);
  Put32(image, 0);  // BI_RGB
  Put32(image, static_cast<unsigned>(pixels.size() + mask.size()));
  Put32(image, 0);
  Put32(image, 0);
  Put32(image, 0);
  Put32(image, 0);
  image.insert(image.end(), pixels.begin(), pixels.end());
  image.insert(image.end(), mask.begin(), mask.end());
  return image;
}

// Inverting on entry and exit lets a caller continue a checksum by passing the previous result as
// crc.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    // The subtraction gives all ones when the low bit is set and zero otherwise, applying the
    // polynomial without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Chunk(std::vector<std::uint8_t>& png, const char* type,
           const std::vector<std::uint8_t>& data) {
  // The length counts the data alone, while the checksum also covers the four letters of the type.
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  // An index, since the inserts may move the buffer and would invalidate a pointer.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBig32(png, Crc32(&png[start], png.size() - start));
}

// Writes bits into bytes from the least significant bit up, as deflate packs them.
class BitWriter {
 public:
  void Put(unsigned value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used_ == 0) bytes_.push_back(0);
      bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (((value >> i) & 1u) << used_));
      used_ = (used_ + 1) % 8;
    }
  }
  // A Huffman code goes in from its most significant bit.
  void PutCode(unsigned code, int length) {
    for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int used_ = 0;
};

// A literal or length symbol in deflate's fixed Huffman code.
void PutSymbol(BitWriter& out, unsigned symbol) {
  if (symbol < 144) {
    out.PutCode(0x30 + symbol, 8);
  } else if (symbol < 256) {
    out.PutCode(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    out.PutCode(symbol - 256, 7);
  } else {
    out.PutCode(0xC0 + symbol - 280, 8);
  }
}

void PutMatch(BitWriter& out, unsigned length, unsigned distance) {
  static const unsigned kLengthBase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                         15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                         67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const unsigned kDistanceBase[] = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  int code = 28;
  while (kLengthBase[code] > length) --code;
  PutSymbol(out, 257 + static_cast<unsigned>(code));
  out.Put(length - kLengthBase[code], kLengthExtra[code]);
  code = 29;
  while (kDistanceBase[code] > distance) --code;
  out.PutCode(static_cast<unsigned>(code), 5);
  out.Put(distance - kDistanceBase[code], kDistanceExtra[code]);
}

// Deflate in one block of the fixed code, each match the longest of a few recent places that
// begin with the same three bytes.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data) {
  constexpr std::size_t kWindow = 32768;
  constexpr std::size_t kMaxMatch = 258;
  constexpr int kTries = 64;
  constexpr std::size_t kNone = ~std::size_t{0};
  std::vector<std::size_t> head(1 << 15, kNone);
  std::vector<std::size_t> previous(data.size(), kNone);
  const auto hash = [&](std::size_t at) {
    return ((data[at] << 10) ^ (data[at + 1] << 5) ^ data[at + 2]) & ((1u << 15) - 1);
  };
  const auto remember = [&](std::size_t at) {
    if (at + 2 >= data.size()) return;
    const unsigned h = hash(at);
    previous[at] = head[h];
    head[h] = at;
  };
  BitWriter out;
  out.Put(1, 1);  // the last block
  out.Put(1, 2);  // of the fixed code
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t bestLength = 0;
    std::size_t bestDistance = 0;
    if (pos + 2 < data.size()) {
      std::size_t candidate = head[hash(pos)];
      for (int tries = 0; tries < kTries && candidate != kNone && pos - candidate <= kWindow;
           ++tries, candidate = previous[candidate]) {
        std::size_t length = 0;
        const std::size_t limit = std::min(kMaxMatch, data.size() - pos);
        while (length < limit && data[candidate + length] == data[pos + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = pos - candidate;
        }
      }
    }
    if (bestLength >= 3) {
      PutMatch(out, static_cast<unsigned>(bestLength), static_cast<unsigned>(bestDistance));
      for (std::size_t i = 0; i < bestLength; ++i) remember(pos + i);
      pos += bestLength;
    } else {
      PutSymbol(out, data[pos]);
      remember(pos);
      ++pos;
    }
  }
  PutSymbol(out, 256);  // end of block
  return std::move(out.bytes());
}

// A PNG of the picture: each row filtered by its left neighbours, then deflated.
std::vector<std::uint8_t> Png(int size) {
  const std::vector<std::uint8_t> rgba = Render(size);
  std::vector<std::uint8_t> raw;
  const std::size_t stride = static_cast<std::size_t>(size) * 4;
  for (int row = 0; row < size; ++row) {
    raw.push_back(1);  // the Sub filter: a run of one colour becomes zeros
    const auto* start = &rgba[static_cast<std::size_t>(row) * stride];
    for (std::size_t i = 0; i < stride; ++i) {
      raw.push_back(static_cast<std::uint8_t>(start[i] - (i >= 4 ? start[i - 4] : 0)));
    }
  }
  std::vector<std::uint8_t> zlib{0x78, 0x01};
  const std::vector<std::uint8_t> deflated = Deflate(raw);
  zlib.insert(zlib.end(), deflated.begin(), deflated.end());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(zlib, (b << 16) | a);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBig32(header, static_cast<std::uint32_t>(size));
  PutBig32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  return png;
}

// Publishes a file whole: written beside it, then renamed over it.
bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = path + ".part";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and because buffered
  // data may fail to reach the disk only then. The rename needs a closed, complete file.
  return std::fclose(out) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
    return 2;
  }
  const int sizes[] = {16, 24, 32, 48, 64, 72, 96, 128};
  constexpr int kLarge = 256;  // a PNG image: a bitmap of this size would take 320 KB
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : sizes) images.push_back(BitmapImage(size));
  images.push_back(Png(kLarge));

  std::vector<std::uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);  // icon
  Put16(file, static_cast<unsigned>(images.size()));
  unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = i < std::size(sizes) ? sizes[i] : kLarge;
    file.push_back(static_cast<std::uint8_t>(size % 256));  // 0 stands for 256
    file.push_back(static_cast<std::uint8_t>(size % 256));
    file.push_back(0);  // no palette
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<unsigned>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<unsigned>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());

  if (!WriteWhole(argv[1], file)) return 1;
  // The same images as PNG files for the Linux icon theme: OUTPUT-16.png and so on.
  const std::string base = std::string(argv[1]).substr(0, std::string(argv[1]).rfind('.'));
  for (int size : sizes) {
    if (!WriteWhole(base + "-" + std::to_string(size) + ".png", Png(size))) return 1;
  }
  return 0;
}
