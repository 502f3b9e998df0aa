#pragma once

#include <functional>

#include "ui/window_layout.h"

namespace zelvan {

// Whether a box's first line may be wrapped, or the box is made wide enough to hold it whole.
enum class FirstLine { MayWrap, Whole };

// Runs `show`, which opens one message box on this thread; the box opens centred on `area`
// (a monitor's work area) rather than where the system would put it.
int CentredMessageBox(const layout::Rect& area, const std::function<int()>& show,
                      FirstLine firstLine = FirstLine::MayWrap);

}  // namespace zelvan
