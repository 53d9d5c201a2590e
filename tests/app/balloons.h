#pragma once

// The tray balloons a test's controller shows, collected instead of shown.

#include "app/wispen_app.h"

#include <QList>
#include <QString>

struct Balloon {
    QString title;
    QString text;
};

// Collects the balloons the program shows from now on.
inline void collect_balloons(WispenApp& app, QList<Balloon>& balloons) {
    app.tray_message = [&balloons](const QString& title, const QString& text, int) {
        balloons.append({title, text});
    };
}
