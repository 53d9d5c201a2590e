/*
 * Draws the icon in grid units through a scaled painter, so one set of coordinates serves every
 * size; the pixmap function supplies a transparent canvas for it.
 */
#include "app/app_icon.h"

#include "dialogs/theme.h"

#include <QColor>
#include <QPainter>

void paint_app_icon(QPainter& painter, int size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Floating point keeps sizes below the grid usable: 32 gives 0.5, where integer division would
    // give 0.
    const double scale = static_cast<double>(size) / APP_ICON_GRID;
    painter.scale(scale, scale);

    painter.setBrush(QColor(QString::fromLatin1(ACCENT)));
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);

    painter.setBrush(QColor(QString::fromLatin1(WHITE)));
    painter.drawRoundedRect(QRectF(14, 20, 36, 6), 3, 3);
    painter.drawRoundedRect(QRectF(14, 32, 28, 6), 3, 3);
    painter.drawRoundedRect(QRectF(14, 44, 20, 6), 3, 3);
    painter.restore();
}

QPixmap app_icon_pixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint_app_icon(painter, size);
    painter.end();
    return pixmap;
}
