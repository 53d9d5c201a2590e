// The main window's list is updated in place: after any sequence of operations it equals a
// list built afresh for the same notes, and it touches only the rows that show something new.
#include "main_window/main_window.h"
#include "main_window/note_list_layout.h"
#include "app/wispen_app.h"
#include "app/app_test_support.h"
#include "main_window/note_list_rows.h"
#include "note_window/note_input.h"
#include "note_window/note_window.h"
#include "support/typing.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

namespace {

void load_notes(WispenApp& app, const QList<std::pair<const char*, bool>>& titles_and_visibility) {
    for (const auto& [title, visible] : titles_and_visibility) {
        const Json record{{"title", title}, {"visible", visible}};
        app._create_note(QString(), 0.92, &record);
    }
}

QPushButton* row_button(WispenApp& app, int row, const char* name) {
    return rows_of(*app.main_win).at(row)->findChild<QPushButton*>(QString::fromLatin1(name));
}

// One step of a sequence, as a user (or the controller) does it: "title:2" types a letter into
// the title of note 2, "close:1" clicks note 1's close button, "row-show:3" and "row-delete:3"
// click ↗ and – on row 3, "wm-close:1" closes note 1 as the window manager does (Alt+F4, the
// task bar's Close), "undo" presses Ctrl+Z in the main window, and so on.
void run_step(WispenApp& app, const QString& step) {
    const QString verb = step.section(QLatin1Char(':'), 0, 0);
    const int index = step.section(QLatin1Char(':'), 1, 1).toInt();
    if (verb == "create")
        app._create_note();
    else if (verb == "title")
        type_text(app.notes.at(index)->_title, QStringLiteral("\u00e9\u65e5\U0001F41D"));
    else if (verb == "erase-title")
        app.notes.at(index)->_title->clear();
    else if (verb == "text")
        QTest::keyClicks(app.notes.at(index)->_text, QStringLiteral("x"));
    else if (verb == "close")
        QTest::mouseClick(app.notes.at(index)->_close_btn, Qt::LeftButton);
    else if (verb == "wm-close")
        QVERIFY(app.notes.at(index)->close());
    else if (verb == "hide")
        app.notes.at(index)->hide();
    else if (verb == "show")
        app.notes.at(index)->show();
    else if (verb == "drag")
        drag_header(app.notes.at(index), 1);
    else if (verb == "row-show")
        QTest::mouseClick(row_button(app, index, "focus_btn"), Qt::LeftButton);
    else if (verb == "row-delete")
        QTest::mouseClick(row_button(app, index, "delete_btn"), Qt::LeftButton);
    else if (verb == "remove-middle")
        app._remove_note(app.notes.at(app.notes.size() / 2));
    else if (verb == "undo") {
        const Json removed = read_json(app.storage._path(Storage::REMOVED_FILE));
        const int listed = app.notes.size();
        app.main_win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.main_win.get()));
        QTest::keyClick(app.main_win->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        // A note came back, unless every removed one was back already.
        QCOMPARE(app.notes.size(), listed + (removed.is_array() && !removed.empty() ? 1 : 0));
    } else if (verb == "show-all")
        app.show_all();
    else if (verb == "hide-all")
        app.hide_all();
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

// Counts the events of one type that some widgets receive: their moves, however briefly they
// moved, or their changes of parent.
struct EventCounter : QObject {
    EventCounter(const QList<QWidget*>& widgets, QEvent::Type type) : type(type) {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type)
            ++count;
        return false;
    }
    QEvent::Type type;
    int count = 0;
};

// A list of `count` plain rows of `height` pixels, 6 pixels apart, with no margins.
struct RowList {
    RowList(int count, int height) {
        layout->setSpacing(6);
        layout->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < count; ++i) {
            auto* row = new QWidget(&list);
            row->setFixedHeight(height);
            layout->insertWidget(i, row);
            rows.append(row);
        }
    }
    QWidget list;
    NoteListLayout* layout = new NoteListLayout(&list);
    QList<QWidget*> rows;
};

} // namespace

class TestNoteListUpdates : public QObject {
    Q_OBJECT

private slots:
    void list_equals_a_fresh_list_data();
    void list_equals_a_fresh_list();
    void typing_in_a_text_keeps_every_row();
    void typing_in_a_title_changes_only_its_rows_title();
    void showing_and_hiding_notes_keeps_their_rows_data();
    void showing_and_hiding_notes_keeps_their_rows();
    void scroll_position_stays_data();
    void scroll_position_stays();
    void a_replaced_row_moves_the_rows_below_by_its_change_in_height_data();
    void a_replaced_row_moves_the_rows_below_by_its_change_in_height();
    void a_row_that_changes_its_height_moves_the_rows_below();
    void a_list_that_goes_moves_no_row();
};

void TestNoteListUpdates::list_equals_a_fresh_list_data() {
    QTest::addColumn<int>("more_notes");
    QTest::addColumn<QString>("steps");
    QTest::newRow("create") << 0 << "create create";
    QTest::newRow("type in titles") << 0 << "title:0 title:2 title:2 erase-title:1 title:4";
    QTest::newRow("type in a text") << 0 << "text:1 text:1";
    QTest::newRow("close, then show from the row") << 0 << "close:1 row-show:1 close:0 close:2 row-show:2";
    QTest::newRow("remove the middle note") << 0 << "remove-middle remove-middle";
    QTest::newRow("remove from its own row") << 0 << "row-delete:0 row-delete:2 row-delete:2";
    QTest::newRow("show all, hide all") << 0 << "hide-all show-all hide-all close:0 show-all";
    // Ctrl+Z brings the removed notes back at the end of the list, hidden ones hidden.
    QTest::newRow("Ctrl+Z") << 0 << "row-delete:2 row-delete:0 undo close:0 row-delete:0 undo undo undo";
    // Rows 1 and 2 carry the same title; only the note behind each row tells them apart.
    QTest::newRow("equal titles") << 0 << "row-delete:1 title:1 close:1 row-show:1 create row-delete:2";
    QTest::newRow("everything") << 0
                                << "title:3 create close:5 remove-middle row-show:0 hide-all text:2 "
                                   "row-delete:4 show-all erase-title:0 create row-delete:0";
    // A note shown or hidden without a report of its own; the list follows at the next report
    // of any other note ("a+b" runs a and b before the list is compared).
    QTest::newRow("window manager's close, then a keystroke in another note")
        << 0 << "wm-close:1+text:0 wm-close:3+title:4 wm-close:0+erase-title:1";
    QTest::newRow("window manager's close, then a drag step of another note") << 0 << "wm-close:3+drag:0";
    QTest::newRow("hidden and shown from elsewhere") << 0 << "hide:0+show:2+text:3 show:4+hide:4+drag:1";
    QTest::newRow("closed, then changed itself") << 0 << "wm-close:1+title:1 wm-close:3+wm-close:0+text:3";
    // Tab goes through the rows in the list's order after rows were built in its middle.
    QTest::newRow("Tab order after rebuilt rows") << 0 << "close:1 close:3 row-show:1 hide-all show-all";
    // Enough notes for several bands of rows: every removal before a band's edge moves a row
    // from one band into the one before it.
    QTest::newRow("many notes") << 2 * NoteListLayout::BAND_ROWS + 5
                                << "row-delete:0 title:40 remove-middle close:31 row-show:31 title:32 "
                                   "row-delete:63 create hide-all show-all title:66 row-delete:32 "
                                   "wm-close:33+wm-close:65+text:2";
}

void TestNoteListUpdates::list_equals_a_fresh_list() {
    QFETCH(int, more_notes);
    QFETCH(QString, steps);
    AppDataDir data;
    WispenApp app;
    load_notes(app, {{"alpha", true}, {"same", true}, {"same", false}, {"delta", true}, {"", false}});
    for (int i = 0; i < more_notes; ++i) {
        const Json record{{"title", "note " + std::to_string(i)}};
        app._create_note(QString(), 0.92, &record);
    }
    QCoreApplication::processEvents();
    QVERIFY(app.main_win->_scroll_content->isVisible());

    for (const QString& group : steps.split(QLatin1Char(' '))) {
        for (const QString& step : group.split(QLatin1Char('+')))
            run_step(app, step);
        QCoreApplication::processEvents();
        process_deferred_deletes();
        const QString difference = list_difference(*app.main_win, app.notes);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("after %1: %2").arg(group, difference)));
    }
}

void TestNoteListUpdates::typing_in_a_text_keeps_every_row() {
    AppDataDir data;
    WispenApp app;
    load_notes(app, {{"one", true}, {"two", false}, {"three", true}});
    const QList<QWidget*> before = rows_of(*app.main_win);

    QTest::keyClicks(app.notes.at(1)->_text, QStringLiteral("buy milk"));
    app.notes.at(2)->move(app.notes.at(2)->pos() + QPoint(5, 5));
    app.notes.at(2)->_changed();

    QCOMPARE(rows_of(*app.main_win), before);
}

void TestNoteListUpdates::typing_in_a_title_changes_only_its_rows_title() {
    AppDataDir data;
    WispenApp app;
    load_notes(app, {{"one", true}, {"two", true}, {"three", true}, {"four", true}});
    QCoreApplication::processEvents();
    const QList<QWidget*> before = rows_of(*app.main_win);
    QList<QRect> places;
    for (QWidget* row : before)
        places.append(row->geometry());
    // The row keeps its place: the rows below it never shift, not even for a moment, which on
    // screen would be a flicker of the whole list; and no widget is built for a keystroke.
    EventCounter moves_below({before.at(2), before.at(3)}, QEvent::Move);
    EventCounter widgets_built({before.at(1)}, QEvent::ChildAdded);

    QTest::keyClick(app.notes.at(1)->_title, Qt::Key_End);
    type_text(app.notes.at(1)->_title, QStringLiteral("s \u65e5\u672c"));
    QCoreApplication::processEvents();

    const QList<QWidget*> after = rows_of(*app.main_win);
    QCOMPARE(after, before);
    QCOMPARE(after.at(1)->findChild<QLabel*>("note_lbl")->text(), QStringLiteral("twos \u65e5\u672c"));
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(after.at(i)->geometry(), places.at(i));
    QCOMPARE(moves_below.count, 0);
    QCOMPARE(widgets_built.count, 0);
    QVERIFY(list_difference(*app.main_win, app.notes).isEmpty());
}

void TestNoteListUpdates::showing_and_hiding_notes_keeps_their_rows_data() {
    QTest::addColumn<QString>("steps");
    QTest::newRow("show all") << "show-all";
    QTest::newRow("hide all") << "hide-all";
    QTest::newRow("hide all, show all") << "hide-all show-all";
    QTest::newRow("close one, show it from its row") << "close:0 row-show:0";
}

// Showing or hiding every note changes the look of every row; the rows are kept and changed in
// place, and each looks to the pixel, and reads to a screen reader, as a row built afresh.
void TestNoteListUpdates::showing_and_hiding_notes_keeps_their_rows() {
    QFETCH(QString, steps);
    AppDataDir data;
    WispenApp app;
    load_notes(
        app,
        {{"alpha", true}, {"\u65e5\u672c\u8a9e\u306e\u30e1\u30e2", false}, {"", false}, {"delta", true}});
    app.main_win->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.main_win.get()));
    const QList<QWidget*> before = rows_of(*app.main_win);

    for (const QString& step : steps.split(QLatin1Char(' '))) {
        run_step(app, step);
        QCoreApplication::processEvents();
    }
    process_deferred_deletes();
    QCoreApplication::processEvents();

    // Compared as addresses: a row that was replaced is deleted, and printing it would read it.
    QVERIFY(rows_of(*app.main_win) == before);
    QVERIFY(list_difference(*app.main_win, app.notes).isEmpty());
    MainWindow fresh(app.main_win->app_ref);
    fresh.refresh_note_list(app.notes);
    fresh.move(app.main_win->pos());
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    const QList<QWidget*> built = rows_of(fresh);
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(before.at(i)->size(), built.at(i)->size());
        QVERIFY2(before.at(i)->grab().toImage() == built.at(i)->grab().toImage(),
                 qPrintable(QString::number(i)));
        for (const char* name : {"focus_btn", "delete_btn"}) {
            const auto* kept = before.at(i)->findChild<QPushButton*>(QString::fromLatin1(name));
            const auto* wanted = built.at(i)->findChild<QPushButton*>(QString::fromLatin1(name));
            QCOMPARE(kept->accessibleName(), wanted->accessibleName());
            QCOMPARE(kept->accessibleDescription(), wanted->accessibleDescription());
        }
    }
}

void TestNoteListUpdates::scroll_position_stays_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("type in a title") << "title:30";
    QTest::newRow("type in a text") << "text:30";
    QTest::newRow("type in a title far down") << "title:55";
    QTest::newRow("show a hidden note from its row") << "row-show:31";
    QTest::newRow("show a shown note from its row") << "row-show:30";
    QTest::newRow("delete from its row") << "row-delete:30";
    QTest::newRow("close a note") << "close:0";
    QTest::newRow("create") << "create";
    QTest::newRow("hide all") << "hide-all";
}

void TestNoteListUpdates::scroll_position_stays() {
    QFETCH(QString, step);
    AppDataDir data;
    WispenApp app;
    QList<std::pair<const char*, bool>> many;
    for (int i = 0; i < 60; ++i)
        many.append({i % 2 ? "hidden one" : "shown one", i % 2 == 0});
    load_notes(app, many);
    // The main window has the keyboard, so a click on a row's button gives that button the focus.
    app.main_win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.main_win.get()));
    QScrollBar* bar = app.main_win->_scroll->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // The rows of notes 30 and 31 are in view, with rows above and below them out of view.
    app.main_win->_scroll->ensureWidgetVisible(rows_of(*app.main_win).at(31), 0, 0);
    const int position = bar->value();
    QVERIFY(position > 0 && position < bar->maximum());

    run_step(app, step);
    QCoreApplication::processEvents();
    process_deferred_deletes();
    QCoreApplication::processEvents();

    QCOMPARE(bar->value(), position);
}

void TestNoteListUpdates::a_replaced_row_moves_the_rows_below_by_its_change_in_height_data() {
    QTest::addColumn<int>("new_height");
    QTest::newRow("as tall") << 30;
    QTest::newRow("taller") << 50;
    QTest::newRow("shorter") << 12;
}

void TestNoteListUpdates::a_replaced_row_moves_the_rows_below_by_its_change_in_height() {
    QFETCH(int, new_height);
    RowList fixture(3, 30);
    QWidget& list = fixture.list;
    NoteListLayout* layout = fixture.layout;
    const QList<QWidget*>& rows = fixture.rows;
    list.resize(200, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(rows.at(2)->y(), 72);

    auto* replacement = new QWidget(&list);
    replacement->setFixedHeight(new_height);
    layout->replace_widget_at(1, replacement);
    rows.at(1)->hide();
    QCoreApplication::processEvents();

    QCOMPARE(layout->itemAt(1)->widget(), replacement);
    QVERIFY(replacement->isVisible());
    QCOMPARE(replacement->geometry(), QRect(0, 36, 200, new_height));
    QCOMPARE(rows.at(2)->y(), 36 + new_height + 6);
    QCOMPARE(layout->sizeHint().height(), 30 + new_height + 30 + 2 * 6);
}

void TestNoteListUpdates::a_row_that_changes_its_height_moves_the_rows_below() {
    // Rows in three bands, so that the change is told to a band and not to the list itself.
    const int count = 2 * NoteListLayout::BAND_ROWS + 2;
    RowList fixture(count, 10);
    QWidget& list = fixture.list;
    NoteListLayout* layout = fixture.layout;
    const QList<QWidget*>& rows = fixture.rows;
    list.resize(200, 2000);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const int grown = NoteListLayout::BAND_ROWS + 3;
    rows.at(grown)->setFixedHeight(40);

    QCOMPARE(rows.at(grown)->height(), 40);
    QTRY_COMPARE(rows.at(grown + 1)->mapTo(&list, QPoint(0, 0)).y(), grown * 16 + 40 + 6);
    QCOMPARE(rows.last()->mapTo(&list, QPoint(0, 0)).y(), (count - 1) * 16 + 30);
    QCOMPARE(layout->sizeHint().height(), count * 16 - 6 + 30);
}

// A window with a thousand notes closes its list at the end of every session: taking the rows
// out one by one from the top would move rows from band to band a thousand times over.
void TestNoteListUpdates::a_list_that_goes_moves_no_row() {
    QWidget list;
    auto* layout = new NoteListLayout(&list);
    QList<QWidget*> rows;
    for (int i = 0; i < 3 * NoteListLayout::BAND_ROWS; ++i) {
        rows.append(new QWidget(layout->band_for(i)));
        layout->insertWidget(i, rows.last());
    }
    EventCounter moves_between_bands(rows, QEvent::ParentChange);

    delete layout;

    QCOMPARE(moves_between_bands.count, 0);
}

QTEST_MAIN(TestNoteListUpdates)
#include "test_note_list_updates.moc"
