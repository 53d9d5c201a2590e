#include "card_dialogs.h"
// Enter in a card dialog confirms it, whatever the user clicked before: a button that only holds
// the focus after a click (Browse…) must never answer Enter in the confirm button's place.
#include "dialogs/colour_swatch.h"
#include "dialogs/modal.h"
#include "dialogs/new_note_dialog.h"
#include "dialogs/reminder_dialog.h"
#include "dialogs/settings_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString confirm_button(const QString& kind) {
    return kind == "reminder" ? "btn_set" : "btn_create";
}

// The `index`-th widget of the dialog named `name`, in creation order; swatches have no name of
// their own and are picked by their place in the palette.
QWidget* widget_in(CardDialog& dialog, const QString& name, int index) {
    if (name == "swatch")
        return dialog.findChildren<ColourSwatch*>().value(index);
    return dialog.findChildren<QWidget*>(name).value(index);
}

bool show_active(CardDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}
} // namespace

class TestEnterConfirms : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void only_the_confirm_button_answers_enter_data();
    void only_the_confirm_button_answers_enter();
    void enter_after_a_click_confirms_data();
    void enter_after_a_click_confirms();
    void enter_after_choosing_a_folder_saves_it();
};

void TestEnterConfirms::cleanup() {
    set_modal_runner({});
}

void TestEnterConfirms::only_the_confirm_button_answers_enter_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"new note", "settings", "reminder"})
        QTest::newRow(kind) << QString(kind);
}

void TestEnterConfirms::only_the_confirm_button_answers_enter() {
    QFETCH(QString, kind);
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    QVERIFY(show_active(*dialog));

    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    QVERIFY(buttons.size() >= 3);
    for (QPushButton* button : buttons) {
        const bool confirm = button->objectName() == confirm_button(kind);
        QVERIFY2(button->isDefault() == confirm, qPrintable(button->text()));
        if (!confirm)
            QVERIFY2(!button->autoDefault(), qPrintable(button->text()));
    }
}

void TestEnterConfirms::enter_after_a_click_confirms_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("takes_focus");

    QTest::newRow("settings: Browse…") << "settings"
                                       << "btn_browse" << 0 << true;
    QTest::newRow("settings: auto-save box") << "settings"
                                             << "cb" << 0 << true;
    QTest::newRow("settings: start-up box") << "settings"
                                            << "cb" << 1 << true;
    QTest::newRow("settings: interval field") << "settings"
                                              << "port_edit" << 0 << true;
    QTest::newRow("settings: port field") << "settings"
                                          << "port_edit" << 1 << true;
    QTest::newRow("settings: path field") << "settings"
                                          << "path_edit" << 0 << true;
    QTest::newRow("settings: title") << "settings"
                                     << "title" << 0 << false;
    QTest::newRow("new note: first swatch") << "new note"
                                            << "swatch" << 0 << false;
    QTest::newRow("new note: last swatch") << "new note"
                                           << "swatch" << int(COLOURS.size()) - 1 << false;
    QTest::newRow("new note: transparency slider") << "new note"
                                                   << "op_slider" << 0 << true;
    QTest::newRow("reminder: date and time") << "reminder"
                                             << "dt_edit" << 0 << true;
}

void TestEnterConfirms::enter_after_a_click_confirms() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(bool, takes_focus);
    int choosers = 0;
    set_modal_runner([&](QDialog&) {
        ++choosers;
        return int(QDialog::Rejected);
    });
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    QVERIFY(show_active(*dialog));
    bool confirmed = false;
    connect(dialog->findChild<QPushButton*>(confirm_button(kind)), &QPushButton::clicked, this,
            [&] { confirmed = true; });
    QWidget* target = widget_in(*dialog, name, index);
    QVERIFY(target);

    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    QVERIFY(dialog->isVisible());
    if (takes_focus)
        QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);

    QVERIFY(confirmed);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    // Browse… asked once for its click, and Enter did not ask again.
    QCOMPARE(choosers, name == "btn_browse" ? 1 : 0);
}

void TestEnterConfirms::enter_after_choosing_a_folder_saves_it() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    int choosers = 0;
    set_modal_runner([&](QDialog& chooser) {
        ++choosers;
        auto& files = dynamic_cast<QFileDialog&>(chooser);
        files.setDirectory(folder.path());
        files.selectFile(folder.path());
        return int(QDialog::Accepted);
    });
    SettingsDialog dialog(Json::object());
    QVERIFY(show_active(dialog));
    auto* browse = dialog.findChild<QPushButton*>("btn_browse");

    QTest::mouseClick(browse, Qt::LeftButton);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);

    QCOMPARE(choosers, 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QString saved = QString::fromStdString(dialog.get_settings()["sync_path"].get<std::string>());
    QCOMPARE(QFileInfo(saved).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
}

QTEST_MAIN(TestEnterConfirms)
#include "test_enter_confirms.moc"
