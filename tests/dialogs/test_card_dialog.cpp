/*
 * Runs the same checks over the three dialogs built on CardDialog: frame, dragging, results,
 * painting and the Enter key. Tables name a dialog by its kind, make_dialog builds it, and child
 * widgets are found by object name. The drag tests first bring the dialog to a fixed place, then
 * press through the widget under the cursor and send the later moves straight to the dialog. The
 * painting test reads single pixels from a grab of the window, with expected colours worked out
 * from the fill and the outline.
 */
#include "card_dialogs.h"
#include "dialogs/new_note_dialog.h"
#include "dialogs/reminder_dialog.h"
#include "dialogs/settings_dialog.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// These names must match the ones make_dialog compares with: a name it does not know gives the
// reminder dialog instead of an error.
const QStringList KINDS{"new note", "settings", "reminder"};

// One row per dialog built on the card.
void add_kind_rows() {
    QTest::addColumn<QString>("kind");
    for (const QString& kind : KINDS)
        QTest::newRow(qPrintable(kind)) << kind;
}

// Shows the dialog at (200, 150), where the drag tests measure from; false when the window
// never got there.
bool show_at_known_place(CardDialog& dialog) {
    // The window is moved only after it is exposed, because a window manager may choose a place of
    // its own when it first appears. The move can take effect later, so the position is waited
    // for.
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    dialog.move(200, 150);
    return QTest::qWaitFor([&dialog] { return dialog.pos() == QPoint(200, 150); });
}

// The main button of the reminder dialog has another object name than that of the other two.
QString primary_button(const QString& kind) {
    return kind == "reminder" ? "btn_set" : "btn_create";
}

// Delivers a mouse event to whatever widget lies under `global`, as the window system would,
// so that presses on child widgets only reach the dialog when the child leaves them.
void send_mouse(CardDialog& dialog, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                Qt::MouseButtons buttons) {
    // childAt gives null where no child lies; the press then goes to the dialog itself.
    QWidget* target = dialog.childAt(dialog.mapFromGlobal(global));
    if (!target)
        target = &dialog;
    // The local position is in the target's own coordinates, the global one stays as given. If the
    // target ignores the press, QApplication passes it on to the parent widget, which is how a
    // press on the title can reach the dialog.
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The named child must exist, as the result of the search is used directly.
QPoint centre_of(const CardDialog& dialog, const QString& name) {
    auto* widget = dialog.findChild<QWidget*>(name);
    return widget->mapToGlobal(widget->rect().center());
}

// Compares the four channels one by one, alpha included, since the outline differs from its
// surroundings in transparency as well as in colour.
bool close_to(const QColor& actual, const QColor& expected, int tolerance) {
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance &&
           qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

// Gives the actual colour in readable form for the message of a failed pixel check.
QByteArray describe(const QColor& colour) {
    return QString("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha())
        .toLatin1();
}
} // namespace

class TestCardDialog : public QObject {
    Q_OBJECT

private slots:
    void frame_is_fixed_frameless_and_translucent_data();
    void frame_is_fixed_frameless_and_translucent();
    void left_drag_on_the_card_moves_the_dialog_data();
    void left_drag_on_the_card_moves_the_dialog();
    void presses_that_do_not_start_a_drag_data();
    void presses_that_do_not_start_a_drag();
    void release_ends_the_drag_data();
    void release_ends_the_drag();
    void buttons_and_escape_give_the_result_data();
    void buttons_and_escape_give_the_result();
    void card_is_painted_with_a_faint_outline_data();
    void card_is_painted_with_a_faint_outline();
    void enter_on_opening_presses_the_primary_button_data();
    void enter_on_opening_presses_the_primary_button();
};

void TestCardDialog::frame_is_fixed_frameless_and_translucent_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QSize>("close_size");
    // The reminder dialog is the odd one out, with a smaller radius and a smaller close button
    // than the other two.
    QTest::newRow("new note") << "new note"
                              << "New Note" << QSize(400, 340) << 20 << QSize(26, 26);
    QTest::newRow("settings") << "settings"
                              << "Settings" << QSize(420, 530) << 20 << QSize(26, 26);
    QTest::newRow("reminder") << "reminder"
                              << "Set Reminder" << QSize(280, 160) << 16 << QSize(22, 22);
}

void TestCardDialog::frame_is_fixed_frameless_and_translucent() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(int, radius);
    QFETCH(QSize, close_size);

    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);

    QCOMPARE(dialog->windowTitle(), title);
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(dialog->minimumSize(), size);
    QCOMPARE(dialog->maximumSize(), size);
    QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(dialog->windowType(), Qt::Dialog);
    QVERIFY(dialog->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(dialog->radius(), radius);
    // No margins and a single item: the card fills the whole dialog, so a press near the edge
    // still lands on it.
    QCOMPARE(dialog->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(dialog->layout()->count(), 1);
    QWidget* card = dialog->layout()->itemAt(0)->widget();
    QVERIFY(card);
    QVERIFY(card->styleSheet().contains("background: transparent;"));
    // A style sheet set on the dialog would cascade to its children; the styling sits on the card
    // instead.
    QVERIFY(dialog->styleSheet().isEmpty());
    auto* title_label = dialog->findChild<QLabel*>("title");
    QCOMPARE(title_label->parentWidget(), card);
    QCOMPARE(title_label->text(), title);
    auto* close = dialog->findChild<QPushButton*>("close");
    // The label is the multiplication sign, not the letter x.
    QCOMPARE(close->text(), QString::fromUtf8("\u00d7"));
    QCOMPARE(close->size(), close_size);
}

void TestCardDialog::left_drag_on_the_card_moves_the_dialog_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("grip");
    for (const QString& kind : KINDS) {
        // An empty grip stands for a bare spot on the card. The title is tried as well, because a
        // label lies over the card there and has to let the press through.
        QTest::newRow(qPrintable(kind + ", empty card")) << kind << "";
        QTest::newRow(qPrintable(kind + ", title")) << kind << "title";
    }
}

void TestCardDialog::left_drag_on_the_card_moves_the_dialog() {
    QFETCH(QString, kind);
    QFETCH(QString, grip);
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    QVERIFY(show_at_known_place(*dialog));
    // An empty spot: inside the card's top margin, clear of every child widget.
    const QPoint start =
        grip.isEmpty() ? dialog->mapToGlobal(QPoint(dialog->width() / 2, 4)) : centre_of(*dialog, grip);
    // The distance from the window's corner to the cursor at the moment of the press; a correct
    // drag keeps it unchanged.
    const QPoint grab_offset = start - dialog->pos();

    send_mouse(*dialog, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The local position is left at zero and only the global one is filled in, so the drag must be
    // worked out from global coordinates. From (200, 150) a cursor shift of (30, 40) gives (230,
    // 190).
    QMouseEvent first(QEvent::MouseMove, QPointF(), QPointF(start + QPoint(30, 40)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &first);
    QTRY_COMPARE(dialog->pos(), QPoint(230, 190));
    // The shift is again measured from the start, not from the first move. The dialog must go to
    // (185, 155); code that added each shift to the current place would end at (215, 195).
    QMouseEvent second(QEvent::MouseMove, QPointF(), QPointF(start + QPoint(-15, 5)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &second);

    // The cursor keeps its place on the card for the whole drag.
    QTRY_COMPARE(dialog->pos(), start + QPoint(-15, 5) - grab_offset);
}

void TestCardDialog::presses_that_do_not_start_a_drag_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("button");
    // Right presses cover the wrong button on a place that can be dragged; the three left presses
    // cover the right button on widgets that must keep the press for themselves.
    for (const QString& kind : KINDS) {
        QTest::newRow(qPrintable(kind + ", right press on the card")) << kind << "" << int(Qt::RightButton);
        QTest::newRow(qPrintable(kind + ", right press on the title"))
            << kind << "title" << int(Qt::RightButton);
        QTest::newRow(qPrintable(kind + ", close button")) << kind << "close" << int(Qt::LeftButton);
        QTest::newRow(qPrintable(kind + ", secondary button")) << kind << "btn_cancel" << int(Qt::LeftButton);
        QTest::newRow(qPrintable(kind + ", primary button"))
            << kind << primary_button(kind) << int(Qt::LeftButton);
    }
}

void TestCardDialog::presses_that_do_not_start_a_drag() {
    QFETCH(QString, kind);
    QFETCH(QString, target);
    QFETCH(int, button);
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    QVERIFY(show_at_known_place(*dialog));
    const QPoint start =
        target.isEmpty() ? dialog->mapToGlobal(QPoint(dialog->width() / 2, 4)) : centre_of(*dialog, target);

    // The button is never released, so no click follows and the dialog stays open while its
    // position is checked.
    send_mouse(*dialog, QEvent::MouseButtonPress, start, Qt::MouseButton(button), Qt::MouseButton(button));
    // Even with the left button reported as held, a move without an anchor changes nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(), QPointF(start + QPoint(60, 60)), Qt::NoButton,
                     Qt::LeftButton | Qt::MouseButton(button), Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &move);
    // Pending events are handled first, so that a move still under way would show. Waiting with
    // QTRY_COMPARE would be no test here, as the position is already right at the start.
    QCoreApplication::processEvents();

    QCOMPARE(dialog->pos(), QPoint(200, 150));
}

void TestCardDialog::release_ends_the_drag_data() {
    add_kind_rows();
}

void TestCardDialog::release_ends_the_drag() {
    QFETCH(QString, kind);
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    QVERIFY(show_at_known_place(*dialog));
    // The same bare spot from which the drag test does move the dialog, so the press here really
    // begins a drag.
    const QPoint start = dialog->mapToGlobal(QPoint(dialog->width() / 2, 4));

    send_mouse(*dialog, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // A release names the left button as the cause but no longer lists it among the buttons held.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(start), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &release);
    // The move still claims that the left button is down. The dialog can therefore stay put only
    // if the release made it forget the drag, not because it looks at the held buttons.
    QMouseEvent move(QEvent::MouseMove, QPointF(), QPointF(start + QPoint(25, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &move);
    QCoreApplication::processEvents();

    QCOMPARE(dialog->pos(), QPoint(200, 150));
}

// Each row gives the button's object name, its label and the result it must lead to; Escape has
// neither name nor label.
void TestCardDialog::buttons_and_escape_give_the_result_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button"); // empty for the Escape key
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    const QString cross = QStringLiteral("\u00d7");
    const int accepted = QDialog::Accepted;
    const int rejected = QDialog::Rejected;
    QTest::newRow("new note: Create Wisp") << "new note"
                                           << "btn_create"
                                           << "Create Wisp" << accepted;
    QTest::newRow("new note: Cancel") << "new note"
                                      << "btn_cancel"
                                      << "Cancel" << rejected;
    QTest::newRow("new note: close") << "new note"
                                     << "close" << cross << rejected;
    QTest::newRow("new note: Escape") << "new note" << QString() << QString() << rejected;
    QTest::newRow("settings: Save Settings") << "settings"
                                             << "btn_create"
                                             << "Save Settings" << accepted;
    QTest::newRow("settings: Cancel") << "settings"
                                      << "btn_cancel"
                                      << "Cancel" << rejected;
    QTest::newRow("settings: close") << "settings"
                                     << "close" << cross << rejected;
    QTest::newRow("settings: Escape") << "settings" << QString() << QString() << rejected;
    QTest::newRow("reminder: Set Reminder") << "reminder"
                                            << "btn_set"
                                            << "Set Reminder" << accepted;
    // Clear has the object name used for Cancel elsewhere, yet it accepts. Clear and the cross
    // both leave no moment, so the result is what lets a caller tell "remove the reminder" from
    // "leave it as it is".
    QTest::newRow("reminder: Clear") << "reminder"
                                     << "btn_cancel"
                                     << "Clear" << accepted;
    QTest::newRow("reminder: close") << "reminder"
                                     << "close" << cross << rejected;
    QTest::newRow("reminder: Escape") << "reminder" << QString() << QString() << rejected;
}

void TestCardDialog::buttons_and_escape_give_the_result() {
    QFETCH(QString, kind);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(int, result);
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Start from the opposite outcome so that the user's action is what sets it.
    dialog->setResult(result == QDialog::Accepted ? QDialog::Rejected : QDialog::Accepted);

    if (button.isEmpty()) {
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    } else {
        auto* target = dialog->findChild<QPushButton*>(button);
        QVERIFY(target);
        // Checking the label as well ties the object name to what the user reads on the button.
        QCOMPARE(target->text(), text);
        QTest::mouseClick(target, Qt::LeftButton);
    }

    QCOMPARE(dialog->result(), result);
    // Setting a result is not enough: the action must also close the dialog.
    QVERIFY(!dialog->isVisible());
    // Only Set Reminder gives a moment; Clear, the cross and Escape leave none.
    if (auto* reminder = qobject_cast<ReminderDialog*>(dialog.get()))
        QCOMPARE(reminder->get_datetime().has_value(), button == QLatin1String("btn_set"));
}

void TestCardDialog::card_is_painted_with_a_faint_outline_data() {
    add_kind_rows();
}

// Samples the corners, the middle of the edges and points just inside them. The point (2, 2) is
// still outside the card even at the smallest radius, 16: it lies 14 across and 14 down from the
// arc's centre at (16, 16), a distance of about 19.8.
void TestCardDialog::card_is_painted_with_a_faint_outline() {
    QFETCH(QString, kind);
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The grab keeps the alpha channel, so unpainted places read as alpha 0 instead of the desktop
    // behind the window.
    const QImage image = dialog->grab().toImage();
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    // Halfway along an edge the outline is straight, well away from the rounded corners and their
    // smoothing.
    const int middle_x = image.width() / 2;
    const int middle_y = image.height() / 2;

    // Outside the rounded card nothing is painted.
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
                                QPoint(2, 2), QPoint(right - 2, bottom - 2)})
        QVERIFY2(image.pixelColor(corner).alpha() == 0,
                 qPrintable(QString("corner %1,%2").arg(corner.x()).arg(corner.y())));

    // The 1-pixel pen is centred on the card's edge, so the outermost column and row on the
    // right and at the bottom hold only half of it: white at about half of alpha 30.
    const QColor half_outline(255, 255, 255, 15);
    // One step of tolerance per channel allows for rounding when the half-covered pixel is
    // blended.
    QVERIFY2(close_to(image.pixelColor(right, middle_y), half_outline, 1),
             describe(image.pixelColor(right, middle_y)));
    QVERIFY2(close_to(image.pixelColor(middle_x, bottom), half_outline, 1),
             describe(image.pixelColor(middle_x, bottom)));
    // On the left and at the top the other half lies over the opaque card fill.
    const QColor outline_over_fill(39, 39, 51, 255);
    // The numbers come from white at alpha 15 over the fill (26, 26, 38): 26 + 229 * 15 / 255 is
    // about 39, and 38 + 217 * 15 / 255 is about 51. A change to the card colour or to the
    // outline's alpha changes them.
    QVERIFY2(close_to(image.pixelColor(0, middle_y), outline_over_fill, 1),
             describe(image.pixelColor(0, middle_y)));
    QVERIFY2(close_to(image.pixelColor(middle_x, 0), outline_over_fill, 1),
             describe(image.pixelColor(middle_x, 0)));
    // Inside the outline the card is the plain card colour.
    QCOMPARE(image.pixelColor(2, middle_y), QColor("#1a1a26"));
    // Two columns in from the right, not one: the last column holds half of the pen, so the other
    // half covers the column next to it. From here on the colour must match exactly.
    QCOMPARE(image.pixelColor(right - 2, middle_y), QColor("#1a1a26"));
}

void TestCardDialog::enter_on_opening_presses_the_primary_button_data() {
    add_kind_rows();
}

void TestCardDialog::enter_on_opening_presses_the_primary_button() {
    QFETCH(QString, kind);
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    bool primary_clicked = false;
    // The click is recorded on its own because the result cannot name the button: in the reminder
    // dialog Clear accepts as well.
    connect(dialog->findChild<QPushButton*>(primary_button(kind)), &QPushButton::clicked, this,
            [&] { primary_clicked = true; });
    // The child that has the focus on opening, without any help from the test. The key is sent to
    // it and not to the dialog, as a user's key press would be.
    QWidget* focused = dialog->focusWidget();
    QVERIFY(focused);
    // Enter presses a focused auto-default button in a QDialog, so with the focus on the cross it
    // could dismiss the dialog instead of confirming it.
    QVERIFY(focused != dialog->findChild<QWidget*>("close"));

    QTest::keyClick(focused, Qt::Key_Return);

    QVERIFY(primary_clicked);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestCardDialog)
#include "test_card_dialog.moc"
