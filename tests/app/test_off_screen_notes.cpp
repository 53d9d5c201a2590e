// A note the user cannot grab by its header, because its stored place lies on no screen, in
// the gap between two monitors, above a screen's top or as a sliver at an edge, is brought
// wholly into view beside the main window when "↗", its reminder or "⊞" brings it forward, and
// the new place is saved as after a drag; a note whose header can be grabbed stays where it is.
//
// It runs once per screen layout in screens/: the rows of each table that belong to the layout
// of the run are the ones added.
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "main_window/main_window.h"
#include "main_window/note_list_rows.h"
#include "note_window/note_window.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSet>

namespace {

// The offscreen platform's layouts in screens/. It lists the screens of a layout in the order of
// their names and makes the first one primary.
const QString ONE_SCREEN = QStringLiteral("one screen");
const QString TWO_SCREENS = QStringLiteral("two screens");
// One 1280 × 800 screen.
const QRect LAPTOP(0, 0, 1280, 800);
// A tall screen, the primary one, to the right of a shorter one, with a gap of 200 pixels between.
const QRect TALL(1480, 0, 1920, 1080);
const QRect SHORTER(0, 0, 1280, 800);

// The part of a note's header that starts a drag: its full height, 40 pixels from the left.
const QSize GRAB(40, NoteWindow::HEADER_H);

QString running_layout() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    if (areas == QList<QRect>{LAPTOP})
        return ONE_SCREEN;
    if (areas == QList<QRect>{TALL, SHORTER})
        return TWO_SCREENS;
    return {};
}

enum class Way { ShowButton, Reminder, ShowAll };
const Way EVERY_WAY[] = {Way::ShowButton, Way::Reminder, Way::ShowAll};

QString way_name(Way way) {
    switch (way) {
    case Way::ShowButton:
        return QStringLiteral("\u2197");
    case Way::Reminder:
        return QStringLiteral("reminder");
    case Way::ShowAll:
        return QStringLiteral("\u229E");
    }
    return {};
}

const QDateTime DUE(QDate(2030, 5, 1), QTime(12, 0));

// Notes titled "1", "2", ... at `places`, each with a reminder due at DUE.
Json records_at(const QList<QPoint>& places, bool visible) {
    Json records = Json::array();
    for (qsizetype i = 0; i < places.size(); ++i)
        records.push_back(Json{{"x", places[i].x()},
                               {"y", places[i].y()},
                               {"title", std::to_string(i + 1)},
                               {"visible", visible},
                               {"reminder", "2030-05-01T12:00:00"},
                               {"reminder_fired", false}});
    return records;
}

QPushButton* button_named(QWidget& window, const QString& name) {
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->accessibleName() == name)
            return button;
    return nullptr;
}

// Brings every note forward the way a user would: "↗" on each row in turn, every reminder
// falling due at once, or one click on "⊞".
bool bring_forward(WispenApp& app, Way way) {
    switch (way) {
    case Way::ShowButton:
        for (const NoteWindow* note : QList<NoteWindow*>(app.notes)) {
            QPushButton* show =
                button_named(*app.main_win, QStringLiteral("Show note: ") + note->title_text());
            if (!show)
                return false;
            QTest::mouseClick(show, Qt::LeftButton);
        }
        return true;
    case Way::Reminder:
        app._check_reminders(LocalMoment{DUE, 0});
        return true;
    case Way::ShowAll:
        if (QPushButton* show_all = button_named(*app.main_win, QStringLiteral("Show all notes"))) {
            QTest::mouseClick(show_all, Qt::LeftButton);
            return true;
        }
        return false;
    }
    return false;
}

QString where(const QWidget* note) {
    const QRect frame = note->frameGeometry();
    return QStringLiteral("note at %1,%2, %3 x %4")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

bool save_pending(const WispenApp& app) {
    return app._save_timer && app._save_timer->isActive();
}

// A firing reminder shakes its note for over a second and the save waits longer still: the
// place that reaches the file is where the note comes to rest. The other ways save at once.
bool save_as_the_program_does(WispenApp& app, Way way) {
    if (way != Way::Reminder) {
        app._do_save();
        return true;
    }
    return QTest::qWaitFor([&] { return !save_pending(app); }, 10000);
}

} // namespace

class TestOffScreenNotes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lost_notes_land_wholly_in_view_data();
    void lost_notes_land_wholly_in_view();
    void a_note_that_can_be_grabbed_stays_data();
    void a_note_that_can_be_grabbed_stays();
    void a_hidden_lost_note_comes_into_view_by_its_show_button();
};

void TestOffScreenNotes::initTestCase() {
    // Without a known layout every table below would be empty and prove nothing.
    QVERIFY2(!running_layout().isEmpty(),
             "run with QT_QPA_PLATFORM=offscreen:configfile= one of the layouts in tests/app/screens");
}

void TestOffScreenNotes::lost_notes_land_wholly_in_view_data() {
    QTest::addColumn<QPoint>("main_place");
    QTest::addColumn<QList<QPoint>>("places");
    // Where every note brought forward must lie, wholly.
    QTest::addColumn<QRect>("area");

    if (running_layout() == ONE_SCREEN) {
        // Neither beside nor below the main window is there room for a note.
        QTest::newRow("far off, the main window near the right edge")
            << QPoint(950, 310) << QList<QPoint>{{5000, 5000}} << LAPTOP;
        QTest::newRow("far off, the main window at the top left")
            << QPoint(0, 0) << QList<QPoint>{{5000, 5000}} << LAPTOP;
        QTest::newRow("left of the screen") << QPoint(100, 100) << QList<QPoint>{{-3000, 100}} << LAPTOP;
        QTest::newRow("far above the screen") << QPoint(100, 100) << QList<QPoint>{{100, -3000}} << LAPTOP;
        QTest::newRow("header above the top") << QPoint(100, 100) << QList<QPoint>{{600, -20}} << LAPTOP;
        QTest::newRow("header one pixel above the top")
            << QPoint(100, 100) << QList<QPoint>{{600, -1}} << LAPTOP;
        // Where a window manager leaves a window stored far beyond the edges.
        QTest::newRow("27-pixel sliver at the right edge")
            << QPoint(100, 100) << QList<QPoint>{{LAPTOP.right() + 1 - 27, 300}} << LAPTOP;
        QTest::newRow("27-pixel sliver at the bottom edge")
            << QPoint(100, 100) << QList<QPoint>{{600, LAPTOP.bottom() + 1 - 27}} << LAPTOP;
        QTest::newRow("only the buttons show at the left edge")
            << QPoint(600, 100) << QList<QPoint>{{-240, 100}} << LAPTOP;
        QTest::newRow("three notes far off, the main window near the right edge")
            << QPoint(950, 310) << QList<QPoint>{{5000, 5000}, {5000, 5000}, {-3000, -3000}} << LAPTOP;
        QTest::newRow("main window off the screen")
            << QPoint(-5000, -5000) << QList<QPoint>{{5000, 5000}, {6000, 100}} << LAPTOP;
    } else {
        QTest::newRow("below the shorter screen") << QPoint(950, 310) << QList<QPoint>{{300, 900}} << SHORTER;
        QTest::newRow("in the gap") << QPoint(950, 310) << QList<QPoint>{{1300, 200}} << SHORTER;
        QTest::newRow("header across the gap") << QPoint(100, 100) << QList<QPoint>{{1460, 100}} << SHORTER;
        QTest::newRow("header above the taller screen")
            << QPoint(2000, 300) << QList<QPoint>{{2600, -30}} << TALL;
        QTest::newRow("main window on the taller screen")
            << QPoint(2500, 600) << QList<QPoint>{{5000, 5000}, {300, 900}} << TALL;
        QTest::newRow("main window on the shorter screen, right of its middle")
            << QPoint(1000, 100) << QList<QPoint>{{5000, 5000}, {5000, 5000}} << SHORTER;
        QTest::newRow("main window off every screen: the primary screen")
            << QPoint(-5000, 3000) << QList<QPoint>{{5000, 5000}, {300, 900}} << TALL;
    }
}

void TestOffScreenNotes::lost_notes_land_wholly_in_view() {
    QFETCH(QPoint, main_place);
    QFETCH(QList<QPoint>, places);
    QFETCH(QRect, area);

    for (const Way way : EVERY_WAY) {
        const QString by = QStringLiteral(" by ") + way_name(way);
        AppDataDir data;
        QVERIFY(write_json(data.notes_file(), records_at(places, true)));
        WispenApp app;
        app.tray_message = [](const QString&, const QString&, int) {};
        app.main_win->move(main_place);
        QCOMPARE(app.notes.size(), places.size());

        QVERIFY(bring_forward(app, way));

        QVERIFY2(save_pending(app), qPrintable(by));
        QVERIFY2(save_as_the_program_does(app, way), qPrintable(by));
        QSet<QPoint> taken;
        const Json saved = read_json(data.notes_file());
        for (qsizetype i = 0; i < app.notes.size(); ++i) {
            const NoteWindow* note = app.notes[i];
            QVERIFY2(note->isVisible(), qPrintable(note->title_text() + by));
            QVERIFY2(area.contains(note->frameGeometry()), qPrintable(where(note) + by));
            QVERIFY2(!taken.contains(note->pos()), qPrintable(where(note) + QStringLiteral(" twice") + by));
            taken.insert(note->pos());
            QCOMPARE(saved[i]["x"], Json(note->x()));
            QCOMPARE(saved[i]["y"], Json(note->y()));
        }
    }
}

void TestOffScreenNotes::a_note_that_can_be_grabbed_stays_data() {
    QTest::addColumn<QPoint>("place");

    if (running_layout() == ONE_SCREEN) {
        QTest::newRow("inside") << QPoint(200, 150);
        QTest::newRow("at the top left corner") << LAPTOP.topLeft();
        // All the rest of it lies past the right and bottom edges.
        QTest::newRow("only the header's grab shows, bottom right")
            << LAPTOP.bottomRight() - QPoint(GRAB.width() - 1, GRAB.height() - 1);
    } else {
        QTest::newRow("on the shorter screen") << QPoint(100, 100);
        QTest::newRow("on the taller screen, below the shorter one's bottom") << QPoint(2000, 900);
        QTest::newRow("header's grab at the shorter screen's right edge")
            << QPoint(SHORTER.right() + 1 - GRAB.width(), 200);
        QTest::newRow("header's grab at the taller screen's left edge") << QPoint(TALL.left(), 200);
        QTest::newRow("header's grab at the bottom of the shorter screen")
            << QPoint(200, SHORTER.bottom() + 1 - GRAB.height());
    }
}

void TestOffScreenNotes::a_note_that_can_be_grabbed_stays() {
    QFETCH(QPoint, place);

    for (const Way way : EVERY_WAY) {
        const QString by = QStringLiteral(" by ") + way_name(way);
        AppDataDir data;
        QVERIFY(write_json(data.notes_file(), records_at({place}, false)));
        WispenApp app;
        app.tray_message = [](const QString&, const QString&, int) {};
        NoteWindow* note = app.notes.first();

        QVERIFY(bring_forward(app, way));

        // Only the reminder's firing is a change to save.
        QVERIFY2(save_pending(app) == (way == Way::Reminder), qPrintable(by));
        QVERIFY2(save_as_the_program_does(app, way), qPrintable(by));
        QVERIFY2(note->isVisible(), qPrintable(by));
        QVERIFY2(note->pos() == place, qPrintable(where(note) + by));
        const Json saved = read_json(data.notes_file());
        QCOMPARE(saved[0]["x"], Json(place.x()));
        QCOMPARE(saved[0]["y"], Json(place.y()));
    }
}

void TestOffScreenNotes::a_hidden_lost_note_comes_into_view_by_its_show_button() {
    AppDataDir data;
    QVERIFY(write_json(data.notes_file(), records_at({{5000, 5000}}, false)));
    WispenApp app;
    NoteWindow* note = app.notes.first();
    QVERIFY(!note->isVisible());
    const QRect area = app.main_win->screen()->availableGeometry();

    QVERIFY(bring_forward(app, Way::ShowButton));

    QVERIFY(note->isVisible());
    QVERIFY2(area.contains(note->frameGeometry()), qPrintable(where(note)));
    QVERIFY(save_pending(app));
}

QTEST_MAIN(TestOffScreenNotes)
#include "test_off_screen_notes.moc"
