/*
 * Checks how a note's background string becomes its text colour, its derived shades and its style
 * sheet. A background is first read strictly, with a fixed default for anything unreadable; the
 * text colour and the mixed shades follow from it, and the sheet writes those shades into its
 * rules. The expected values are literal hex strings, so a changed mixing factor shows up both in
 * the derived colours and in the sheet.
 */
#include <QtTest>

#include "note_window/note_colours.h"
#include "note_window/note_style.h"

class TestNoteColours : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the slot with the _data suffix first and then calls its partner once per row,
    // so the two names must stay in step.
    void text_colour_follows_luminance_data();
    void text_colour_follows_luminance();
    void every_palette_colour_gets_light_text_data();
    void every_palette_colour_gets_light_text();
    void unreadable_background_reads_as_default_data();
    void unreadable_background_reads_as_default();
    void derived_colours_data();
    void derived_colours();
    void blend_truncates_and_is_opaque();
    void blend_ends_are_the_inputs();
    void style_sheet_uses_the_mixed_colours();
    void context_menu_style_has_its_three_rules();
};

void TestNoteColours::text_colour_follows_luminance_data() {
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("text");
    QTest::newRow("default note colour") << "#3d2e6e"
                                         << "#f0f0ff";
    // In a grey all three channels are equal, so its luminance is the channel value whatever the
    // weights, as long as they add up to one: 0x8b is 139 and 0x8c is 140. These two rows pin the
    // switch: 139 still gets light text, 140 already gets dark.
    QTest::newRow("luminance 139") << "#8b8b8b"
                                   << "#f0f0ff";
    QTest::newRow("luminance 140") << "#8c8c8c"
                                   << "#1a1a2e";
    QTest::newRow("white") << "#ffffff"
                           << "#1a1a2e";
    QTest::newRow("black") << "#000000"
                           << "#f0f0ff";
    QTest::newRow("upper-case digits") << "#3D2E6E"
                                       << "#f0f0ff";
    QTest::newRow("upper-case light") << "#FFFFFF"
                                      << "#1a1a2e";
}

void TestNoteColours::text_colour_follows_luminance() {
    QFETCH(QString, background);
    QFETCH(QString, text);
    QCOMPARE(text_colour_for(background), text);
}

void TestNoteColours::every_palette_colour_gets_light_text_data() {
    QTest::addColumn<QString>("background");
    // No channel in this list is above 0x6e, which is 110, so no weighted mean of the channels can
    // reach the switch at 140. A brighter colour added here could fail.
    for (const char* colour : {"#3d2e6e", "#6e2e45", "#6e4b1a", "#1e4d35", "#1a3d6e", "#6e2e1a", "#22272e",
                               "#4a1e6e", "#1a5e5e", "#6e1a1a", "#1a4a1a", "#1a1a5e", "#3d3530", "#0d0d1a"})
        QTest::newRow(colour) << QString::fromLatin1(colour);
}

void TestNoteColours::every_palette_colour_gets_light_text() {
    QFETCH(QString, background);
    QCOMPARE(text_colour_for(background), QStringLiteral("#f0f0ff"));
}

void TestNoteColours::unreadable_background_reads_as_default_data() {
    QTest::addColumn<QString>("background");
    QTest::newRow("empty") << "";
    QTest::newRow("hash only") << "#";
    // QColor itself would accept this short form, the colour name below and the eight-digit form.
    // Read that way they would be light colours and get dark text, so these rows show that only a
    // hash with six hex digits counts.
    QTest::newRow("short form of white") << "#fff";
    QTest::newRow("colour name white") << "white";
    QTest::newRow("not hex") << "#zzzzzz";
    QTest::newRow("too long") << "#ffffff00";
    QTest::newRow("no hash") << "ffffff";
    // This has the right length and starts with a hash, but number parsing in Qt accepts a leading
    // plus, so checking the length and converting the rest would let it through.
    QTest::newRow("sign inside") << "#+fffff";
}

void TestNoteColours::unreadable_background_reads_as_default() {
    QFETCH(QString, background);
    QCOMPARE(text_colour_for(background), QStringLiteral("#f0f0ff"));
    // Both functions must fall back alike, or a note would get text chosen for a background it
    // does not have.
    QCOMPARE(note_background_from(background).name(), QStringLiteral("#3d2e6e"));
}

void TestNoteColours::derived_colours_data() {
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("soft");
    QTest::addColumn<QString>("dim");
    QTest::addColumn<QString>("chk");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("dot");
    // The expected shades fit a mix toward white with the fraction cut off. For "soft", red 61
    // plus 0.12 of the remaining 194 is 84.28, giving 84 or 0x54. "dim" is instead halfway from
    // the text to the background: (240 + 61) / 2 is 150.5, cut to 0x96.
    QTest::newRow("default note colour") << "#3d2e6e"
                                         << "#f0f0ff"
                                         << "#54477f"
                                         << "#968fb6"
                                         << "#776c99"
                                         << "#5a4d83"
                                         << "#6d6292";
    QTest::newRow("upper-case input") << "#3D2E6E"
                                      << "#f0f0ff"
                                      << "#54477f"
                                      << "#968fb6"
                                      << "#776c99"
                                      << "#5a4d83"
                                      << "#6d6292";
    // White cannot get any lighter, so four shades stay white. Only "dim" differs, because it
    // mixes in the dark text: (26 + 255) / 2 is 140.5, cut to 0x8c.
    QTest::newRow("white") << "#ffffff"
                           << "#1a1a2e"
                           << "#ffffff"
                           << "#8c8c96"
                           << "#ffffff"
                           << "#ffffff"
                           << "#ffffff";
}

void TestNoteColours::derived_colours() {
    QFETCH(QString, background);
    QFETCH(QString, text);
    const QColor bg = note_background_from(background);
    const QColor txt(text_colour_for(background));
    // name() gives lower-case hex, which is why the upper-case input expects the same strings as
    // the default colour.
    QCOMPARE(txt.name(), text);
    QTEST(selection_colour(bg).name(), "soft");
    QTEST(dimmed_colour(txt, bg).name(), "dim");
    QTEST(checkbox_colour(bg).name(), "chk");
    QTEST(separator_colour(bg).name(), "sep");
    QTEST(grip_dot_colour(bg).name(), "dot");
}

void TestNoteColours::blend_truncates_and_is_opaque() {
    // Red 240 toward 61 by a half is 150.5, which the mix cuts to 150.
    const QColor mixed = blend_colours(QColor(240, 240, 255), QColor(61, 46, 110, 10), 0.5);
    QCOMPARE(mixed.red(), 150);
    QCOMPARE(mixed.green(), 143);
    // Blue is cut as well, from 182.5, while green comes out at exactly 143.
    QCOMPARE(mixed.blue(), 182);
    // The second input has an alpha of 10, which must not reach the result.
    QCOMPARE(mixed.alpha(), 255);
}

void TestNoteColours::blend_ends_are_the_inputs() {
    const QColor from(12, 34, 56);
    const QColor to(200, 100, 0);
    // Red rises and blue falls between these two colours, so both directions are checked for an
    // end that is off by one.
    QCOMPARE(blend_colours(from, to, 0.0), from);
    QCOMPARE(blend_colours(from, to, 1.0), to);
}

void TestNoteColours::style_sheet_uses_the_mixed_colours() {
    const QString sheet = note_style_sheet(QColor("#3d2e6e"), QColor("#f0f0ff"));
    QVERIFY(sheet.startsWith(
        QStringLiteral("QWidget#note_body, QWidget#cl_container { background: transparent; }")));
    // This is the "soft" shade of the default colour in derived_colours_data; the border and the
    // ticked field's text below use "chk" and "dim" from the same row.
    QVERIFY(sheet.contains(QStringLiteral("selection-background-color: #54477f;")));
    QVERIFY(sheet.contains(QStringLiteral("border: 1.5px solid #776c99;")));
    QVERIFY(sheet.contains(
        QStringLiteral("QLineEdit#cl_edit_done { background: transparent; border: none; color: #968fb6;")));
    QVERIFY(sheet.contains(QStringLiteral("text-decoration: line-through;")));
    QVERIFY(sheet.contains(QStringLiteral("QPushButton#cl_rm { background: transparent; border: none; "
                                          "border-radius: 8px; color: rgba(255,255,255,0.20); "
                                          "font-size: 14px; }")));
    // Rules that select by object name come after the general ones, so they win where both apply.
    QVERIFY(sheet.indexOf(QStringLiteral("QLineEdit {")) <
            sheet.indexOf(QStringLiteral("QLineEdit#cl_edit {")));
    // Trimming makes the check indifferent to a final line break, but this hover rule must stay
    // last. Its text colour is the one passed in, unmixed.
    QVERIFY(sheet.trimmed().endsWith(QStringLiteral(
        "QPushButton#cl_add_btn:hover { border-color: rgba(255,255,255,0.32); color: #f0f0ff; }")));
}

void TestNoteColours::context_menu_style_has_its_three_rules() {
    // The whole string is compared, so spacing, rule order and the line break after each rule all
    // count. Unlike the note's sheet, this one takes no colours from the note.
    QCOMPARE(CONTEXT_MENU_STYLE,
             QStringLiteral("QMenu { background: #1e1e2a; border: 1px solid rgba(255,255,255,0.12); "
                            "border-radius: 8px; padding: 4px; font-family: 'Segoe UI', sans-serif; "
                            "font-size: 12px; color: #e8e8f5; }\n"
                            "QMenu::item { padding: 6px 16px; border-radius: 5px; margin: 1px 2px; }\n"
                            "QMenu::item:selected { background: rgba(124,110,240,0.35); color: #fff; }\n"));
}

// QColor and strings need no GUI application, so this runs without one. A test that creates a
// widget would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestNoteColours)
#include "test_note_colours.moc"
