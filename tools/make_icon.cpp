// Draws the program icon, a computer display showing a blue desktop on a light stand, and
// writes it as an .ico with eight 32-bit images (16 to 128 pixels), each an uncompressed
// bitmap with its mask. Usage: make_icon OUTPUT.ico

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r, g, b, a;
};

// Coverage of a rounded rectangle in unit coordinates (0..1 across the icon).
bool InRoundedRect(double x, double y, double left, double top, double right, double bottom,
                   double radius) {
  if (x < left || x > right || y < top || y > bottom) return false;
  const double cx = std::clamp(x, left + radius, right - radius);
  const double cy = std::clamp(y, top + radius, bottom - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// The colour at one point of the picture, transparent outside it.
Rgba Sample(double x, double y) {
  const Rgba bezel{0.20, 0.22, 0.26, 1};
  const Rgba stand{0.86, 0.87, 0.89, 1};
  const Rgba standEdge{0.62, 0.64, 0.67, 1};
  if (InRoundedRect(x, y, 0.08, 0.10, 0.92, 0.72, 0.06)) {
    if (InRoundedRect(x, y, 0.13, 0.15, 0.87, 0.66, 0.02)) {
      // The desktop: the launcher's blue, lighter towards the top.
      const double t = (y - 0.15) / 0.51;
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

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, unsigned value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One image: BITMAPINFOHEADER, bottom-up BGRA pixels, then the 1-bit AND mask.
std::vector<std::uint8_t> Image(int size) {
  constexpr int kSamples = 4;
  std::vector<std::uint8_t> pixels;
  std::vector<bool> transparent;
  for (int row = size - 1; row >= 0; --row) {
    for (int column = 0; column < size; ++column) {
      Rgba sum{0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba c =
              Sample((column + (sx + 0.5) / kSamples) / size, (row + (sy + 0.5) / kSamples) / size);
          sum.r += c.r * c.a;
          sum.g += c.g * c.a;
          sum.b += c.b * c.a;
          sum.a += c.a;
        }
      }
      const double alpha = sum.a / (kSamples * kSamples);
      const auto channel = [&](double premultiplied) {
        return static_cast<std::uint8_t>(
            sum.a > 0 ? std::lround(std::clamp(premultiplied / sum.a, 0.0, 1.0) * 255) : 0);
      };
      pixels.push_back(channel(sum.b));
      pixels.push_back(channel(sum.g));
      pixels.push_back(channel(sum.r));
      pixels.push_back(static_cast<std::uint8_t>(std::lround(alpha * 255)));
      transparent.push_back(alpha == 0);
    }
  }
  const int maskStride = ((size + 31) / 32) * 4;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride * size), 0);
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      if (transparent[static_cast<std::size_t>(row * size + column)]) {
        mask[static_cast<std::size_t>(row * maskStride + column / 8)] |=
            static_cast<std::uint8_t>(0x80 >> (column % 8));
      }
    }
  }

  std::vector<std::uint8_t> image;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
    return 2;
  }
  const int sizes[] = {16, 24, 32, 48, 64, 72, 96, 128};
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : sizes) images.push_back(Image(size));

  std::vector<std::uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);  // icon
  Put16(file, static_cast<unsigned>(std::size(sizes)));
  unsigned offset = 6 + 16 * static_cast<unsigned>(std::size(sizes));
  for (std::size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<std::uint8_t>(sizes[i]));
    file.push_back(static_cast<std::uint8_t>(sizes[i]));
    file.push_back(0);  // no palette
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<unsigned>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<unsigned>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());

  const std::string temporary = std::string(argv[1]) + ".part";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return 1;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[1]) != 0) return 1;
  return 0;
}
