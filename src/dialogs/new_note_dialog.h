#pragma once

#include "dialogs/card_dialog.h"

#include <QString>

#include <array>
#include <utility>

class ColourSwatch;
class QLabel;
class QSlider;

// The palette a new note is picked from, as colour text and display name. The order is the
// grid order, and the first entry is chosen when the dialog opens.
constexpr std::array<std::pair<const char*, const char*>, 14> COLOURS{{
    {"#3d2e6e", "Lavender"},
    {"#6e2e45", "Rose"},
    {"#6e4b1a", "Amber"},
    {"#1e4d35", "Sage"},
    {"#1a3d6e", "Sky"},
    {"#6e2e1a", "Coral"},
    {"#22272e", "Slate"},
    {"#4a1e6e", "Plum"},
    {"#1a5e5e", "Teal"},
    {"#6e1a1a", "Crimson"},
    {"#1a4a1a", "Forest"},
    {"#1a1a5e", "Navy"},
    {"#3d3530", "Warm Grey"},
    {"#0d0d1a", "Midnight"},
}};

extern const QString DIALOG_STYLE;

// Asks for the colour and opacity of a note about to be made.
class NewNoteDialog : public CardDialog {
    Q_OBJECT

public:
    explicit NewNoteDialog(QWidget* parent = nullptr);

    // The chosen colour text and opacity (0.2 to 1.0); meaningful once the dialog is accepted.
    std::pair<QString, double> get_values() const;

    void _select_swatch(ColourSwatch* swatch, const QString& hex_color);
    void _opacity_changed(int value);

private:
    void _build_content();

    QString _selected_color;
    ColourSwatch* _selected_swatch = nullptr;
    double _opacity;
    QLabel* _op_val = nullptr;
    QSlider* _slider = nullptr;
};
