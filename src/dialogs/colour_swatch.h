#pragma once

#include <QString>
#include <QWidget>

// One round colour button of the new-note palette; a white ring marks the chosen one.
class ColourSwatch : public QWidget {
    Q_OBJECT

public:
    ColourSwatch(const QString& hex_color, const QString& name, QWidget* parent = nullptr);

    QString hex_color;
    QString name;
    bool selected = false;

signals:
    // Any mouse button chooses a swatch; the dialog decides what choosing means.
    void pressed(ColourSwatch* swatch);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
