// A note whose stored place lies on no screen is brought beside the main window when "↗" or
// its reminder brings it forward, and the new place is saved as after a drag; a note that
// shows even partly stays where it is.
#include "main_window/main_window.h"
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "main_window/note_list_rows.h"
#include "note_window/note_window.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

QRect available_area() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

NoteWindow* note_at(WispenApp& app, const QPoint& place, bool visible) {
    const Json record{{"x", place.x()}, {"y", place.y()}, {"title", "far away"}, {"visible", visible}};
    return app._create_note(QString(), 0.92, &record);
}

void click_show_on_first_row(WispenApp& app) {
    QTest::mouseClick(rows_of(*app.main_win).first()->findChild<QPushButton*>("focus_btn"), Qt::LeftButton);
}

bool save_pending(const WispenApp& app) {
    return app._save_timer && app._save_timer->isActive();
}

} // namespace

class TestOffScreenNotes : public QObject {
    Q_OBJECT

private slots:
    void show_button_brings_a_lost_note_beside_the_main_window_data();
    void show_button_brings_a_lost_note_beside_the_main_window();
    void show_button_leaves_a_note_that_shows_data();
    void show_button_leaves_a_note_that_shows();
    void firing_reminder_brings_a_lost_note_into_view();
};

void TestOffScreenNotes::show_button_brings_a_lost_note_beside_the_main_window_data() {
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<bool>("visible");
    QTest::newRow("far right and below, shown") << QPoint(5000, 5000) << true;
    QTest::newRow("far right and below, hidden") << QPoint(5000, 5000) << false;
    QTest::newRow("left of every screen") << QPoint(-3000, 100) << true;
    QTest::newRow("above every screen") << QPoint(100, -3000) << true;
}

void TestOffScreenNotes::show_button_brings_a_lost_note_beside_the_main_window() {
    QFETCH(QPoint, place);
    QFETCH(bool, visible);
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = note_at(app, place, visible);
    QVERIFY(!available_area().intersects(note->frameGeometry()));

    click_show_on_first_row(app);

    QVERIFY(note->isVisible());
    QVERIFY2(available_area().intersects(note->frameGeometry()),
             qPrintable(QStringLiteral("note at %1,%2").arg(note->x()).arg(note->y())));
    QVERIFY(note->x() >= app.main_win->x());
    QVERIFY(save_pending(app));
    app._do_save();
    const Json saved = read_json(data.notes_file());
    QCOMPARE(saved[0]["x"], Json(note->x()));
    QCOMPARE(saved[0]["y"], Json(note->y()));
}

void TestOffScreenNotes::show_button_leaves_a_note_that_shows_data() {
    QTest::addColumn<QPoint>("place");
    QTest::newRow("inside") << QPoint(200, 150);
    // Only its top-left corner shows: the user can still grab and drag it.
    QTest::newRow("mostly past the right and bottom edges")
        << QPoint(available_area().right() - 30, available_area().bottom() - 20);
    QTest::newRow("mostly past the left edge") << QPoint(available_area().left() - 240, 100);
}

void TestOffScreenNotes::show_button_leaves_a_note_that_shows() {
    QFETCH(QPoint, place);
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = note_at(app, place, false);

    click_show_on_first_row(app);

    QVERIFY(note->isVisible());
    QCOMPARE(note->pos(), place);
    QVERIFY(!save_pending(app));
}

void TestOffScreenNotes::firing_reminder_brings_a_lost_note_into_view() {
    AppDataDir data;
    const QDateTime due(QDate(2030, 5, 1), QTime(12, 0));
    const Json record{{"x", 5000},
                      {"y", 5000},
                      {"title", "Dentist"},
                      {"visible", false},
                      {"reminder", "2030-05-01T12:00:00"},
                      {"reminder_fired", false}};
    QVERIFY(write_json(data.notes_file(), Json::array({record})));
    WispenApp app;
    app.tray_message = [](const QString&, const QString&, int) {};
    NoteWindow* note = app.notes.first();

    app._check_reminders(LocalMoment{due, 0});

    QVERIFY(note->reminder_fired());
    QVERIFY(note->isVisible());
    QVERIFY2(available_area().intersects(note->frameGeometry()),
             qPrintable(QStringLiteral("note at %1,%2").arg(note->x()).arg(note->y())));
    QVERIFY(save_pending(app));
}

QTEST_MAIN(TestOffScreenNotes)
#include "test_off_screen_notes.moc"
