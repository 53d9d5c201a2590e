/*
 * Compares the colour strings, one complete style rule and the card's two paint colours from the
 * theme helpers with values written out by hand.
 */
#include "dialogs/theme.h"

#include <QtTest>

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void alpha_families_data();
    void alpha_families();
    void style_rule_writes_declarations_in_order();
    void card_outline_is_faint_white();
};

void TestTheme::alpha_families_data() {
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // The alpha is printed in its shortest form: 0.1 must not become 0.10 or show a binary
    // rounding tail.
    QTest::newRow("accent 0.1") << accent_at(0.1) << "rgba(124,110,240,0.1)";
    QTest::newRow("accent 0.35") << accent_at(0.35) << "rgba(124,110,240,0.35)";
    QTest::newRow("muted 0.55") << text_muted(0.55) << "rgba(200,200,220,0.55)";
    QTest::newRow("muted 0.22") << text_muted(0.22) << "rgba(200,200,220,0.22)";
    QTest::newRow("dim 0.45") << text_dim(0.45) << "rgba(180,180,210,0.45)";
    QTest::newRow("veil 0.04") << veil(0.04) << "rgba(255,255,255,0.04)";
    QTest::newRow("veil 0.12") << veil(0.12) << "rgba(255,255,255,0.12)";
    QTest::newRow("danger 0.35") << danger(0.35) << "rgba(248,113,113,0.35)";
    QTest::newRow("danger 0.8") << danger(0.8) << "rgba(248,113,113,0.8)";
}

void TestTheme::alpha_families() {
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestTheme::style_rule_writes_declarations_in_order() {
    // The declarations keep the order given, background before color, and the closing line break
    // lets rules be joined into a sheet.
    const QString rule =
        style_rule("QPushButton#close:hover", {{"background", danger(0.35)}, {"color", WHITE_SHORT}});
    QCOMPARE(rule, QString("QPushButton#close:hover { background: rgba(248,113,113,0.35); color: #fff; }\n"));
}

void TestTheme::card_outline_is_faint_white() {
    // QColor takes alpha from 0 to 255, so 30 is about 0.12.
    QCOMPARE(card_outline_colour(), QColor(255, 255, 255, 30));
    QCOMPARE(card_fill_colour(), QColor(0x1a, 0x1a, 0x26));
}

// No widgets are built here, so no GUI application is started.
QTEST_GUILESS_MAIN(TestTheme)
#include "test_theme.moc"
