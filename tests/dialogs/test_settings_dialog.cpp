#include "dialogs/modal.h"
#include "dialogs/settings_dialog.h"
#include "support/typing.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Lets a Json travel inside a QVariant, which is how Qt Test stores table cells; addColumn<Json>()
// and QFETCH(Json, ...) do not compile without it.
Q_DECLARE_METATYPE(Json)

namespace {
// The interval and port fields share one object name and style; the interval comes first.
QLineEdit* interval_edit(const SettingsDialog& dialog) {
    // value(0) yields a null pointer instead of asserting when no such field exists. The tests use
    // the result at once, so the field must be there.
    return dialog.findChildren<QLineEdit*>("port_edit").value(0);
}
QLineEdit* port_edit(const SettingsDialog& dialog) {
    // Relies on the port field being the second match. If the dialog created the two fields in the
    // other order, both helpers would swap, which the maximum lengths of 4 and 5 in the first test
    // would reveal.
    return dialog.findChildren<QLineEdit*>("port_edit").value(1);
}
QLineEdit* path_edit(const SettingsDialog& dialog) {
    return dialog.findChild<QLineEdit*>("path_edit");
}
// Both check boxes carry the object name "cb", so the caption is the only key. The match is exact:
// a reworded caption gives a null pointer, and the tests that use it straight away crash instead
// of failing neatly.
QCheckBox* checkbox(const SettingsDialog& dialog, const QString& text) {
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>("cb"))
        if (box->text() == text)
            return box;
    return nullptr;
}
QCheckBox* autosave_cb(const SettingsDialog& dialog) {
    return checkbox(dialog, "Auto-save notes automatically");
}
QCheckBox* startup_cb(const SettingsDialog& dialog) {
    return checkbox(dialog, "Start with Windows (add to startup)");
}
QString info_text(const SettingsDialog& dialog) {
    return dialog.findChild<QLabel*>("info_label")->text();
}
// Keeps the order in which findChildren() walks the child tree, so expected lists have to name the
// labels in that order too.
QStringList texts_of(const SettingsDialog& dialog, const QString& name) {
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>(name))
        texts << label->text();
    return texts;
}

// The interval 30, the port 47400 and the path differ from the defaults 21, 47321 and empty, so a
// test can tell a stored value from a fallback. The two flags equal their defaults and must be
// flipped where that matters. last_saved and version are keys that get_settings() does not hand
// back.
Json full_record() {
    return Json::parse(R"({"autosave": true, "sync_interval": 30, "startup": false,
                           "last_saved": "2024-03-05T14:07:09.123456", "instance_port": 47400,
                           "sync_path": "/home/me/Sync", "version": "5.3.2703"})");
}
} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and after each row of a table, even when a
    // check failed and left the function early.
    void cleanup();

    void fields_show_the_stored_record();
    void absent_keys_show_their_defaults();
    void unchanged_save_returns_exactly_five_keys();
    void port_is_validated_data();
    void port_is_validated();
    void interval_is_validated_data();
    void interval_is_validated();
    void sync_path_is_trimmed_data();
    void sync_path_is_trimmed();
    void checkboxes_are_read_back();
    void enter_in_a_field_saves_what_was_typed();
    void a_save_that_fails_keeps_the_dialog_open_with_the_reason();
    void last_saved_text_data();
    void last_saved_text();
    void long_stored_numbers_are_cut_to_the_limit_data();
    void long_stored_numbers_are_cut_to_the_limit();
    void hand_edited_values_of_wrong_type_data();
    void hand_edited_values_of_wrong_type();
    void a_record_that_is_not_an_object_shows_defaults();
    void browse_replaces_the_whole_path();
    void cancelled_browse_leaves_the_path();
    void shows_the_texts_of_each_row();
    void style_sheet_is_the_settings_style();
};

void TestSettingsDialog::cleanup() {
    // The browse tests install lambdas that capture their locals by reference. Those locals are
    // gone by now, so the runner is replaced before a later dialog could call it.
    set_modal_runner({});
    // Undoes the German default set by last_saved_text(), which would otherwise carry over into
    // the rows and tests that follow.
    QLocale::setDefault(QLocale::c());
}

void TestSettingsDialog::fields_show_the_stored_record() {
    SettingsDialog dialog(full_record());

    QVERIFY(autosave_cb(dialog)->isChecked());
    QVERIFY(!startup_cb(dialog)->isChecked());
    QCOMPARE(interval_edit(dialog)->text(), QString("30"));
    QCOMPARE(port_edit(dialog)->text(), QString("47400"));
    QCOMPARE(path_edit(dialog)->text(), QString("/home/me/Sync"));
    // The placeholders show the defaults even though the record holds other values, so they must
    // not be filled from the record.
    QCOMPARE(interval_edit(dialog)->placeholderText(), QString("21"));
    QCOMPARE(port_edit(dialog)->placeholderText(), QString("47321"));
    QCOMPARE(path_edit(dialog)->placeholderText(), QString("e.g. C:\\Users\\You\\OneDrive\\Notes"));
    // The limits are the digit counts of the largest valid values: four for 3600 and five for
    // 65535.
    QCOMPARE(interval_edit(dialog)->maxLength(), 4);
    QCOMPARE(port_edit(dialog)->maxLength(), 5);
    QCOMPARE(dialog.windowTitle(), QString("Settings"));
    QCOMPARE(dialog.size(), QSize(420, 530));
}

// An empty object stands for a first start: each field falls back by itself, auto-save to on and
// startup to off.
void TestSettingsDialog::absent_keys_show_their_defaults() {
    SettingsDialog dialog(Json::object());

    QVERIFY(autosave_cb(dialog)->isChecked());
    QVERIFY(!startup_cb(dialog)->isChecked());
    QCOMPARE(interval_edit(dialog)->text(), QString("21"));
    QCOMPARE(port_edit(dialog)->text(), QString("47321"));
    QCOMPARE(path_edit(dialog)->text(), QString());
    QCOMPARE(info_text(dialog), QString("Last saved: Never"));
}

void TestSettingsDialog::unchanged_save_returns_exactly_five_keys() {
    Json record = full_record();
    // Both flags are set against their defaults, so the result below cannot come from fallbacks.
    record["startup"] = true;
    record["autosave"] = false;
    SettingsDialog dialog(record);

    // Comparing the dumped text checks more than the values: an extra key, a missing one, a
    // different key order or a number written as text would each fail. The order is the dialog's
    // own, not that of the record, which has sync_interval second.
    QCOMPARE(QString::fromStdString(dialog.get_settings().dump()),
             QString(R"({"autosave":false,"startup":true,"sync_path":"/home/me/Sync",)"
                     R"("instance_port":47400,"sync_interval":30})"));
    // The dialog keeps its own copy: the caller's record is not touched.
    QCOMPARE(record, [] {
        // The expected record is built anew instead of copied from the one under test, so a change
        // made through the dialog could not slip into both sides.
        Json expected = full_record();
        expected["startup"] = true;
        expected["autosave"] = false;
        return expected;
    }());
}

// Valid ports run from 1024 to 65535 inclusive. Anything else gives the default 47321, not the
// 47400 the dialog was opened with, so a bad entry does not bring back the stored port.
void TestSettingsDialog::port_is_validated_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    // Blanks around the digits and a leading plus sign are accepted. Texts in this table stay
    // within five characters, because a longer one would be cut by the field before it is read.
    QTest::newRow("leading space") << " 8080" << 8080;
    QTest::newRow("trailing space") << "8080 " << 8080;
    QTest::newRow("plus sign") << "+2000" << 2000;
    QTest::newRow("80") << "80" << 47321;
    QTest::newRow("65536") << "65536" << 47321;
    QTest::newRow("abc") << "abc" << 47321;
    QTest::newRow("empty") << "" << 47321;
    QTest::newRow("blank") << "   " << 47321;
    QTest::newRow("negative") << "-1024" << 47321;
    QTest::newRow("1024") << "1024" << 1024;
    QTest::newRow("65535") << "65535" << 65535;
    // Together with 1024 above, this pins the lower edge: 1024 is kept, while 1023 becomes 47321
    // and is not raised to 1024.
    QTest::newRow("1023") << "1023" << 47321;
    // 0x500 is 1280, which lies in range, so the default here shows that only decimal digits
    // count.
    QTest::newRow("hex") << "0x500" << 47321;
    QTest::newRow("fraction") << "2000." << 47321;
}

void TestSettingsDialog::port_is_validated() {
    QFETCH(QString, text);
    QFETCH(int, port);
    SettingsDialog dialog(full_record());

    port_edit(dialog)->setText(text);

    const Json result = dialog.get_settings();
    // Checked before get<int>(), which would also convert a real number and so hide a wrong type.
    QVERIFY(result["instance_port"].is_number_integer());
    QCOMPARE(result["instance_port"].get<int>(), port);
}

// Valid intervals run from 5 to 3600 seconds inclusive. A value outside becomes 21 and is not
// moved to the nearest edge: 4 does not turn into 5, nor 3601 into 3600. The record holds 30, so
// 21 can only be the default.
void TestSettingsDialog::interval_is_validated_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval");
    QTest::newRow("4") << "4" << 21;
    QTest::newRow("5") << "5" << 5;
    QTest::newRow("3600") << "3600" << 3600;
    QTest::newRow("3601") << "3601" << 21;
    QTest::newRow("1.5") << "1.5" << 21;
    QTest::newRow("empty") << "" << 21;
    QTest::newRow("leading space") << " 60" << 60;
    QTest::newRow("zero") << "0" << 21;
    QTest::newRow("negative") << "-30" << 21;
    QTest::newRow("letters") << "ten" << 21;
}

void TestSettingsDialog::interval_is_validated() {
    QFETCH(QString, text);
    QFETCH(int, interval);
    SettingsDialog dialog(full_record());

    interval_edit(dialog)->setText(text);

    const Json result = dialog.get_settings();
    QVERIFY(result["sync_interval"].is_number_integer());
    QCOMPARE(result["sync_interval"].get<int>(), interval);
}

// Only the ends are trimmed; the space inside "Drive Notes" has to survive. Blank text ends up as
// an empty path.
void TestSettingsDialog::sync_path_is_trimmed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::newRow("spaces around") << "  /home/me/Drive Notes  "
                                   << "/home/me/Drive Notes";
    // Trimming covers tabs and line breaks too, not just spaces.
    QTest::newRow("tab and newline") << "\t/srv/notes\n"
                                     << "/srv/notes";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blank") << "   "
                           << "";
    // The test reads the result with fromStdString(), which expects UTF-8, so this row fails if
    // the dialog stores the path in a local encoding.
    QTest::newRow("non-ASCII") << QString::fromUtf8(" /home/zoë/Notizen ")
                               << QString::fromUtf8("/home/zoë/Notizen");
}

void TestSettingsDialog::sync_path_is_trimmed() {
    QFETCH(QString, text);
    QFETCH(QString, path);
    SettingsDialog dialog(full_record());

    path_edit(dialog)->setText(text);

    QCOMPARE(QString::fromStdString(dialog.get_settings()["sync_path"].get<std::string>()), path);
}

// The record has auto-save on and startup off. One click on each reverses both, so neither
// expected value matches what was stored.
void TestSettingsDialog::checkboxes_are_read_back() {
    SettingsDialog dialog(full_record());

    autosave_cb(dialog)->click();
    startup_cb(dialog)->click();

    const Json result = dialog.get_settings();
    QCOMPARE(result["autosave"], Json(false));
    QCOMPARE(result["startup"], Json(true));
}

void TestSettingsDialog::enter_in_a_field_saves_what_was_typed() {
    SettingsDialog dialog(full_record());
    dialog.show();
    // The key events and the focus need a window that is really on screen, so the test waits for
    // that before typing.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* port = port_edit(dialog);
    port->setFocus();
    // The field already holds the five characters of 47400, its limit. Without the selection the
    // typed digits would be refused; with it the first one replaces the old text.
    port->selectAll();

    QTest::keyClicks(port, "5000");
    QTest::keyClick(port, Qt::Key_Return);

    // result() is Rejected until the dialog is accepted, so this shows that Return in the field
    // accepted it. The settings are read afterwards, so they must still be available once the
    // dialog has closed.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.get_settings()["instance_port"].get<int>(), 5000);
}

// The settings file refused what the user chose: the dialog must not close as if it had been
// saved. It says why, shows it all, and lets the user try again or close.
void TestSettingsDialog::a_save_that_fails_keeps_the_dialog_open_with_the_reason() {
    SettingsDialog dialog(full_record());
    const QString reason = QStringLiteral("/home/zoé/AppData/Wispen/settings.json: Permission denied");
    QList<Json> handed;
    dialog.on_save = [&](const Json& settings) {
        handed << settings;
        return handed.size() == 1 ? reason : QString();
    };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* save = dialog.findChild<QPushButton*>("btn_create");
    auto* cancel = dialog.findChild<QPushButton*>("btn_cancel");
    QLineEdit* path = path_edit(dialog);
    QTest::mouseClick(path, Qt::LeftButton);
    path->selectAll();
    type_text(path, QString::fromUtf8("/home/zoé/Synchronisé 同步"));

    QTest::mouseClick(save, Qt::LeftButton);

    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(handed.size(), 1);
    QCOMPARE(handed.first()["sync_path"], Json("/home/zoé/Synchronisé 同步"));
    auto* failure = dialog.findChild<QLabel*>("save_failure");
    QVERIFY(failure);
    QTRY_VERIFY(failure->isVisible());
    QVERIFY2(failure->text().contains(reason), qPrintable(failure->text()));
    QCOMPARE(cancel->text(), QString("Close"));
    // Every line of it fits the card, above the buttons, and nothing else is squeezed.
    QVERIFY(dialog.height() > 530);
    QCOMPARE(dialog.width(), 420);
    QTRY_VERIFY(failure->geometry().bottom() < cancel->geometry().top());
    QVERIFY(failure->height() >= failure->heightForWidth(failure->width()));
    QCOMPARE(texts_of(dialog, "hint").last(),
             QString("Point to OneDrive, Google Drive, etc. Notes are saved as wispen.json and will sync "
                     "across devices."));
    QLabel* path_hint = dialog.findChildren<QLabel*>("hint").last();
    QVERIFY(path_hint->height() >= path_hint->heightForWidth(path_hint->width()));

    // The file can be written again: the same button saves and closes.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(handed.size(), 2);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

// Each case appears twice, under the default locale and under German, with the same English text
// expected. Month names and AM/PM must therefore not follow the default locale.
void TestSettingsDialog::last_saved_text_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<Json>("record");
    QTest::addColumn<QString>("text");
    // Builds a record with last_saved as its single key, whatever type the value has.
    const auto with = [](const Json& value) { return Json{{"last_saved", value}}; };
    for (const bool german : {false, true}) {
        const QByteArray where = german ? " (German locale)" : "";
        // An absent key, null and empty text all mean that nothing was saved yet and give "Never".
        // A value that is present but cannot be read as a date gives "Unknown".
        QTest::newRow("absent" + where) << german << Json::object() << "Never";
        QTest::newRow("null" + where) << german << with(nullptr) << "Never";
        QTest::newRow("empty" + where) << german << with("") << "Never";
        QTest::newRow("not a date" + where) << german << with("yesterday") << "Unknown";
        QTest::newRow("not text" + where) << german << with(1709647629) << "Unknown";
        QTest::newRow("impossible day" + where) << german << with("2024-02-30T10:00:00") << "Unknown";
        // Must be rejected, not carried over to midnight of March 6.
        QTest::newRow("hour 24" + where) << german << with("2024-03-05T24:00:00") << "Unknown";
        QTest::newRow("trailing text" + where) << german << with("2024-03-05T14:07:09 later") << "Unknown";
        // In a regular expression, $ also matches just before a final line break. These rows
        // require the text to end exactly where the date, time or offset ends.
        QTest::newRow("final line break" + where) << german << with("2024-03-05T14:07:09\n") << "Unknown";
        QTest::newRow("date and a final line break" + where) << german << with("2024-03-05\n") << "Unknown";
        QTest::newRow("offset and a final line break" + where)
            << german << with("2024-05-20T08:30:00+05:00\n") << "Unknown";
        // Without a time the day counts from midnight, which the 12-hour clock writes as 12:00 AM.
        QTest::newRow("date alone" + where) << german << with("2024-03-05") << "March 05, 2024 at 12:00 AM";
        // Hour 14 becomes 02 with PM and keeps its leading zero; seconds and fraction are dropped.
        QTest::newRow("fraction" + where)
            << german << with("2024-03-05T14:07:09.123456") << "March 05, 2024 at 02:07 PM";
        QTest::newRow("whole seconds" + where)
            << german << with("2023-10-09T09:05:00") << "October 09, 2023 at 09:05 AM";
        QTest::newRow("midnight" + where)
            << german << with("2025-01-01T00:00:00") << "January 01, 2025 at 12:00 AM";
        QTest::newRow("noon" + where)
            << german << with("2024-12-31T12:00:00") << "December 31, 2024 at 12:00 PM";
        // The 59 seconds are cut, not rounded, otherwise the text would move on to July 05.
        QTest::newRow("one minute before midnight" + where)
            << german << with("2024-07-04T23:59:59") << "July 04, 2024 at 11:59 PM";
        // The offset is accepted but not applied: 08:30 stays 08:30 and is not converted to UTC or
        // local time.
        QTest::newRow("offset kept as written" + where)
            << german << with("2024-05-20T08:30:00+05:00") << "May 20, 2024 at 08:30 AM";
    }
}

void TestSettingsDialog::last_saved_text() {
    QFETCH(bool, german);
    QFETCH(Json, record);
    QFETCH(QString, text);
    // The switch comes before the dialog is built, because the label is read right after
    // construction.
    if (german)
        QLocale::setDefault(QLocale(QLocale::German));

    SettingsDialog dialog(record);

    QCOMPARE(info_text(dialog), "Last saved: " + text);
}

// A stored number longer than its field is cut from the right, and the range check then sees the
// cut text. So 12345 becomes 1234 and is valid though the stored number was not, while 99999
// becomes 9999, is still above 3600 and gives 21.
void TestSettingsDialog::long_stored_numbers_are_cut_to_the_limit_data() {
    QTest::addColumn<Json>("record");
    QTest::addColumn<QString>("interval_text");
    QTest::addColumn<QString>("port_text");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("port");
    QTest::newRow("five-digit interval in range") << Json{{"sync_interval", 12345}} << "1234"
                                                  << "47321" << 1234 << 47321;
    QTest::newRow("five-digit interval out of range") << Json{{"sync_interval", 99999}} << "9999"
                                                      << "47321" << 21 << 47321;
    // Cut to five digits, 123456 leaves 12345, which is a valid port and is returned as such.
    QTest::newRow("six-digit port") << Json{{"instance_port", 123456}} << "21"
                                    << "12345" << 21 << 12345;
}

void TestSettingsDialog::long_stored_numbers_are_cut_to_the_limit() {
    QFETCH(Json, record);
    QFETCH(QString, interval_text);
    QFETCH(QString, port_text);
    QFETCH(int, interval);
    QFETCH(int, port);
    SettingsDialog dialog(record);

    QCOMPARE(interval_edit(dialog)->text(), interval_text);
    QCOMPARE(port_edit(dialog)->text(), port_text);
    const Json result = dialog.get_settings();
    QCOMPARE(result["sync_interval"].get<int>(), interval);
    QCOMPARE(result["instance_port"].get<int>(), port);
}

// Each record holds one key, so the other columns list the defaults. Values of the wrong type must
// not stop the dialog from opening.
void TestSettingsDialog::hand_edited_values_of_wrong_type_data() {
    QTest::addColumn<Json>("record");
    QTest::addColumn<QString>("interval_text");
    QTest::addColumn<bool>("autosave");
    QTest::addColumn<bool>("startup");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("interval");
    // Text is shown as it stands, even when it is no number, and is judged only when the settings
    // are read: "abc" gives 21, while "45" in the next row gives 45.
    QTest::newRow("interval as text") << Json{{"sync_interval", "abc"}} << "abc" << true << false << "" << 21;
    QTest::newRow("interval as numeric text")
        << Json{{"sync_interval", "45"}} << "45" << true << false << "" << 45;
    QTest::newRow("interval null") << Json{{"sync_interval", nullptr}} << "21" << true << false << "" << 21;
    QTest::newRow("interval a list") << Json{{"sync_interval", {1, 2}}} << "21" << true << false << "" << 21;
    // A real without a fraction is shown as "30", not "30.0", and so passes as a whole number. 7.5
    // is shown unchanged but saved as 21.
    QTest::newRow("interval whole real")
        << Json{{"sync_interval", 30.0}} << "30" << true << false << "" << 30;
    QTest::newRow("interval real") << Json{{"sync_interval", 7.5}} << "7.5" << true << false << "" << 21;
    // Flags go by whether the value is empty or zero: 0, null and "" count as off, 3 and "yes" as
    // on. Null is thus not the same as an absent key, which leaves auto-save on.
    QTest::newRow("autosave zero") << Json{{"autosave", 0}} << "21" << false << false << "" << 21;
    QTest::newRow("autosave number") << Json{{"autosave", 3}} << "21" << true << false << "" << 21;
    QTest::newRow("autosave null") << Json{{"autosave", nullptr}} << "21" << false << false << "" << 21;
    QTest::newRow("startup text") << Json{{"startup", "yes"}} << "21" << true << true << "" << 21;
    QTest::newRow("startup empty text") << Json{{"startup", ""}} << "21" << true << false << "" << 21;
    // A path that is not text is treated as empty; the number 5 does not become the path "5".
    QTest::newRow("sync path number") << Json{{"sync_path", 5}} << "21" << true << false << "" << 21;
    QTest::newRow("sync path null") << Json{{"sync_path", nullptr}} << "21" << true << false << "" << 21;
}

void TestSettingsDialog::hand_edited_values_of_wrong_type() {
    QFETCH(Json, record);
    QFETCH(QString, interval_text);
    QFETCH(bool, autosave);
    QFETCH(bool, startup);
    QFETCH(QString, path);
    QFETCH(int, interval);
    SettingsDialog dialog(record);

    // What is shown and what is returned are checked apart, since they differ in rows such as 7.5,
    // which shows "7.5" and returns 21.
    QCOMPARE(interval_edit(dialog)->text(), interval_text);
    QCOMPARE(autosave_cb(dialog)->isChecked(), autosave);
    QCOMPARE(startup_cb(dialog)->isChecked(), startup);
    QCOMPARE(path_edit(dialog)->text(), path);
    QCOMPARE(dialog.get_settings()["sync_interval"].get<int>(), interval);
}

// The record may be valid JSON and still have no keys at all. The dialog then has to behave as it
// does for an empty object.
void TestSettingsDialog::a_record_that_is_not_an_object_shows_defaults() {
    SettingsDialog dialog(Json::array({1, 2, 3}));

    QCOMPARE(
        QString::fromStdString(dialog.get_settings().dump()),
        QString(
            R"({"autosave":true,"startup":false,"sync_path":"","instance_port":47321,"sync_interval":21})"));
    QCOMPARE(info_text(dialog), QString("Last saved: Never"));
}

void TestSettingsDialog::browse_replaces_the_whole_path() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString caption;
    // Starts out different from the expected Directory, as the empty caption and null parent
    // differ from theirs, so the checks below fail if the runner was not called.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QWidget* chooser_parent = nullptr;
    // Stands in for the chooser's modal loop, so no one has to answer it. The properties are
    // copied into locals here because the chooser need not exist any more after the click.
    set_modal_runner([&](QDialog& chooser) {
        // Casting to a reference throws std::bad_cast if the dialog opens some other kind of
        // window.
        auto& files = dynamic_cast<QFileDialog&>(chooser);
        caption = files.windowTitle();
        mode = files.fileMode();
        chooser_parent = files.parentWidget();
        // Goes to the folder and selects it, so that the chooser reports this folder when Accepted
        // is returned.
        files.setDirectory(folder.path());
        files.selectFile(folder.path());
        return int(QDialog::Accepted);
    });
    SettingsDialog dialog(full_record());

    dialog.findChild<QPushButton*>("btn_browse")->click();

    QCOMPARE(caption, QString("Select Sync Folder"));
    QCOMPARE(mode, QFileDialog::Directory);
    QCOMPARE(chooser_parent, &dialog);
    // Compared in canonical form, since the temporary folder may be reached through a symbolic
    // link and so be spelled in two ways.
    QCOMPARE(QFileInfo(path_edit(dialog)->text()).canonicalFilePath(),
             QFileInfo(folder.path()).canonicalFilePath());
}

void TestSettingsDialog::cancelled_browse_leaves_the_path() {
    // Proves that the chooser was opened; without it the test would also pass if the button did
    // nothing.
    bool asked = false;
    set_modal_runner([&](QDialog&) {
        asked = true;
        return int(QDialog::Rejected);
    });
    SettingsDialog dialog(full_record());

    dialog.findChild<QPushButton*>("btn_browse")->click();

    QVERIFY(asked);
    QCOMPARE(path_edit(dialog)->text(), QString("/home/me/Sync"));
}

void TestSettingsDialog::shows_the_texts_of_each_row() {
    SettingsDialog dialog(full_record());

    QCOMPARE(texts_of(dialog, "title"), QStringList{"Settings"});
    QCOMPARE(texts_of(dialog, "section_label"),
             (QStringList{"AUTOSAVE INTERVAL", "INSTANCE CHECK PORT", "SYNC FOLDER PATH"}));
    QCOMPARE(
        texts_of(dialog, "hint"),
        (QStringList{"seconds",
                     QString::fromUtf8("How often notes are saved in the background. Valid range: "
                                       "5\u20133600 seconds."),
                     "(requires restart)",
                     QString::fromUtf8("Change this if port 47321 conflicts with another app. Valid range: "
                                       "1024\u201365535."),
                     "Point to OneDrive, Google Drive, etc. Notes are saved as wispen.json and will sync "
                     "across devices."}));
    QCOMPARE(dialog.findChild<QPushButton*>("btn_browse")->text(), QString::fromUtf8("Browse\u2026"));
    // Half of 26 is the 13px radius in the style sheet, which makes the button round; the two have
    // to change together.
    QCOMPARE(dialog.findChild<QPushButton*>("close")->size(), QSize(26, 26));
    // checkbox() looks for one caption and would not notice a third box, so the number is checked
    // here.
    QCOMPARE(dialog.findChildren<QCheckBox*>("cb").size(), 2);
}

void TestSettingsDialog::style_sheet_is_the_settings_style() {
    const QString field = "background: rgba(255,255,255,0.07); border: 1px solid rgba(255,255,255,0.15); "
                          "border-radius: 8px; color: #e0e0f0; font-size: 12px; padding: 7px 10px; "
                          "font-family: 'Consolas', monospace;";
    const QString expected =
        "QWidget { background: transparent; font-family: 'Segoe UI', sans-serif; }\n"
        "QLabel#title { font-size: 16px; font-weight: 600; color: #f0f0f8; }\n"
        "QLabel#section_label { font-size: 10px; font-weight: 600; letter-spacing: 1.5px; color: "
        "rgba(200,200,220,0.55); }\n"
        "QLabel#hint { font-size: 11px; color: rgba(180,180,210,0.45); line-height: 1.5; }\n"
        "QLabel#info_label { font-size: 12px; color: rgba(160,200,240,0.75); font-style: italic; }\n"
        "QLabel#save_failure { font-size: 12px; color: rgba(248,113,113,0.9); }\n"
        "QCheckBox#cb { font-size: 13px; color: rgba(220,220,240,0.85); spacing: 8px; }\n"
        "QCheckBox#cb::indicator { width: 18px; height: 18px; border-radius: 5px; border: 1.5px solid "
        "rgba(255,255,255,0.2); background: rgba(255,255,255,0.06); }\n"
        "QCheckBox#cb::indicator:checked { background: #7c6ef0; border-color: #7c6ef0; image: none; }\n"
        "QLineEdit#path_edit { " +
        field +
        " }\n"
        "QLineEdit#path_edit:focus { border-color: #7c6ef0; background: rgba(124,110,240,0.1); }\n"
        "QLineEdit#port_edit { " +
        field +
        " max-width: 80px; }\n"
        "QLineEdit#port_edit:focus { border-color: #7c6ef0; background: rgba(124,110,240,0.1); }\n"
        "QPushButton#close { background: rgba(255,255,255,0.08); border: none; border-radius: 13px; color: "
        "rgba(200,200,220,0.6); font-size: 18px; }\n"
        "QPushButton#close:hover { background: rgba(248,113,113,0.35); color: #fff; }\n"
        "QPushButton#btn_browse { background: rgba(255,255,255,0.08); border: 1px solid "
        "rgba(255,255,255,0.15); "
        "border-radius: 8px; color: rgba(200,200,220,0.8); font-size: 12px; padding: 7px 14px; }\n"
        "QPushButton#btn_browse:hover { background: rgba(255,255,255,0.12); }\n"
        "QPushButton#btn_cancel { background: transparent; border: 1px solid rgba(255,255,255,0.15); "
        "border-radius: 10px; color: rgba(200,200,220,0.65); font-size: 13px; padding: 7px 18px; }\n"
        "QPushButton#btn_cancel:hover { background: rgba(255,255,255,0.07); }\n"
        "QPushButton#btn_create { background: #7c6ef0; border: none; border-radius: 10px; color: #fff; "
        "font-size: 13px; font-weight: 600; padding: 7px 22px; }\n"
        "QPushButton#btn_create:hover { background: #6a5de0; }\n";
    SettingsDialog dialog(full_record());
    QWidget* card = dialog.findChild<QLabel*>("title")->parentWidget();

    QCOMPARE(SETTINGS_STYLE, expected);
    QCOMPARE(card->styleSheet(), expected);
    QVERIFY(card->objectName().isEmpty());
    QVERIFY(dialog.styleSheet().isEmpty());
}

// Creates a QApplication, which widgets need before they can be built.
QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
