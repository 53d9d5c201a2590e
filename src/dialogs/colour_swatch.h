#pragma once

#include <QString>
#include <QWidget>

// One round colour button of the new-note palette; a white ring marks the chosen one. It is
// reached with Tab and chosen with Space, and a screen reader hears it as a radio button named
// after its colour.
class ColourSwatch : public QWidget {
    Q_OBJECT

public:
    ColourSwatch(const QString& hex_color, const QString& name, QWidget* parent = nullptr);

    // Marks or unmarks the swatch with the ring, and tells a screen reader.
    void set_selected(bool on);

    QString hex_color;
    QString name;
    bool selected = false;

signals:
    // Any mouse button, and Space, chooses a swatch; the dialog decides what choosing means.
    void pressed(ColourSwatch* swatch);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool _shows_focus() const;
};
