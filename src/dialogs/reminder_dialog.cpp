#include "dialogs/reminder_dialog.h"

#include "dialogs/theme.h"
#include "reminders/reminder_text.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {
constexpr int DEFAULT_LEAD_SECONDS = 3600;

QString build_reminder_style() {
    return style_rule("QWidget", {{"background", "transparent"}, {"font-family", FONT_UI}}) +
           style_rule("QLabel#title",
                      {{"font-size", "14px"}, {"font-weight", "600"}, {"color", TEXT_TITLE}}) +
           style_rule("QDateTimeEdit#dt_edit", {{"background", veil(0.07)},
                                                {"border", "1px solid " + veil(0.15)},
                                                {"border-radius", "8px"},
                                                {"color", TEXT_FIELD},
                                                {"font-size", "13px"},
                                                {"padding", "6px 10px"}}) +
           style_rule("QDateTimeEdit#dt_edit:focus",
                      {{"border-color", ACCENT}, {"background", accent_at(0.1)}}) +
           style_rule("QPushButton#close", {{"background", veil(0.08)},
                                            {"border", "none"},
                                            {"border-radius", "11px"},
                                            {"color", text_muted(0.6)},
                                            {"font-size", "16px"}}) +
           style_rule("QPushButton#close:hover", {{"background", danger(0.35)}, {"color", WHITE_SHORT}}) +
           style_rule("QPushButton#btn_cancel", {{"background", "transparent"},
                                                 {"border", "1px solid " + veil(0.15)},
                                                 {"border-radius", "8px"},
                                                 {"color", text_muted(0.6)},
                                                 {"font-size", "12px"},
                                                 {"padding", "5px 14px"}}) +
           style_rule("QPushButton#btn_cancel:hover", {{"background", veil(0.07)}}) +
           style_rule("QPushButton#btn_set", {{"background", ACCENT},
                                              {"border", "none"},
                                              {"border-radius", "8px"},
                                              {"color", WHITE_SHORT},
                                              {"font-size", "12px"},
                                              {"font-weight", "600"},
                                              {"padding", "5px 16px"}}) +
           style_rule("QPushButton#btn_set:hover", {{"background", ACCENT_HOVER}});
}

// The stored moment as the reminder scan reads it; nothing when there is none or the scan
// cannot read it. A wall-clock reading carried as UTC, the way the scan carries it, so that no
// zone rule may move it or void it.
std::optional<QDateTime> stored_moment(const std::optional<QString>& current_reminder) {
    if (!current_reminder || current_reminder->isEmpty())
        return std::nullopt;
    return parse_reminder_text(*current_reminder);
}

// An hour from now, so that a missing or unreadable reminder never blocks setting a new one.
QDateTime default_moment() {
    const QDateTime later = QDateTime::currentDateTime().addSecs(DEFAULT_LEAD_SECONDS);
    return QDateTime(later.date(), later.time(), QTimeZone::utc());
}
} // namespace

const QString REMINDER_STYLE = build_reminder_style();

ReminderDialog::ReminderDialog(const std::optional<QString>& current_reminder, QWidget* parent)
    : CardDialog(QStringLiteral("Set Reminder"), QSize(280, 160), 16, parent) {
    _build_content(current_reminder);
}

void ReminderDialog::_build_content(const std::optional<QString>& current_reminder) {
    QVBoxLayout* layout = _build_card(REMINDER_STYLE, QString(), QMargins(20, 18, 20, 18), 12, QSize(22, 22));
    QWidget* card = layout->parentWidget();

    _dt_edit = new QDateTimeEdit(card);
    _dt_edit->setObjectName(QStringLiteral("dt_edit"));
    _dt_edit->setAccessibleName(QStringLiteral("Reminder date and time"));
    _dt_edit->setCalendarPopup(true);
    _dt_edit->setDisplayFormat(QStringLiteral("dd MMM yyyy  HH:mm"));
    // The editor shows and returns the date and time as written, also those that local time
    // skips or repeats when the clocks change.
    _dt_edit->setTimeSpec(Qt::UTC);
    const std::optional<QDateTime> stored = stored_moment(current_reminder);
    _dt_edit->setDateTime(stored.value_or(default_moment()));
    if (stored)
        _unchanged = std::make_pair(*current_reminder, _dt_edit->dateTime());
    layout->addWidget(_dt_edit);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    auto* clear = new QPushButton(QStringLiteral("Clear"), card);
    clear->setObjectName(QStringLiteral("btn_cancel"));
    // Enter sets the reminder after a click here; it clears only when the user tabbed here.
    _answer_enter_when_tabbed_to(clear);
    connect(clear, &QPushButton::clicked, this, &ReminderDialog::_clear);
    buttons->addWidget(clear);
    buttons->addStretch();
    auto* set = new QPushButton(QStringLiteral("Set Reminder"), card);
    set->setObjectName(QStringLiteral("btn_set"));
    // Enter in the editor sets the reminder; it must never reach "Clear" by tab order.
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this, &ReminderDialog::_set);
    buttons->addWidget(set);
    layout->addLayout(buttons);
}

std::optional<QString> ReminderDialog::get_datetime() const {
    return _result_dt;
}

void ReminderDialog::_set() {
    // A reminder set again as it was keeps its own text, whatever form a hand edit gave it.
    if (_unchanged && _dt_edit->dateTime() == _unchanged->second)
        _result_dt = _unchanged->first;
    else
        _result_dt = _dt_edit->dateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    accept();
}

void ReminderDialog::_clear() {
    _result_dt.reset();
    accept();
}
