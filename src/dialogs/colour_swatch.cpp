#include "dialogs/colour_swatch.h"

#include "dialogs/theme.h"

#include <QMouseEvent>
#include <QPainter>

ColourSwatch::ColourSwatch(const QString& hex_color, const QString& name, QWidget* parent)
    : QWidget(parent), hex_color(hex_color), name(name) {
    setFixedSize(38, 38);
    setCursor(Qt::PointingHandCursor);
    setToolTip(name);
}

void ColourSwatch::mousePressEvent(QMouseEvent* event) {
    // Taken here so that a press on a swatch never starts dragging the dialog.
    event->accept();
    emit pressed(this);
}

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (selected) {
        painter.setBrush(QColor(QString::fromLatin1(WHITE)));
        painter.drawEllipse(1, 1, 36, 36);
    }
    const int inset = selected ? 3 : 0;
    painter.setBrush(QColor(hex_color));
    painter.drawEllipse(inset + 2, inset + 2, 34 - 2 * inset, 34 - 2 * inset);
}
