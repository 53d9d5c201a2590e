#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

// The program's face: a violet rounded square with three white bars like lines of text. The
// geometry is laid out on a 64-pixel grid and scaled to `size`, so the same drawing serves the
// window icon and larger renderings such as the packaged icon file.
inline constexpr int APP_ICON_GRID = 64;

void paint_app_icon(QPainter& painter, int size);

// A transparent square pixmap of `size` pixels with the icon painted on it.
QPixmap app_icon_pixmap(int size = APP_ICON_GRID);
