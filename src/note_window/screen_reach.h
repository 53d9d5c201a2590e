#pragma once

#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>

// A new note's cascade and a note brought into view step alike: this far from the main window,
// and this far diagonally from the note placed before.
inline constexpr int CASCADE_GAP = 12;
inline constexpr int CASCADE_STEP = 24;

// A note the user cannot grab is as lost as one on a screen that is gone: showing it is not
// enough, it has to be brought where its header can be taken by the mouse.

// Whether `grab_area`, in global coordinates, lies wholly inside the available area of one
// screen. Each screen is asked on its own: a part in the gap between two monitors, or below the
// shorter of two, is on neither. With no screen at all there is nothing to measure against, and
// it counts as inside, so that nothing is moved on a guess.
bool inside_one_screen(const QRect& grab_area);

// The available area (panels left out) of the screen that shows most of `main_frame`, or the
// primary screen's when the main window shows on none. Empty when there is no screen.
QRect area_beside(const QRect& main_frame);

// Where a note of `size` goes that must come into view: inside `area` on every edge, beside
// `main_frame` (right of it, else below, left or above, whichever fits first), one cascade step
// further for each place in `taken`, so that two notes brought in never cover each other
// exactly. A note larger than the area keeps its top-left corner, and so its header, inside.
QPoint rescue_place(const QRect& area, const QRect& main_frame, const QSize& size, const QSet<QPoint>& taken);
