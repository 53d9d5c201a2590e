/*
 * Checks that what the user does to the swatches and the opacity slider comes out of get_values,
 * and that the dialog paints what it has chosen. Presses and keys change a swatch's selected flag
 * or the slider's value; the tests then read the flags, the label, the returned pair or pixels of
 * a grabbed image. Swatches are addressed by their index in COLOURS, which works because
 * findChildren returns them in that order. Tests that follow the focus must first show the dialog
 * and wait until it is active.
 */
#include "dialogs/colour_swatch.h"
#include "dialogs/new_note_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

namespace {
// The order of this list is what the indexes in the tests rest on;
// builds_the_palette_in_grid_order compares it with COLOURS. The pointers belong to the dialog and
// die with it.
QList<ColourSwatch*> swatches(const NewNoteDialog& dialog) {
    return dialog.findChildren<ColourSwatch*>();
}

// Counts the selected flags, not painted rings. The value expected at every moment is 1: neither
// no choice nor two at once.
int ring_count(const NewNoteDialog& dialog) {
    int count = 0;
    for (const ColourSwatch* swatch : swatches(dialog))
        count += swatch->selected ? 1 : 0;
    return count;
}

// QApplication::focusWidget() is null while no window of the application is active, so the Tab
// tests depend on this having returned true.
bool show_active(NewNoteDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

// Presses Tab until `target` holds the focus, as a user would; false when it never does.
bool tab_to(NewNoteDialog& dialog, QWidget* target) {
    // Tab wraps round at the end of the focus chain, so the cap of 40 is what ends the search for
    // a widget that can't be reached. If the target already has the focus, no key is pressed at
    // all.
    for (int presses = 0; presses < 40 && QApplication::focusWidget() != target; ++presses)
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// Smooth edges blend a thin ring with what lies behind it, so each channel may be off by up to 16.
// For #7c6ef0 (124, 110, 240) a seen (112, 100, 226) passes, while the card's #1a1a26 (26, 26, 38)
// is 98 off in red alone.
bool close_to(const QColor& seen, const QColor& wanted) {
    return std::abs(seen.red() - wanted.red()) <= 16 && std::abs(seen.green() - wanted.green()) <= 16 &&
           std::abs(seen.blue() - wanted.blue()) <= 16;
}

// `button` is the one that caused the event and `buttons` are those held down: a drag's move has
// NoButton for the first and LeftButton for the second. Delivery is finished when sendEvent
// returns, so the event can live on the stack.
void send_mouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
                Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
} // namespace

// Each test builds its own dialog on the stack, so no choice carries over from one test or row to
// the next.
class TestNewNoteDialog : public QObject {
    Q_OBJECT

private slots:
    void accepting_at_once_gives_lavender_at_92();
    void builds_the_palette_in_grid_order();
    void slider_sets_opacity_and_label_data();
    void slider_sets_opacity_and_label();
    void keyboard_steps_update_the_label_data();
    void keyboard_steps_update_the_label();
    void any_button_selects_a_swatch_data();
    void any_button_selects_a_swatch();
    void exactly_one_swatch_carries_the_ring();
    void choosing_the_marked_swatch_keeps_it_marked();
    void a_press_on_a_swatch_does_not_drag();
    void swatch_shows_its_name_as_tooltip();
    void selected_swatch_is_painted_with_a_white_ring();
    void tab_runs_through_the_swatches_in_palette_order();
    void space_chooses_the_swatch_tab_reached();
    void a_tabbed_to_swatch_shows_a_focus_ring();
    void style_sheet_is_the_dialog_style();
};

void TestNewNoteDialog::accepting_at_once_gives_lavender_at_92() {
    NewNoteDialog dialog;
    // click() emits the signal directly, so the dialog need not be shown.
    dialog.findChild<QPushButton*>("btn_create")->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const auto [colour, opacity] = dialog.get_values();
    QCOMPARE(colour, QString("#3d2e6e"));
    // QCOMPARE allows a small relative difference between doubles, so the slider's 92 turned into
    // a fraction need not match 0.92 bit for bit.
    QCOMPARE(opacity, 0.92);
    QCOMPARE(dialog.findChild<QLabel*>("op_val")->text(), QString("92%"));
    QCOMPARE(dialog.findChild<QSlider*>("op_slider")->value(), 92);
}

void TestNewNoteDialog::builds_the_palette_in_grid_order() {
    NewNoteDialog dialog;
    const QList<ColourSwatch*> all = swatches(dialog);
    auto* grid = dialog.findChild<QGridLayout*>();
    QVERIFY(grid);
    // Checked before the loop, which uses the same index for the swatches and for COLOURS.
    QCOMPARE(all.size(), 14);
    QCOMPARE(grid->spacing(), 8);
    for (int i = 0; i < all.size(); ++i) {
        // For a swatch missing from the grid, indexOf gives -1 and getItemPosition leaves these
        // values alone; the row of -1 then fails the comparison below.
        int row = -1, column = -1, row_span = 0, column_span = 0;
        grid->getItemPosition(grid->indexOf(all[i]), &row, &column, &row_span, &column_span);
        QCOMPARE(all[i]->hex_color, QString(COLOURS[i].first));
        QCOMPARE(all[i]->name, QString(COLOURS[i].second));
        // Seven swatches to a row: index 6 ends row 0, index 7 starts row 1, and index 12 sits at
        // row 1, column 5.
        QCOMPARE(row, i / 7);
        QCOMPARE(column, i % 7);
        QCOMPARE(all[i]->size(), QSize(38, 38));
        QCOMPARE(all[i]->cursor().shape(), Qt::PointingHandCursor);
    }
    // The loop compares the dialog with COLOURS and would follow any change to that table. These
    // literals pin two entries of the table itself.
    QCOMPARE(all[12]->name, QString("Warm Grey"));
    QCOMPARE(all[13]->hex_color, QString("#0d0d1a"));
}

void TestNewNoteDialog::slider_sets_opacity_and_label_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("label");
    QTest::newRow("left end") << 20 << 0.2 << "20%";
    QTest::newRow("right end") << 100 << 1.0 << "100%";
    QTest::newRow("middle") << 57 << 0.57 << "57%";
}

void TestNewNoteDialog::slider_sets_opacity_and_label() {
    QFETCH(int, value);
    QFETCH(double, opacity);
    QFETCH(QString, label);
    NewNoteDialog dialog;
    auto* slider = dialog.findChild<QSlider*>("op_slider");
    // setValue(20) would also succeed with a lower minimum, so the range needs a check of its own.
    QCOMPARE(slider->minimum(), 20);
    QCOMPARE(slider->maximum(), 100);

    slider->setValue(value);

    QCOMPARE(dialog.get_values().second, opacity);
    QCOMPARE(dialog.findChild<QLabel*>("op_val")->text(), label);
}

// Each row starts from the opening value of 92: an arrow key moves it by 1, to 93 or 91, and Home
// and End jump to the limits of 20 and 100.
void TestNewNoteDialog::keyboard_steps_update_the_label_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("label");
    QTest::newRow("right") << int(Qt::Key_Right) << 0.93 << "93%";
    QTest::newRow("left") << int(Qt::Key_Left) << 0.91 << "91%";
    QTest::newRow("home") << int(Qt::Key_Home) << 0.2 << "20%";
    QTest::newRow("end") << int(Qt::Key_End) << 1.0 << "100%";
}

void TestNewNoteDialog::keyboard_steps_update_the_label() {
    QFETCH(int, key);
    QFETCH(double, opacity);
    QFETCH(QString, label);
    NewNoteDialog dialog;

    // The key goes straight to the slider, so neither focus nor a visible window is needed.
    QTest::keyClick(dialog.findChild<QSlider*>("op_slider"), Qt::Key(key));

    QCOMPARE(dialog.get_values().second, opacity);
    QCOMPARE(dialog.findChild<QLabel*>("op_val")->text(), label);
}

// The first swatch is chosen when the dialog opens and the test expects it to lose the mark, so no
// row may use index 0.
void TestNewNoteDialog::any_button_selects_a_swatch_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("index");
    QTest::newRow("left on Rose") << int(Qt::LeftButton) << 1;
    QTest::newRow("right on Warm Grey") << int(Qt::RightButton) << 12;
    QTest::newRow("middle on Midnight") << int(Qt::MiddleButton) << 13;
}

void TestNewNoteDialog::any_button_selects_a_swatch() {
    QFETCH(int, button);
    QFETCH(int, index);
    NewNoteDialog dialog;
    ColourSwatch* swatch = swatches(dialog).at(index);

    // A press without a release: the choice must be made on the press. The point is the centre of
    // the 38-pixel swatch.
    QTest::mousePress(swatch, Qt::MouseButton(button), {}, QPoint(19, 19));

    QVERIFY(swatch->selected);
    QVERIFY(!swatches(dialog).first()->selected);
    QCOMPARE(dialog.get_values().first, QString(COLOURS[index].first));
}

void TestNewNoteDialog::exactly_one_swatch_carries_the_ring() {
    NewNoteDialog dialog;
    QCOMPARE(ring_count(dialog), 1);
    QVERIFY(swatches(dialog).first()->selected);

    // The mark moves 0, 3, 9, 3, 0, 13: back to a swatch used before, back to the opening one and
    // on to the last. Every step is a real change; choosing the marked swatch again is the next
    // test's case.
    for (int index : {3, 9, 3, 0, 13}) {
        QTest::mousePress(swatches(dialog).at(index), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(ring_count(dialog), 1);
        QVERIFY(swatches(dialog).at(index)->selected);
    }
}

void TestNewNoteDialog::choosing_the_marked_swatch_keeps_it_marked() {
    NewNoteDialog dialog;
    ColourSwatch* first = swatches(dialog).first();

    // Here the old and the new swatch are the same object. Code that marks the new one and then
    // clears the old one would end with no swatch marked.
    dialog._select_swatch(first, first->hex_color);

    QVERIFY(first->selected);
    QCOMPARE(ring_count(dialog), 1);
    QCOMPARE(dialog.get_values().first, QString("#3d2e6e"));
}

void TestNewNoteDialog::a_press_on_a_swatch_does_not_drag() {
    NewNoteDialog dialog;
    // Gives the dialog a known position to compare with after the move.
    dialog.move(100, 100);
    ColourSwatch* swatch = swatches(dialog).at(4);

    // Qt passes a mouse press that a widget ignores on to its parent, where it could begin a
    // window drag. The move that follows, with the left button held, would then shift the dialog.
    send_mouse(swatch, QEvent::MouseButtonPress, QPoint(19, 19), Qt::LeftButton, Qt::LeftButton);
    send_mouse(&dialog, QEvent::MouseMove, QPoint(150, 150), Qt::NoButton, Qt::LeftButton);

    QCOMPARE(dialog.pos(), QPoint(100, 100));
    QVERIFY(swatch->selected);
}

void TestNewNoteDialog::swatch_shows_its_name_as_tooltip() {
    NewNoteDialog dialog;
    QCOMPARE(swatches(dialog).at(12)->toolTip(), QString("Warm Grey"));
    QCOMPARE(swatches(dialog).at(0)->toolTip(), QString("Lavender"));
}

void TestNewNoteDialog::selected_swatch_is_painted_with_a_white_ring() {
    NewNoteDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ColourSwatch* rose = swatches(dialog).at(1);
    QTest::mousePress(rose, Qt::RightButton, {}, QPoint(19, 19));
    const QImage image = dialog.grab().toImage();
    // grab() paints the whole dialog, so swatch positions are mapped to dialog coordinates. These
    // equal image pixels at a display scale of 1.
    const QPoint origin = rose->mapTo(&dialog, QPoint(0, 0));
    const QPoint lavender_origin = swatches(dialog).at(0)->mapTo(&dialog, QPoint(0, 0));

    // The ring spans the 4 pixels between the 36-pixel white disc and the 28-pixel colour disc.
    QCOMPARE(image.pixelColor(origin + QPoint(19, 3)), QColor("#ffffff"));
    // In the 38-pixel swatch the white disc starts 1 pixel from the edge and the colour disc 5
    // pixels. Offset 3, from the top or from the left, is therefore on the ring, and offset 6 is
    // already colour.
    QCOMPARE(image.pixelColor(origin + QPoint(3, 19)), QColor("#ffffff"));
    QCOMPARE(image.pixelColor(origin + QPoint(19, 19)), QColor("#6e2e45"));
    QCOMPARE(image.pixelColor(origin + QPoint(19, 6)), QColor("#6e2e45"));
    // The swatch that lost the ring is one full colour disc again.
    QCOMPARE(image.pixelColor(lavender_origin + QPoint(19, 3)), QColor("#3d2e6e"));
    QCOMPARE(image.pixelColor(lavender_origin + QPoint(19, 19)), QColor("#3d2e6e"));
    // A swatch paints no square of its own: its corner shows the card.
    QCOMPARE(image.pixelColor(origin), QColor("#1a1a26"));
}

void TestNewNoteDialog::tab_runs_through_the_swatches_in_palette_order() {
    NewNoteDialog dialog;
    QVERIFY(show_active(dialog));
    const QList<ColourSwatch*> palette = swatches(dialog);
    QVERIFY(tab_to(dialog, palette.first()));

    // The list begins with the first swatch, so the 14 presses add the other 13 and then the
    // slider: 15 entries, as in the expected list.
    QList<QWidget*> reached{QApplication::focusWidget()};
    for (int i = 0; i < int(COLOURS.size()); ++i) {
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }

    QList<QWidget*> expected(palette.begin(), palette.end());
    expected << dialog.findChild<QSlider*>("op_slider");
    QCOMPARE(reached, expected);
}

void TestNewNoteDialog::space_chooses_the_swatch_tab_reached() {
    NewNoteDialog dialog;
    QVERIFY(show_active(dialog));
    ColourSwatch* teal = swatches(dialog).at(8);
    // Makes sure index 8, the second swatch of the second row, is still the one whose colour is
    // expected below.
    QCOMPARE(teal->name, QString("Teal"));
    QVERIFY(tab_to(dialog, teal));

    QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);

    QVERIFY(teal->selected);
    QCOMPARE(ring_count(dialog), 1);
    QCOMPARE(dialog.get_values().first, QString("#1a5e5e"));
    // Space must choose without closing the dialog.
    QVERIFY(dialog.isVisible());
    // A click chooses as before and leaves the focus where the keyboard put it.
    QTest::mouseClick(swatches(dialog).at(3), Qt::LeftButton, Qt::NoModifier, QPoint(19, 19));
    QCOMPARE(dialog.get_values().first, QString("#1e4d35"));
    QCOMPARE(QApplication::focusWidget(), teal);
    // Enter still confirms the dialog, with the colour last chosen.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    // The focus is still on Teal while the chosen colour is that of swatch 3, so this also shows
    // that Enter does not choose the focused swatch on its way to the confirm button.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.get_values().first, QString("#1e4d35"));
}

void TestNewNoteDialog::a_tabbed_to_swatch_shows_a_focus_ring() {
    NewNoteDialog dialog;
    QVERIFY(show_active(dialog));
    const QList<ColourSwatch*> palette = swatches(dialog);
    ColourSwatch* sky = palette.at(4);
    // The swatch's outermost pixels, outside the white ring of the chosen swatch too.
    const QPoint ring = sky->mapTo(&dialog, QPoint(19, 0));
    const QPoint disc = sky->mapTo(&dialog, QPoint(19, 19));
    const QColor card("#1a1a26");
    // Nothing marks a swatch before the user moves with the keyboard, even the one that holds
    // the focus because the dialog opened.
    QVERIFY(qobject_cast<ColourSwatch*>(QApplication::focusWidget()));
    const QImage opened = dialog.grab().toImage();
    for (ColourSwatch* swatch : palette)
        QCOMPARE(opened.pixelColor(swatch->mapTo(&dialog, QPoint(19, 0))), card);

    QVERIFY(tab_to(dialog, sky));
    const QImage focused = dialog.grab().toImage();
    // The ring is compared with a tolerance because its edge is blended; the plain card and the
    // middle of the disc must match exactly. On failure the colour seen is printed.
    QVERIFY2(close_to(focused.pixelColor(ring), QColor("#7c6ef0")),
             qPrintable(focused.pixelColor(ring).name()));
    QCOMPARE(focused.pixelColor(disc), QColor("#1a3d6e"));

    // One more Tab goes from index 4 to index 5: the ring has to vanish from the first and show on
    // the second.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    const QImage left = dialog.grab().toImage();
    QCOMPARE(left.pixelColor(ring), card);
    QVERIFY2(close_to(left.pixelColor(palette.at(5)->mapTo(&dialog, QPoint(19, 0))), QColor("#7c6ef0")),
             "the ring did not follow the focus");
}

void TestNewNoteDialog::style_sheet_is_the_dialog_style() {
    // The full text is spelled out, so any edit to the dialog's style has to be repeated here,
    // down to spaces and line ends.
    const QString expected =
        "QWidget#card { background: transparent; }\n"
        "QLabel#title { font-family: 'Segoe UI', sans-serif; font-size: 16px; font-weight: 600; color: "
        "#f0f0f8; }\n"
        "QLabel#section_label { font-family: 'Segoe UI', sans-serif; font-size: 10px; font-weight: 600; "
        "letter-spacing: 1.5px; color: rgba(200,200,220,0.55); }\n"
        "QLabel#op_val { font-family: 'Consolas', monospace; font-size: 12px; font-weight: 600; color: "
        "#a598f7; }\n"
        "QPushButton#close { background: rgba(255,255,255,0.08); border: none; border-radius: 13px; color: "
        "rgba(200,200,220,0.6); font-size: 18px; font-weight: 300; }\n"
        "QPushButton#close:hover { background: rgba(248,113,113,0.35); color: #ffffff; }\n"
        "QSlider#op_slider::groove:horizontal { height: 6px; background: rgba(255,255,255,0.12); "
        "border-radius: 3px; }\n"
        "QSlider#op_slider::sub-page:horizontal { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 "
        "rgba(124,110,240,0.3), stop:1 #7c6ef0); border-radius: 3px; height: 6px; }\n"
        "QSlider#op_slider::handle:horizontal { width: 18px; height: 18px; background: #ffffff; border: 2px "
        "solid #7c6ef0; border-radius: 9px; margin: -6px 0; }\n"
        "QPushButton#btn_cancel { background: transparent; border: 1px solid rgba(255,255,255,0.15); "
        "border-radius: 10px; color: rgba(200,200,220,0.65); font-family: 'Segoe UI', sans-serif; "
        "font-size: 13px; padding: 7px 18px; min-width: 80px; }\n"
        "QPushButton#btn_cancel:hover { background: rgba(255,255,255,0.07); color: #e0e0f0; }\n"
        "QPushButton#btn_create { background: #7c6ef0; border: none; border-radius: 10px; color: #ffffff; "
        "font-family: 'Segoe UI', sans-serif; font-size: 13px; font-weight: 600; padding: 7px 22px; "
        "min-width: 110px; }\n"
        "QPushButton#btn_create:hover { background: #6a5de0; }\n"
        "QPushButton#btn_create:pressed { background: #5a4dd0; }\n";
    NewNoteDialog dialog;
    QWidget* card = dialog.findChild<QWidget*>("card");

    // Comparing the constant first tells a changed text from one that was not applied. The sheet
    // belongs on the card, where it reaches the card and its descendants, and the dialog itself
    // must carry none.
    QCOMPARE(DIALOG_STYLE, expected);
    QCOMPARE(card->styleSheet(), expected);
    QVERIFY(dialog.styleSheet().isEmpty());
}

// The macro supplies a main that creates the QApplication before the tests run; no widget can be
// built without one.
QTEST_MAIN(TestNewNoteDialog)
#include "test_new_note_dialog.moc"
