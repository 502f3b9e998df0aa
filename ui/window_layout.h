#pragma once

#include <cmath>

namespace zelvan::layout {

// The launcher window as designed on a screen of 120 pixels per inch; both windows scale it
// in proportion to the screen they run on.
constexpr int kDesignDpi = 120;

struct Rect {
  int left;
  int top;
  int width;
  int height;
  bool Contains(int x, int y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};

constexpr int kWindowWidth = 491;
constexpr int kWindowHeight = 241;
// The drag surface: one pixel less high than the window.
constexpr Rect kDragSurface{0, 0, 491, 240};
constexpr Rect kCloseMark{481, 0, 8, 16};  // the "x"
constexpr Rect kSuggestionList{5, 16, 481, 190};
constexpr Rect kCommandBox{5, 210, 480, 23};
constexpr int kRowHeight = 17;
constexpr int kListFontHeight = 15;       // bold monospace, list and box
constexpr int kCloseMarkFontHeight = 15;  // bold sans serif, the "x"

// The window's blue: red 102, green 136, blue 223.
constexpr int kBlueRed = 102;
constexpr int kBlueGreen = 136;
constexpr int kBlueBlue = 223;

constexpr const char* kSizeProbe = "q";  // its width is the width of every character

// A box's top left corner, centred in an area of the given size, each coordinate raised to 0
// when the area is smaller than the box.
struct Origin {
  int left;
  int top;
  bool operator==(const Origin&) const = default;
};

inline Origin CentredOrigin(int desktopWidth, int desktopHeight, int width, int height) {
  const auto centre = [](int outer, int inner) {
    return (outer - inner) / 2 < 0 ? 0 : (outer - inner) / 2;
  };
  return {centre(desktopWidth, width), centre(desktopHeight, height)};
}

// Scales a design length to a screen of `dpi` pixels per inch.
inline int Scale(int length, int dpi) {
  return static_cast<int>(std::lround(static_cast<double>(length) * dpi / kDesignDpi));
}

inline Rect Scale(const Rect& rect, int dpi) {
  return {Scale(rect.left, dpi), Scale(rect.top, dpi), Scale(rect.width, dpi),
          Scale(rect.height, dpi)};
}

}  // namespace zelvan::layout
