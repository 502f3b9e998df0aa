#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>

namespace zelvan {

// The program's icon (the tray's, the windows'): a drawing made for each of eight sizes, read
// from the resources when a size is asked for and not kept, so the idle program holds none.
QIcon ProgramIcon();

// The icon as an image no larger than `size`: the smallest drawing at least that large, scaled
// down to fit; the largest drawing as it is for anything larger.
QImage ProgramIconImage(const QSize& size);

}  // namespace zelvan
