#pragma once

#include <QRect>

// Whether a window whose frame is `frame` shows at least partly inside the available area of
// some screen. With no screen at all there is nothing to measure against, and it counts as
// reachable, so that nothing is moved on a guess.
bool reaches_a_screen(const QRect& frame);
