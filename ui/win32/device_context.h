#pragma once

#include <windows.h>

namespace zelvan {

// A window's device context (GetDC), given back with ReleaseDC on every way out.
class WindowDc {
 public:
  // `window` null: the whole screen's.
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// Selects a pen, brush or font into a device context and puts the one it replaced back, so
// that the context never keeps an object that is deleted after it.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectedObject() {
    // HGDI_ERROR spelt out: mingw-w64's macro changes a sign on the way.
    if (old_ && old_ != reinterpret_cast<HGDIOBJ>(LONG_PTR{-1})) SelectObject(dc_, old_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace zelvan
