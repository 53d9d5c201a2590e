/*
 * Checks the painted application icon by reading single pixels: the violet square, its three white
 * bars and the transparent surroundings. The sample points are laid out for 64 by 64 pixels, and a
 * second size is checked at the same places scaled up. The controller's icon is then compared with
 * the painting pixel by pixel.
 */
#include "app/app_icon.h"
#include "app/wispen_app.h"

#include <QImage>
#include <QtTest>

class TestAppIcon : public QObject {
    Q_OBJECT

private slots:
    void pixels_data();
    void pixels();
    void scales_to_larger_sizes();
    void controller_icon_comes_from_the_painting();
};

void TestAppIcon::pixels_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");
    const QColor violet(0x7c, 0x6e, 0xf0);
    const QColor white(Qt::white);
    const QColor clear(0, 0, 0, 0);
    QTest::newRow("square above the bars") << QPoint(32, 10) << violet;
    QTest::newRow("square right of the short bar") << QPoint(45, 47) << violet;
    QTest::newRow("square between the bars") << QPoint(20, 29) << violet;
    QTest::newRow("first bar") << QPoint(40, 23) << white;
    QTest::newRow("second bar") << QPoint(30, 35) << white;
    QTest::newRow("third bar") << QPoint(20, 47) << white;
    QTest::newRow("top-left corner") << QPoint(0, 0) << clear;
    QTest::newRow("inside the rounded corner cut") << QPoint(5, 5) << clear;
    QTest::newRow("bottom-right corner") << QPoint(63, 63) << clear;
    QTest::newRow("margin beside the square") << QPoint(1, 32) << clear;
}

void TestAppIcon::pixels() {
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);
    const QImage image = app_icon_pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(64, 64));
    const QColor actual = image.pixelColor(point);
    // A fully transparent pixel shows no colour, so only its alpha is compared.
    if (expected.alpha() == 0)
        QCOMPARE(actual.alpha(), 0);
    else
        QCOMPARE(actual, expected);
}

void TestAppIcon::scales_to_larger_sizes() {
    const QImage image = app_icon_pixmap(256).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(256, 256));
    // 256 is four times 64, so the points are those of the table times four: (32, 10) becomes
    // (128, 40), (40, 23) becomes (160, 92) and (5, 5) becomes (20, 20).
    QCOMPARE(image.pixelColor(128, 40), QColor(0x7c, 0x6e, 0xf0));
    QCOMPARE(image.pixelColor(160, 92), QColor(Qt::white));
    QCOMPARE(image.pixelColor(20, 20).alpha(), 0);
}

void TestAppIcon::controller_icon_comes_from_the_painting() {
    const QIcon icon = WispenApp::_make_icon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(64, 64)});
    // Both images are converted to one format first, so the comparison is about pixels and not
    // about how each is stored.
    QCOMPARE(icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32),
             app_icon_pixmap().toImage().convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(TestAppIcon)
#include "test_app_icon.moc"
