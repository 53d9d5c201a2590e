#include "note_window/screen_reach.h"

#include <QGuiApplication>
#include <QScreen>

bool reaches_a_screen(const QRect& frame) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return true;
    for (const QScreen* screen : screens)
        if (screen->availableGeometry().intersects(frame))
            return true;
    return false;
}
