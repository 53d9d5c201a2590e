#pragma once

class QWidget;

// Takes a window out of the minimized state, back to the size and place it had (maximized or
// full screen when it was so before). Showing, raising or activating a minimized window
// leaves it minimized on every system, so whatever brings a window to the user does this first.
void restore_from_minimized(QWidget* window);

// Restores the window from minimized, then shows, raises and activates it.
void bring_forward(QWidget* window);
