/*
 * Shows the program's settings as a form and turns the edited form back into JSON. The constructor
 * builds all the rows at once, filling them from the settings it was given and using a default
 * where a key is absent. Pressing the primary button reaches accept(), which gathers the fields
 * through get_settings() and hands them to on_save, if one is set. An empty answer closes the
 * dialog; any other text is the reason the save failed, and the dialog then stays open, grows and
 * shows it. on_save therefore has to be set before the user can confirm.
 */
#include "dialogs/settings_dialog.h"

#include "dialogs/modal.h"
#include "dialogs/settings_values.h"
#include "dialogs/theme.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The limits get_settings() passes on when it reads the two number fields. The hints in
// _build_content() spell out the same ranges as plain text, so a change here needs a change there.
constexpr int INTERVAL_MIN = 5;
constexpr int INTERVAL_MAX = 3600;
constexpr int PORT_MIN = 1024;
constexpr int PORT_MAX = 65535;
// Enough characters for the largest value allowed: four for 3600, five for 65535. Raising a
// maximum to more digits means raising these too, or the new maximum could not be typed.
constexpr int INTERVAL_CHARS = 4;
constexpr int PORT_CHARS = 5;
// Used twice: as the margins of the card's layout, and in _show_save_failure() to work out how
// wide the failure text may run. The two must agree, or the height measured for the wrapped text
// is wrong.
const QMargins CARD_MARGINS(28, 24, 28, 24);
// Around the reason a save failed, between the hint above it and the buttons below.
constexpr int SAVE_FAILURE_GAP = 12;

// The rules find their widgets by object name, including "title", "close", "btn_cancel" and
// "btn_create", which CardDialog assigns. A name changed on one side only raises no error; the
// widget just loses its look.
QString build_settings_style() {
    // Declarations shared by the text fields, so that they look alike at rest and with the focus.
    // The border also goes round the "Browse…" and "Cancel" buttons.
    const StyleDeclaration field_background{"background", veil(0.07)};
    const StyleDeclaration field_border{"border", "1px solid " + veil(0.15)};
    const StyleDeclaration focus_border{"border-color", ACCENT};
    const StyleDeclaration focus_background{"background", accent_at(0.1)};
    // The plain QWidget rule matches all widgets inside the card. The rules with a #name are more
    // specific and win over it, which is how a button gets a background in spite of the
    // transparent one here.
    return style_rule("QWidget", {{"background", "transparent"}, {"font-family", FONT_UI}}) +
           style_rule("QLabel#title",
                      {{"font-size", "16px"}, {"font-weight", "600"}, {"color", TEXT_TITLE}}) +
           style_rule("QLabel#section_label", {{"font-size", "10px"},
                                               {"font-weight", "600"},
                                               {"letter-spacing", "1.5px"},
                                               {"color", text_muted(0.55)}}) +
           style_rule("QLabel#hint",
                      {{"font-size", "11px"}, {"color", text_dim(0.45)}, {"line-height", "1.5"}}) +
           style_rule("QLabel#info_label",
                      {{"font-size", "12px"}, {"color", TEXT_INFO}, {"font-style", "italic"}}) +
           style_rule("QLabel#save_failure", {{"font-size", "12px"}, {"color", danger(0.9)}}) +
           style_rule("QCheckBox#cb", {{"font-size", "13px"}, {"color", TEXT_SOFT}, {"spacing", "8px"}}) +
           style_rule("QCheckBox#cb::indicator", {{"width", "18px"},
                                                  {"height", "18px"},
                                                  {"border-radius", "5px"},
                                                  {"border", "1.5px solid " + veil(0.2)},
                                                  {"background", veil(0.06)}}) +
           style_rule("QCheckBox#cb::indicator:checked",
                      {{"background", ACCENT}, {"border-color", ACCENT}, {"image", "none"}}) +
           style_rule("QLineEdit#path_edit", {field_background,
                                              field_border,
                                              {"border-radius", "8px"},
                                              {"color", TEXT_FIELD},
                                              {"font-size", "12px"},
                                              {"padding", "7px 10px"},
                                              {"font-family", FONT_MONO}}) +
           style_rule("QLineEdit#path_edit:focus", {focus_border, focus_background}) +
           style_rule("QLineEdit#port_edit", {field_background,
                                              field_border,
                                              {"border-radius", "8px"},
                                              {"color", TEXT_FIELD},
                                              {"font-size", "12px"},
                                              {"padding", "7px 10px"},
                                              {"font-family", FONT_MONO},
                                              {"max-width", "80px"}}) +
           style_rule("QLineEdit#port_edit:focus", {focus_border, focus_background}) +
           style_rule("QPushButton#close", {{"background", veil(0.08)},
                                            {"border", "none"},
                                            {"border-radius", "13px"},
                                            {"color", text_muted(0.6)},
                                            {"font-size", "18px"}}) +
           style_rule("QPushButton#close:hover", {{"background", danger(0.35)}, {"color", WHITE_SHORT}}) +
           style_rule("QPushButton#btn_browse", {{"background", veil(0.08)},
                                                 field_border,
                                                 {"border-radius", "8px"},
                                                 {"color", text_muted(0.8)},
                                                 {"font-size", "12px"},
                                                 {"padding", "7px 14px"}}) +
           style_rule("QPushButton#btn_browse:hover", {{"background", veil(0.12)}}) +
           style_rule("QPushButton#btn_cancel", {{"background", "transparent"},
                                                 field_border,
                                                 {"border-radius", "10px"},
                                                 {"color", text_muted(0.65)},
                                                 {"font-size", "13px"},
                                                 {"padding", "7px 18px"}}) +
           style_rule("QPushButton#btn_cancel:hover", {{"background", veil(0.07)}}) +
           style_rule("QPushButton#btn_create", {{"background", ACCENT},
                                                 {"border", "none"},
                                                 {"border-radius", "10px"},
                                                 {"color", WHITE_SHORT},
                                                 {"font-size", "13px"},
                                                 {"font-weight", "600"},
                                                 {"padding", "7px 22px"}}) +
           style_rule("QPushButton#btn_create:hover", {{"background", ACCENT_HOVER}});
}

// The name picks the style rule. Longer texts need wrap, because the dialog's width is fixed and
// an unwrapped line could not make room for itself.
QLabel* named_label(const QString& text, const QString& name, QWidget* parent, bool wrap = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(wrap);
    return label;
}

// The placeholder shows only while the field is empty, so it is no default: a field left empty
// reads back as empty text.
QLineEdit* field(const QString& name, const QString& placeholder, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setText(text);
    return edit;
}
} // namespace

// Built during static initialisation, before main() runs, so nothing it calls may need a running
// QApplication.
const QString SETTINGS_STYLE = build_settings_style();

// The base class sets the window title first, and _build_card() later copies it into the title
// label. _settings must be set before _build_content() runs, since the rows are filled from it.
SettingsDialog::SettingsDialog(const Json& settings, QWidget* parent)
    : CardDialog(QStringLiteral("Settings"), QSize(WIDTH, HEIGHT), 20, parent), _settings(settings) {
    _build_content();
}

// Gives null when the settings are not a JSON object or lack the key, and callers take that as the
// cue for their default. A key stored with a JSON null is still found, so it yields a pointer to
// that null value. The pointer leads into _settings and holds only while that is unchanged.
const Json* SettingsDialog::_stored(const char* key) const {
    if (!_settings.is_object())
        return nullptr;
    const auto found = _settings.find(key);
    return found == _settings.end() ? nullptr : &*found;
}

// Made without a parent; adding it to the card's layout gives it to the card, which then owns it
// and lends it the style sheet. A checkbox not added to a layout would be left without an owner.
QCheckBox* SettingsDialog::_make_checkbox(const QString& text, bool checked) const {
    auto* checkbox = new QCheckBox(text);
    checkbox->setChecked(checked);
    checkbox->setObjectName(QStringLiteral("cb"));
    return checkbox;
}

void SettingsDialog::_build_content() {
    // The fallback stands in only for an absent key; a stored value of whatever type is judged by
    // counts_as_true(). Without the keys, autosave starts checked and startup unchecked.
    const auto condition = [this](const char* key, bool fallback) {
        const Json* value = _stored(key);
        return value ? counts_as_true(*value) : fallback;
    };
    const Json* stored_path = _stored("sync_path");
    // get_ref() throws when the type does not match, so the type is tested first. A sync_path
    // stored as the number 5 thus gives an empty field instead of an exception.
    const QString sync_path = stored_path && stored_path->is_string()
                                  ? stored_text(stored_path->get_ref<const std::string&>())
                                  : QString();

    // The layout's own spacing is 0, so the gaps between the rows come from the addSpacing() calls
    // below.
    QVBoxLayout* layout = _build_card(SETTINGS_STYLE, QString(), CARD_MARGINS, 0, QSize(26, 26));
    QWidget* card = layout->parentWidget();

    layout->addSpacing(22);
    _autosave_cb =
        _make_checkbox(QStringLiteral("Auto-save notes automatically"), condition("autosave", true));
    layout->addWidget(_autosave_cb);
    layout->addSpacing(12);
    layout->addWidget(
        named_label(QStringLiteral("AUTOSAVE INTERVAL"), QStringLiteral("section_label"), card));
    layout->addSpacing(8);

    auto* interval_row = new QHBoxLayout();
    interval_row->setSpacing(8);
    // It carries the port field's object name to share its style, the 80-pixel width limit
    // included. Looking up "port_edit" by name would therefore be ambiguous; use the member
    // pointers.
    _interval_edit =
        field(QStringLiteral("port_edit"), QStringLiteral("21"),
              number_field_text(_stored("sync_interval"), QString::number(DEFAULT_INTERVAL)), card);
    // Set after the text, so a longer stored value is shown cut to the limit.
    _interval_edit->setMaxLength(INTERVAL_CHARS);
    interval_row->addWidget(_interval_edit);
    interval_row->addWidget(named_label(QStringLiteral("seconds"), QStringLiteral("hint"), card));
    interval_row->addStretch();
    layout->addLayout(interval_row);
    layout->addSpacing(6);
    QLabel* interval_hint = named_label(
        QStringLiteral("How often notes are saved in the background. Valid range: 5\u20133600 seconds."),
        QStringLiteral("hint"), card, true);
    layout->addWidget(interval_hint);
    // A screen reader reaching a field hears neither the caption above it nor the hint below.
    _interval_edit->setAccessibleName(QStringLiteral("Autosave interval in seconds"));
    _interval_edit->setAccessibleDescription(interval_hint->text());
    layout->addSpacing(14);

    _startup_cb =
        _make_checkbox(QStringLiteral("Start with Windows (add to startup)"), condition("startup", false));
    layout->addWidget(_startup_cb);
    layout->addSpacing(24);
    // For display only: it is read once while the dialog is built, and get_settings() does not
    // return it.
    layout->addWidget(named_label(QStringLiteral("Last saved: ") + last_saved_text(_stored("last_saved")),
                                  QStringLiteral("info_label"), card));
    layout->addSpacing(20);

    layout->addWidget(
        named_label(QStringLiteral("INSTANCE CHECK PORT"), QStringLiteral("section_label"), card));
    layout->addSpacing(8);
    auto* port_row = new QHBoxLayout();
    port_row->setSpacing(8);
    _port_edit = field(QStringLiteral("port_edit"), QStringLiteral("47321"),
                       number_field_text(_stored("instance_port"), QString::number(DEFAULT_PORT)), card);
    // Only the length is limited while typing; the range comes into play when get_settings() reads
    // the field.
    _port_edit->setMaxLength(PORT_CHARS);
    port_row->addWidget(_port_edit);
    port_row->addWidget(named_label(QStringLiteral("(requires restart)"), QStringLiteral("hint"), card));
    port_row->addStretch();
    layout->addLayout(port_row);
    layout->addSpacing(6);
    QLabel* port_hint = named_label(
        QStringLiteral("Change this if port 47321 conflicts with another app. Valid range: 1024\u201365535."),
        QStringLiteral("hint"), card, true);
    layout->addWidget(port_hint);
    _port_edit->setAccessibleName(QStringLiteral("Instance check port"));
    _port_edit->setAccessibleDescription(QStringLiteral("Requires restart. ") + port_hint->text());
    layout->addSpacing(18);

    layout->addWidget(named_label(QStringLiteral("SYNC FOLDER PATH"), QStringLiteral("section_label"), card));
    layout->addSpacing(8);
    auto* path_row = new QHBoxLayout();
    path_row->setSpacing(8);
    _path_edit = field(QStringLiteral("path_edit"), QStringLiteral("e.g. C:\\Users\\You\\OneDrive\\Notes"),
                       sync_path, card);
    // The stretch factor gives the path field all the width the button leaves over.
    path_row->addWidget(_path_edit, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse\u2026"), card);
    browse->setObjectName(QStringLiteral("btn_browse"));
    // Enter after choosing a folder with a click saves instead of asking again.
    _answer_enter_when_tabbed_to(browse);
    connect(browse, &QPushButton::clicked, this, &SettingsDialog::_browse);
    path_row->addWidget(browse);
    layout->addLayout(path_row);
    layout->addSpacing(6);
    QLabel* path_hint = named_label(QStringLiteral("Point to OneDrive, Google Drive, etc. Notes are saved as "
                                                   "wispen.json and will sync across devices."),
                                    QStringLiteral("hint"), card, true);
    layout->addWidget(path_hint);
    _path_edit->setAccessibleName(QStringLiteral("Sync folder path"));
    _path_edit->setAccessibleDescription(path_hint->text());
    browse->setAccessibleDescription(QStringLiteral("Choose the sync folder"));
    // Takes up the spare height, keeping the rows at the top and the buttons at the bottom.
    layout->addStretch();

    _save_failure = named_label(QString(), QStringLiteral("save_failure"), card, true);
    // These margins count in the label's heightForWidth(), so the 24 pixels they add are already
    // part of the height _show_save_failure() asks for.
    _save_failure->setContentsMargins(0, SAVE_FAILURE_GAP, 0, SAVE_FAILURE_GAP);
    // A hidden widget takes no space in a layout, so the dialog keeps its normal height until a
    // save fails.
    _save_failure->hide();
    layout->addWidget(_save_failure);

    // The primary button is connected to QDialog::accept, which is virtual, so a click lands in
    // the override below.
    _add_cancel_confirm_row(layout, QStringLiteral("Save Settings"));
}

// Returning without calling the base class keeps the dialog open with what was typed. The fields
// are read afresh on each attempt, so a second press after a failure also sends the edits made in
// between.
void SettingsDialog::accept() {
    if (on_save) {
        const QString failure = on_save(get_settings());
        if (!failure.isEmpty()) {
            _show_save_failure(failure);
            return;
        }
    }
    QDialog::accept();
}

// Text and visibility come before measuring: the label's height depends on its text, and the
// layout leaves hidden widgets out of its total.
void SettingsDialog::_show_save_failure(const QString& failure) {
    _save_failure->setText(
        QStringLiteral("These settings are in use now, but could not be saved:\n%1\nWispen "
                       "saves them as soon as the file can be written.")
            .arg(failure));
    _save_failure->show();
    // The card has no room to spare; it grows downwards by what the text needs. Where the
    // system's fonts are taller than the card was drawn for, the rows above already use up the
    // spare room, so it grows to what the whole layout needs if that is more.
    const int text_width = WIDTH - CARD_MARGINS.left() - CARD_MARGINS.right();
    // Reckoned from HEIGHT, not from the present height, so repeated failures do not add up. If
    // the text needs 60 pixels the first time and 40 the next, the dialog is HEIGHT + 60 and then
    // HEIGHT + 40, unless the whole layout needs more.
    const int needed = std::max(HEIGHT + _save_failure->heightForWidth(text_width),
                                layout()->totalHeightForWidth(WIDTH));
    setFixedSize(WIDTH, needed);
    // The settings are already in use by now, so "Cancel" would promise an undo that does not
    // happen. The button still rejects the dialog; only its text changes.
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("btn_cancel")))
        cancel->setText(QStringLiteral("Close"));
}

// Only fills in the path field; the folder takes effect when the settings are saved. Leaving the
// chooser without a choice keeps the path as it was.
void SettingsDialog::_browse() {
    QFileDialog chooser(this, QStringLiteral("Select Sync Folder"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    if (run_modal(chooser) != QDialog::Accepted)
        return;
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    const QString chosen = chooser.selectedFiles().value(0);
    if (!chosen.isEmpty())
        _path_edit->setText(chosen);
}

// Builds a new object with just the keys set here. Other stored keys, such as last_saved, are not
// carried over, so a caller that replaces its settings with this result would lose them.
Json SettingsDialog::get_settings() const {
    Json result = Json::object();
    result["autosave"] = _autosave_cb->isChecked();
    result["startup"] = _startup_cb->isChecked();
    // Spaces around a pasted path are dropped, and a field holding only spaces gives an empty
    // path. The text is stored as UTF-8.
    result["sync_path"] = _path_edit->text().trimmed().toStdString();
    result["instance_port"] = read_number_in_range(_port_edit->text(), PORT_MIN, PORT_MAX, DEFAULT_PORT);
    result["sync_interval"] =
        read_number_in_range(_interval_edit->text(), INTERVAL_MIN, INTERVAL_MAX, DEFAULT_INTERVAL);
    return result;
}
