/*
 * Builds the style sheet text for a note and its context menu, and keeps one hidden widget per
 * pair of colours to carry the note's sheet. A note asks for the holder of its background and text
 * colours and becomes its child; the first request for a pair builds the sheet, and later ones get
 * the same widget back. The selectors rely on object names set where the note's widgets are built,
 * so a name changed on one side must change on the other.
 */
#include "note_window/note_style.h"

#include "dialogs/theme.h"
#include "note_window/note_colours.h"

#include <QHash>
#include <QWidget>

namespace {
QString font_ui() {
    return QString::fromLatin1(FONT_UI);
}

QString px(int pixels) {
    return QString::number(pixels) + QStringLiteral("px");
}

const QString TRANSPARENT = QStringLiteral("transparent");
const QString NONE = QStringLiteral("none");
} // namespace

// Built during static initialisation. Code in another source file that runs before main must not
// read it, because the order between files is not fixed and the string could still be empty.
const QString CONTEXT_MENU_STYLE =
    style_rule(QStringLiteral("QMenu"),
               {{QStringLiteral("background"), QString::fromLatin1(MENU_BG)},
                {QStringLiteral("border"), QStringLiteral("1px solid ") + veil(0.12)},
                {QStringLiteral("border-radius"), QStringLiteral("8px")},
                {QStringLiteral("padding"), QStringLiteral("4px")},
                {QStringLiteral("font-family"), QString::fromLatin1(FONT_UI)},
                {QStringLiteral("font-size"), QStringLiteral("12px")},
                {QStringLiteral("color"), QString::fromLatin1(TEXT_MAIN)}}) +
    style_rule(QStringLiteral("QMenu::item"), {{QStringLiteral("padding"), QStringLiteral("6px 16px")},
                                               {QStringLiteral("border-radius"), QStringLiteral("5px")},
                                               {QStringLiteral("margin"), QStringLiteral("1px 2px")}}) +
    style_rule(QStringLiteral("QMenu::item:selected"),
               {{QStringLiteral("background"), accent_at(0.35)},
                {QStringLiteral("color"), QString::fromLatin1(WHITE_SHORT)}});

QString note_style_sheet(const QColor& bg_color, const QColor& txt_color) {
    // name() gives #rrggbb without alpha. For background #3d2e6e and text #f0f0ff the three mixes
    // below come out as #54477f, #968fb6 and #776c99.
    const QString text = txt_color.name();
    const QString soft = selection_colour(bg_color).name();
    const QString dim = dimmed_colour(txt_color, bg_color).name();
    const QString chk = checkbox_colour(bg_color).name();

    QString sheet;
    sheet += style_rule(QStringLiteral("QWidget#note_body, QWidget#cl_container"),
                        {{QStringLiteral("background"), TRANSPARENT}});
    // A selector with only a type reaches every such widget below the note, including those in a
    // dialog parented to it. This one styles the title, and it also supplies the checklist rows
    // with whatever their own rules leave out, here the weight and the letter spacing.
    sheet += style_rule(QStringLiteral("QLineEdit"), {{QStringLiteral("background"), TRANSPARENT},
                                                      {QStringLiteral("border"), NONE},
                                                      {QStringLiteral("color"), text},
                                                      {QStringLiteral("font-family"), font_ui()},
                                                      {QStringLiteral("font-size"), px(11)},
                                                      {QStringLiteral("font-weight"), QStringLiteral("600")},
                                                      {QStringLiteral("letter-spacing"), px(1)}});
    sheet += style_rule(QStringLiteral("QTextEdit"), {{QStringLiteral("background"), TRANSPARENT},
                                                      {QStringLiteral("border"), NONE},
                                                      {QStringLiteral("color"), text},
                                                      {QStringLiteral("font-family"), font_ui()},
                                                      {QStringLiteral("font-size"), px(13)},
                                                      {QStringLiteral("selection-background-color"), soft}});
    // The radius is half the 22-pixel side of the header buttons, which makes them round.
    sheet += style_rule(QStringLiteral("QPushButton"), {{QStringLiteral("background"), veil(0.1)},
                                                        {QStringLiteral("border"), NONE},
                                                        {QStringLiteral("border-radius"), px(11)},
                                                        {QStringLiteral("color"), text},
                                                        {QStringLiteral("font-size"), px(16)}});
    sheet += style_rule(QStringLiteral("QPushButton:hover"),
                        {{QStringLiteral("background"), danger(0.4)},
                         {QStringLiteral("color"), QString::fromLatin1(WHITE_SHORT)}});
    sheet += style_rule(QStringLiteral("QLabel"),
                        {{QStringLiteral("color"), text}, {QStringLiteral("font-size"), px(10)}});
    // The grip lies over the corner where paintEvent draws three dots; an opaque background would
    // cover them.
    sheet += style_rule(QStringLiteral("QSizeGrip"), {{QStringLiteral("background"), TRANSPARENT}});
    sheet +=
        style_rule(QStringLiteral("QCheckBox#cl_check"), {{QStringLiteral("spacing"), QStringLiteral("0")},
                                                          {QStringLiteral("background"), TRANSPARENT}});
    sheet += style_rule(QStringLiteral("QCheckBox#cl_check::indicator"),
                        {{QStringLiteral("width"), px(14)},
                         {QStringLiteral("height"), px(14)},
                         {QStringLiteral("border-radius"), px(4)},
                         {QStringLiteral("border"), QStringLiteral("1.5px solid ") + chk},
                         {QStringLiteral("background"), TRANSPARENT}});
    // No tick image is given, so the fill alone tells a ticked box from an empty one. Only the
    // border's colour changes, so the box keeps its size.
    sheet += style_rule(QStringLiteral("QCheckBox#cl_check::indicator:checked"),
                        {{QStringLiteral("background"), chk}, {QStringLiteral("border-color"), chk}});
    sheet +=
        style_rule(QStringLiteral("QLineEdit#cl_edit"), {{QStringLiteral("background"), TRANSPARENT},
                                                         {QStringLiteral("border"), NONE},
                                                         {QStringLiteral("color"), text},
                                                         {QStringLiteral("font-family"), font_ui()},
                                                         {QStringLiteral("font-size"), px(13)},
                                                         {QStringLiteral("padding"), QStringLiteral("0")}});
    // CheckItem renames a ticked row's edit to this name, and from then on the cl_edit rule no
    // longer matches it. The shared properties are therefore repeated here: without them the text
    // would drop to the title's 11px when ticked. Only the dim colour and the strike-through
    // differ, so a change to size or padding belongs in both rules.
    sheet += style_rule(QStringLiteral("QLineEdit#cl_edit_done"),
                        {{QStringLiteral("background"), TRANSPARENT},
                         {QStringLiteral("border"), NONE},
                         {QStringLiteral("color"), dim},
                         {QStringLiteral("font-family"), font_ui()},
                         {QStringLiteral("font-size"), px(13)},
                         {QStringLiteral("padding"), QStringLiteral("0")},
                         {QStringLiteral("text-decoration"), QStringLiteral("line-through")}});
    sheet += style_rule(QStringLiteral("QPushButton#cl_rm"),
                        {{QStringLiteral("background"), TRANSPARENT},
                         {QStringLiteral("border"), NONE},
                         {QStringLiteral("border-radius"), px(8)},
                         {QStringLiteral("color"), QStringLiteral("rgba(255,255,255,0.20)")},
                         {QStringLiteral("font-size"), px(14)}});
    // An object name outweighs a hover state, so the plain QPushButton:hover rule cannot override
    // the colours set for cl_rm. The button needs a hover rule of its own to react to the mouse.
    sheet += style_rule(QStringLiteral("QPushButton#cl_rm:hover"),
                        {{QStringLiteral("background"), danger(0.35)},
                         {QStringLiteral("color"), QString::fromLatin1(WHITE_SHORT)}});
    sheet += style_rule(QStringLiteral("QPushButton#cl_add_btn"),
                        {{QStringLiteral("background"), TRANSPARENT},
                         {QStringLiteral("border"), QStringLiteral("1px dashed ") + veil(0.18)},
                         {QStringLiteral("border-radius"), px(6)},
                         {QStringLiteral("color"), dim},
                         {QStringLiteral("font-family"), font_ui()},
                         {QStringLiteral("font-size"), px(12)},
                         {QStringLiteral("padding"), QStringLiteral("5px 10px")},
                         {QStringLiteral("margin-top"), px(6)},
                         {QStringLiteral("text-align"), QStringLiteral("left")}});
    // The background stays transparent under the mouse, since the cl_add_btn rule outranks the
    // general hover one; only the dashes and the text, from dim to full colour, change.
    sheet += style_rule(QStringLiteral("QPushButton#cl_add_btn:hover"),
                        {{QStringLiteral("border-color"), veil(0.32)}, {QStringLiteral("color"), text}});
    return sheet;
}

QWidget* note_look(const QColor& bg_color, const QColor& txt_color) {
    // Never freed: a note window is deleted with its parent, and no note may go before its time.
    static auto* const holders = new QHash<quint64, QWidget*>;
    // Background in the upper 32 bits, text colour in the lower: #3d2e6e with #f0f0ff gives
    // 0xFF3D2E6EFFF0F0FF. The cast must come before the shift, as shifting a 32-bit value by 32 is
    // undefined. The key has to cover everything the sheet depends on; with a further input left
    // out of it, a note would get the sheet built for the first note of its colours.
    const quint64 key = (quint64(bg_color.rgb()) << 32) | txt_color.rgb();
    // A new key starts with a null pointer, which marks a holder still to be made. The reference
    // points into the hash, so the assignment below stores the widget there; nothing may be
    // inserted into the hash in between, since growing it could leave the reference dangling.
    QWidget*& holder = (*holders)[key];
    if (!holder) {
        holder = new QWidget;
        holder->setObjectName(QStringLiteral("note_look"));
        holder->setStyleSheet(note_style_sheet(bg_color, txt_color));
    }
    return holder;
}
