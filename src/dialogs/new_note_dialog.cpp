/*
 * Shows a card with a grid of colour swatches and an opacity slider, and keeps the current choice
 * in plain members beside the widgets. A swatch press or slider move updates those members at once
 * through _select_swatch and _opacity_changed, so get_values only reads them and never consults a
 * widget. The constructor stores the same starting choice that _build_content then shows, and the
 * two must stay in step because no handler runs for it.
 */
#include "dialogs/new_note_dialog.h"

#include "dialogs/colour_swatch.h"
#include "dialogs/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {
constexpr int PALETTE_COLUMNS = 7;
// Whole percent, used for the slider, its caption and, divided by 100, the stored opacity. Keep it
// within the slider's 20 to 100: outside that the slider would clamp it while the caption and the
// stored value kept the raw number.
constexpr int START_PERCENT = 92;

// Rules select widgets by object name, so a name changed in _build_content without its selector
// here silently loses its look. The handle's -6px margin lets it reach past the groove above and
// below: 6 + 6 + 6 makes its 18px height.
QString build_dialog_style() {
    return style_rule("QWidget#card", {{"background", "transparent"}}) +
           style_rule("QLabel#title", {{"font-family", FONT_UI},
                                       {"font-size", "16px"},
                                       {"font-weight", "600"},
                                       {"color", TEXT_TITLE}}) +
           style_rule("QLabel#section_label", {{"font-family", FONT_UI},
                                               {"font-size", "10px"},
                                               {"font-weight", "600"},
                                               {"letter-spacing", "1.5px"},
                                               {"color", text_muted(0.55)}}) +
           style_rule("QLabel#op_val", {{"font-family", FONT_MONO},
                                        {"font-size", "12px"},
                                        {"font-weight", "600"},
                                        {"color", ACCENT_LIGHT}}) +
           style_rule("QPushButton#close", {{"background", veil(0.08)},
                                            {"border", "none"},
                                            {"border-radius", "13px"},
                                            {"color", text_muted(0.6)},
                                            {"font-size", "18px"},
                                            {"font-weight", "300"}}) +
           style_rule("QPushButton#close:hover", {{"background", danger(0.35)}, {"color", WHITE}}) +
           style_rule("QSlider#op_slider::groove:horizontal",
                      {{"height", "6px"}, {"background", veil(0.12)}, {"border-radius", "3px"}}) +
           style_rule(
               "QSlider#op_slider::sub-page:horizontal",
               {{"background", QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 %1, stop:1 %2)")
                                   .arg(accent_at(0.3), QString::fromLatin1(ACCENT))},
                {"border-radius", "3px"},
                {"height", "6px"}}) +
           style_rule("QSlider#op_slider::handle:horizontal",
                      {{"width", "18px"},
                       {"height", "18px"},
                       {"background", WHITE},
                       {"border", QStringLiteral("2px solid ") + ACCENT},
                       {"border-radius", "9px"},
                       {"margin", "-6px 0"}}) +
           style_rule("QPushButton#btn_cancel", {{"background", "transparent"},
                                                 {"border", "1px solid " + veil(0.15)},
                                                 {"border-radius", "10px"},
                                                 {"color", text_muted(0.65)},
                                                 {"font-family", FONT_UI},
                                                 {"font-size", "13px"},
                                                 {"padding", "7px 18px"},
                                                 {"min-width", "80px"}}) +
           style_rule("QPushButton#btn_cancel:hover", {{"background", veil(0.07)}, {"color", TEXT_FIELD}}) +
           style_rule("QPushButton#btn_create", {{"background", ACCENT},
                                                 {"border", "none"},
                                                 {"border-radius", "10px"},
                                                 {"color", WHITE},
                                                 {"font-family", FONT_UI},
                                                 {"font-size", "13px"},
                                                 {"font-weight", "600"},
                                                 {"padding", "7px 22px"},
                                                 {"min-width", "110px"}}) +
           style_rule("QPushButton#btn_create:hover", {{"background", ACCENT_HOVER}}) +
           style_rule("QPushButton#btn_create:pressed", {{"background", ACCENT_PRESSED}});
}
} // namespace

// Built during static initialisation, so what the style helpers read must not depend on dynamic
// initialisers in another source file, whose order is not fixed.
const QString DIALOG_STYLE = build_dialog_style();

// Accepting the dialog untouched returns what is stored here: the first palette colour and 92 /
// 100.0 = 0.92. The divisor must stay a floating-point number, since integer division would give
// 0.
NewNoteDialog::NewNoteDialog(QWidget* parent)
    : CardDialog(QStringLiteral("New Note"), QSize(400, 340), 20, parent),
      _selected_color(QString::fromLatin1(COLOURS[0].first)), _opacity(START_PERCENT / 100.0) {
    _build_content();
}

void NewNoteDialog::_build_content() {
    QVBoxLayout* layout =
        _build_card(DIALOG_STYLE, QStringLiteral("card"), QMargins(28, 24, 28, 24), 0, QSize(26, 26));
    // Widgets created with the card as parent are deleted along with it and fall under its style
    // sheet.
    QWidget* card = layout->parentWidget();

    layout->addSpacing(20);
    auto* colour_label = new QLabel(QStringLiteral("COLOUR"), card);
    colour_label->setObjectName(QStringLiteral("section_label"));
    layout->addWidget(colour_label);
    layout->addSpacing(10);

    // Made without a parent; addLayout below hands it to the card's layout, which then owns it.
    auto* grid = new QGridLayout();
    grid->setSpacing(8);
    for (int i = 0; i < int(COLOURS.size()); ++i) {
        auto* swatch = new ColourSwatch(QString::fromLatin1(COLOURS[i].first),
                                        QString::fromLatin1(COLOURS[i].second), card);
        // The handler takes the colour from the swatch that was pressed, so it captures no loop
        // variable that would be gone by then.
        connect(swatch, &ColourSwatch::pressed, this,
                [this](ColourSwatch* pressed) { _select_swatch(pressed, pressed->hex_color); });
        // Fills row by row: with seven columns, index 9 lands in row 1, column 2, and the 14
        // colours make two full rows.
        grid->addWidget(swatch, i / PALETTE_COLUMNS, i % PALETTE_COLUMNS);
        // Setting the field directly sends no accessibility event during construction.
        // _selected_swatch must be set with it, or the first press on another swatch would leave
        // this ring in place.
        if (i == 0) {
            swatch->selected = true;
            _selected_swatch = swatch;
        }
    }
    layout->addLayout(grid);
    layout->addSpacing(20);

    auto* opacity_row = new QHBoxLayout();
    auto* opacity_label = new QLabel(QStringLiteral("TRANSPARENCY"), card);
    opacity_label->setObjectName(QStringLiteral("section_label"));
    opacity_row->addWidget(opacity_label);
    opacity_row->addStretch();
    _op_val = new QLabel(QStringLiteral("%1%").arg(START_PERCENT), card);
    _op_val->setObjectName(QStringLiteral("op_val"));
    opacity_row->addWidget(_op_val);
    layout->addLayout(opacity_row);
    layout->addSpacing(8);

    _slider = new QSlider(Qt::Horizontal, card);
    // The range comes before the value, because a slider clamps to the limits it has at that
    // moment, by default 0 to 99. The lower bound of 20 is what keeps the opacity from falling
    // below 0.2.
    _slider->setRange(20, 100);
    _slider->setValue(START_PERCENT);
    _slider->setObjectName(QStringLiteral("op_slider"));
    // The caption reads "TRANSPARENCY", but the value is how opaque the note will be.
    _slider->setAccessibleName(QStringLiteral("Opacity"));
    // Connected only now, so that setting the starting value calls no handler.
    connect(_slider, &QSlider::valueChanged, this, &NewNoteDialog::_opacity_changed);
    layout->addWidget(_slider);
    layout->addSpacing(24);

    _add_cancel_confirm_row(layout, QStringLiteral("Create Wisp"));
}

// Does not look at how the dialog ended: after a cancel it still returns the last choice, so the
// caller must check the result first.
std::pair<QString, double> NewNoteDialog::get_values() const {
    return {_selected_color, _opacity};
}

// The old ring is removed before the new one is set. When the chosen swatch is pressed again both
// are the same object, which goes off and on and ends selected; the reverse order would leave no
// ring at all.
void NewNoteDialog::_select_swatch(ColourSwatch* swatch, const QString& hex_color) {
    if (_selected_swatch)
        _selected_swatch->set_selected(false);
    swatch->set_selected(true);
    _selected_swatch = swatch;
    _selected_color = hex_color;
}

// Keeps the caption and the stored value together: 45 from the slider gives an opacity of 0.45 and
// the text "45%".
void NewNoteDialog::_opacity_changed(int value) {
    _opacity = value / 100.0;
    _op_val->setText(QStringLiteral("%1%").arg(value));
}
