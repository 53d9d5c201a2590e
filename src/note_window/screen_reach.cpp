#include "note_window/screen_reach.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>

namespace {

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// The top-left corner that keeps a rectangle of `size` inside `area`, as near `place` as can
// be; a side longer than the area's starts at the area's own edge.
QPoint pulled_inside(const QPoint& place, const QSize& size, const QRect& area) {
    const int x = std::max(area.left(), std::min(place.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(place.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace

bool inside_one_screen(const QRect& grab_area) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return true;
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        return screen->availableGeometry().contains(grab_area);
    });
}

QRect area_beside(const QRect& main_frame) {
    const QScreen* chosen = nullptr;
    qint64 most = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qint64 shown = overlap(screen->geometry(), main_frame);
        if (shown > most) {
            most = shown;
            chosen = screen;
        }
    }
    if (!chosen)
        chosen = QGuiApplication::primaryScreen();
    return chosen ? chosen->availableGeometry() : QRect();
}

QPoint rescue_place(const QRect& area, const QRect& main_frame, const QSize& size,
                    const QSet<QPoint>& taken) {
    // A note larger than the area is measured by the part of it that can show.
    const QSize shown = size.boundedTo(area.size());
    const auto fits = [&](const QPoint& place) { return area.contains(QRect(place, shown)); };

    const std::array<QPoint, 4> beside{
        QPoint(main_frame.right() + 1 + CASCADE_GAP, main_frame.top()),
        QPoint(main_frame.left(), main_frame.bottom() + 1 + CASCADE_GAP),
        QPoint(main_frame.left() - CASCADE_GAP - size.width(), main_frame.top()),
        QPoint(main_frame.left(), main_frame.top() - CASCADE_GAP - size.height()),
    };
    const auto first_fit = std::find_if(beside.begin(), beside.end(), fits);
    const QPoint start = first_fit != beside.end() ? *first_fit : pulled_inside(beside.front(), size, area);

    // Down the diagonal from the first place, as new notes cascade.
    for (QPoint place = start; fits(place); place += QPoint(CASCADE_STEP, CASCADE_STEP))
        if (!taken.contains(place))
            return place;
    // The diagonal is full: any free place of the same grid over the whole area.
    for (int y = area.top(); fits(QPoint(area.left(), y)); y += CASCADE_STEP)
        for (int x = area.left(); fits(QPoint(x, y)); x += CASCADE_STEP)
            if (!taken.contains(QPoint(x, y)))
                return {x, y};
    // More notes than places: covering another is better than staying out of reach.
    return start;
}
