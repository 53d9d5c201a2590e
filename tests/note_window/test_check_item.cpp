/*
 * Drives one checklist row through its child widgets, found by type or object name, and checks
 * what comes out through its callbacks and get_data(). Each test builds its own row on the stack,
 * so nothing carries over between tests. The change and remove callbacks go in through the
 * constructor, while the request for a new row is a member assigned afterwards.
 */
#include <QtTest>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "note_window/check_item.h"

class TestCheckItem : public QObject {
    Q_OBJECT

private slots:
    void row_is_built_with_its_parts_data();
    void row_is_built_with_its_parts();
    void building_calls_no_callback();
    void ticking_dims_the_row_and_reports_data();
    void ticking_dims_the_row_and_reports();
    void each_text_change_reports_once();
    void remove_button_hands_over_the_row();
    void return_asks_for_a_new_row_when_asked_to();
    void missing_callbacks_do_nothing();
};

void TestCheckItem::row_is_built_with_its_parts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("edit_name");
    QTest::newRow("open row") << "milk" << false << "cl_edit";
    QTest::newRow("ticked row") << "eggs" << true << "cl_edit_done";
    QTest::newRow("untrimmed text") << "  bread " << false << "cl_edit";
}

void TestCheckItem::row_is_built_with_its_parts() {
    QFETCH(QString, text);
    QFETCH(bool, checked);
    CheckItem row(text, checked);

    QCOMPARE(row.findChild<QCheckBox*>(QStringLiteral("cl_check"))->isChecked(), checked);
    QLineEdit* edit = row.findChild<QLineEdit*>();
    QTEST(edit->objectName(), "edit_name");
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->placeholderText(), QStringLiteral("Item…"));
    QVERIFY(!edit->hasFrame());
    QPushButton* remove = row.findChild<QPushButton*>(QStringLiteral("cl_rm"));
    QCOMPARE(remove->text(), QStringLiteral("×"));
    QCOMPARE(remove->size(), QSize(16, 16));
    // Comparing the dumped string fixes the key order and the lack of spaces as well as the
    // values. The text goes in unescaped, so a data row holding a quote or backslash would need
    // escaping here.
    QCOMPARE(QString::fromStdString(row.get_data().dump()),
             QStringLiteral("{\"text\":\"%1\",\"checked\":%2}").arg(text, checked ? "true" : "false"));
}

void TestCheckItem::building_calls_no_callback() {
    int changes = 0;
    int removals = 0;
    // The row starts with text and a tick, so a report sent while either is being set would be
    // counted.
    CheckItem row(
        QStringLiteral("milk"), true, [&] { ++changes; }, [&](CheckItem*) { ++removals; });

    QCOMPARE(changes, 0);
    QCOMPARE(removals, 0);
    QVERIFY(!row.on_new_requested);
}

void TestCheckItem::ticking_dims_the_row_and_reports_data() {
    QTest::addColumn<bool>("start_checked");
    QTest::addColumn<QString>("after_name");
    QTest::newRow("ticking") << false << "cl_edit_done";
    QTest::newRow("unticking") << true << "cl_edit";
}

void TestCheckItem::ticking_dims_the_row_and_reports() {
    QFETCH(bool, start_checked);
    int changes = 0;
    CheckItem row(QStringLiteral("milk"), start_checked, [&] { ++changes; });

    row.findChild<QCheckBox*>(QStringLiteral("cl_check"))->click();

    QTEST(row.findChild<QLineEdit*>()->objectName(), "after_name");
    // Exactly one report: renaming the field to its new style must not count as a second change.
    QCOMPARE(changes, 1);
    QCOMPARE(row.get_data()["checked"].get<bool>(), !start_checked);
}

void TestCheckItem::each_text_change_reports_once() {
    int changes = 0;
    CheckItem row(QString(), false, [&] { ++changes; });

    QTest::keyClicks(row.findChild<QLineEdit*>(), QStringLiteral("tea"));

    // Three key presses change the text three times, so "tea" gives three reports, not one at the
    // end.
    QCOMPARE(changes, 3);
    QCOMPARE(row.get_data()["text"].get<std::string>(), "tea");
}

void TestCheckItem::remove_button_hands_over_the_row() {
    CheckItem* handed = nullptr;
    CheckItem row(QStringLiteral("milk"), false, {}, [&](CheckItem* item) { handed = item; });

    // The callback only stores the pointer, since the row lives on the stack and must not be
    // deleted there.
    row.findChild<QPushButton*>(QStringLiteral("cl_rm"))->click();

    QCOMPARE(handed, &row);
}

void TestCheckItem::return_asks_for_a_new_row_when_asked_to() {
    int requests = 0;
    CheckItem row(QStringLiteral("milk"));
    QLineEdit* edit = row.findChild<QLineEdit*>();
    QTest::keyClick(edit, Qt::Key_Return); // nobody asked yet: nothing happens

    row.on_new_requested = [&] { ++requests; };
    QTest::keyClick(edit, Qt::Key_Return);
    // Return and the keypad's Enter are different key codes, and each must ask once, which makes
    // two.
    QTest::keyClick(edit, Qt::Key_Enter);

    QCOMPARE(requests, 2);
    QCOMPARE(edit->text(), QStringLiteral("milk"));
}

void TestCheckItem::missing_callbacks_do_nothing() {
    CheckItem row(QStringLiteral("milk"));

    row.findChild<QCheckBox*>(QStringLiteral("cl_check"))->click();
    QTest::keyClicks(row.findChild<QLineEdit*>(), QStringLiteral("s"));
    row.findChild<QPushButton*>(QStringLiteral("cl_rm"))->click();

    // The row still updates itself with nobody listening: typing lands after the existing text, so
    // "milk" becomes "milks".
    QCOMPARE(row.get_data()["text"].get<std::string>(), "milks");
    QCOMPARE(row.findChild<QLineEdit*>()->objectName(), QStringLiteral("cl_edit_done"));
}

QTEST_MAIN(TestCheckItem)
#include "test_check_item.moc"
