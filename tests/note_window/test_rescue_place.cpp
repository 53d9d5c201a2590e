// Where a note brought into view goes, worked out from the area, the main window and the places
// other notes hold: beside the main window where there is room, a cascade step on for each taken
// place, any free place of the area once the diagonal is full, and never out of the area.
#include <QtTest>

#include "note_window/screen_reach.h"

namespace {

const QRect AREA(0, 0, 1280, 800);
const QSize NOTE(270, 260);

// Every place of the cascade grid over AREA a note of `size` fits wholly into.
QSet<QPoint> every_place(const QSize& size) {
    QSet<QPoint> places;
    for (int y = AREA.top(); y + size.height() <= AREA.bottom() + 1; y += CASCADE_STEP)
        for (int x = AREA.left(); x + size.width() <= AREA.right() + 1; x += CASCADE_STEP)
            places.insert({x, y});
    return places;
}

} // namespace

class TestRescuePlace : public QObject {
    Q_OBJECT

private slots:
    void beside_the_main_window_data();
    void beside_the_main_window();
    void a_full_diagonal_leads_to_another_free_place();
    void more_notes_than_places_still_land_in_view();
    void a_note_larger_than_the_area_keeps_its_header_inside();
};

void TestRescuePlace::beside_the_main_window_data() {
    QTest::addColumn<QRect>("main_frame");
    QTest::addColumn<QList<QPoint>>("taken");
    QTest::addColumn<QPoint>("place");

    const QRect left_main(100, 100, 320, 480);
    QTest::newRow("right of it") << left_main << QList<QPoint>{} << QPoint(432, 100);
    QTest::newRow("right of it, one step on past a taken place")
        << left_main << QList<QPoint>{{432, 100}} << QPoint(456, 124);
    QTest::newRow("a taken place elsewhere changes nothing")
        << left_main << QList<QPoint>{{456, 124}} << QPoint(432, 100);
    QTest::newRow("below it, where the right runs out")
        << QRect(960, 10, 320, 480) << QList<QPoint>{} << QPoint(960, 502);
    QTest::newRow("left of it, where the right and the bottom run out")
        << QRect(950, 310, 320, 480) << QList<QPoint>{} << QPoint(668, 310);
    QTest::newRow("above it, where only the top has room")
        << QRect(200, 300, 900, 500) << QList<QPoint>{} << QPoint(200, 28);
    QTest::newRow("pulled in from far off, where no side has room")
        << QRect(-5000, -5000, 320, 480) << QList<QPoint>{{0, 0}} << QPoint(24, 24);
}

void TestRescuePlace::beside_the_main_window() {
    QFETCH(QRect, main_frame);
    QFETCH(QList<QPoint>, taken);
    QFETCH(QPoint, place);
    QCOMPARE(rescue_place(AREA, main_frame, NOTE, QSet<QPoint>(taken.begin(), taken.end())), place);
}

void TestRescuePlace::a_full_diagonal_leads_to_another_free_place() {
    const QRect main_frame(100, 100, 320, 480);
    QSet<QPoint> taken;
    for (QPoint place(432, 100); AREA.contains(QRect(place, NOTE));
         place += QPoint(CASCADE_STEP, CASCADE_STEP))
        taken.insert(place);

    const QPoint place = rescue_place(AREA, main_frame, NOTE, taken);

    QVERIFY(!taken.contains(place));
    QVERIFY(AREA.contains(QRect(place, NOTE)));
}

void TestRescuePlace::more_notes_than_places_still_land_in_view() {
    const QPoint place = rescue_place(AREA, QRect(-5000, -5000, 320, 480), NOTE, every_place(NOTE));
    QVERIFY(AREA.contains(QRect(place, NOTE)));
}

void TestRescuePlace::a_note_larger_than_the_area_keeps_its_header_inside() {
    const QSize huge(3000, 2000);
    QCOMPARE(rescue_place(AREA, QRect(950, 310, 320, 480), huge, {}), AREA.topLeft());
}

QTEST_MAIN(TestRescuePlace)
#include "test_rescue_place.moc"
