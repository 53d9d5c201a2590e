// The note's two contents, free text and checklist, and the header actions that act on them.
#include "note_window/note_window.h"
#include "reminders/reminder_text.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "note_window/check_item.h"
#include "note_window/note_style.h"

namespace {
constexpr char TEXT_MODE[] = "text";
constexpr char CHECKLIST_MODE[] = "checklist";
constexpr int ROW_FOCUS_DELAY_MS = 40;
constexpr int COPY_FEEDBACK_MS = 1200;
} // namespace

// Only "text" shows the free text; any other mode a file holds shows the checklist.
bool NoteWindow::_shows_text() const {
    return _mode == TEXT_MODE;
}

QString NoteWindow::mode() const {
    return _mode.is_string() ? stored_text(_mode.get_ref<const std::string&>()) : QString();
}

void NoteWindow::_toggle_mode() {
    _mode = _shows_text() ? CHECKLIST_MODE : TEXT_MODE;
    _apply_mode(true);
    // An empty checklist would show nothing to type into. Showing it has built its saved rows.
    if (!_shows_text() && _check_items.isEmpty())
        _add_item();
}

void NoteWindow::_apply_mode(bool save) {
    const bool text_mode = _shows_text();
    if (text_mode)
        _build_text();
    else
        _build_checklist();
    if (_text)
        _text->setVisible(text_mode);
    if (_cl_container) {
        _cl_container->setVisible(!text_mode);
        _add_btn->setVisible(!text_mode);
    }
    _mode_btn->setText(text_mode ? QStringLiteral("≡") : QStringLiteral("T"));
    _mode_btn->setToolTip(text_mode ? QStringLiteral("Switch to checklist")
                                    : QStringLiteral("Switch to text"));
    // Its symbol, or the lone letter T, says nothing to a screen reader.
    _mode_btn->setAccessibleName(_mode_btn->toolTip());
    if (save)
        _changed();
}

CheckItem* NoteWindow::_add_item(const QString& text, bool checked, bool focus) {
    _build_checklist();
    CheckItem* item = _append_row(text, checked);
    if (focus)
        _focus_new_row(item);
    _changed();
    return item;
}

void NoteWindow::_focus_new_row(CheckItem* item) {
    // The keys the user types next, often before the event loop turns again, belong to this row,
    // so it takes the focus now rather than when the layout would show it.
    if (_cl_container->isVisible())
        item->show();
    item->focus();
    // The toolkit may still hand the focus back to where it was, as a closing menu does; the
    // row claims it once more when that is over. Only the newest row does: after a second
    // Return the keys go to the row it made.
    _row_to_focus = item;
    QTimer::singleShot(ROW_FOCUS_DELAY_MS, item, [this, item] {
        if (_row_to_focus == item)
            item->focus();
    });
}

void NoteWindow::_focus_checklist_end(const QPoint& pos) {
    CheckItem* row = _row_at(pos);
    if (!row && !_check_items.isEmpty())
        row = _check_items.last();
    if (row)
        row->focus_at_end();
    else
        _add_item();
}

CheckItem* NoteWindow::_row_at(const QPoint& pos) const {
    for (QWidget* hit = childAt(pos); hit && hit != this; hit = hit->parentWidget()) {
        if (auto* row = qobject_cast<CheckItem*>(hit))
            return row;
    }
    return nullptr;
}

CheckItem* NoteWindow::_append_row(const QString& text, bool checked) {
    auto* item = new CheckItem(
        text, checked, [this] { _changed(); }, [this](CheckItem* row) { _remove_item(row); }, _cl_container);
    item->on_new_requested = [this] { _add_item(); };
    _cl_vbox->addWidget(item);
    _check_items.append(item);
    // A new row joins the focus chain at its end; Tab reaches the add button after every row.
    QWidget::setTabOrder(item->_check, _add_btn);
    return item;
}

void NoteWindow::_remove_item(CheckItem* item) {
    _cl_vbox->removeWidget(item);
    _check_items.removeOne(item);
    // The remove click is still being delivered to the row's own button.
    item->deleteLater();
    _changed();
}

Json NoteWindow::_get_checklist() const {
    Json rows = Json::array();
    for (const CheckItem* item : _check_items)
        rows.push_back(item->get_data());
    for (const auto& [text, checked] : _unbuilt_rows)
        rows.push_back(CheckItem::row_data(text, checked));
    return rows;
}

namespace {
// The editor's text with every character the user typed or pasted: its plain text would also
// turn a no-break space into a plain one. What the editor holds as its own structure, the breaks
// between paragraphs and lines and the marks around a pasted table, becomes a line feed.
QString typed_text(const QTextDocument& document) {
    QString text = document.toRawText();
    for (QChar& c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xFDD0: // the start of a frame
        case 0xFDD1: // the end of a frame
            c = QLatin1Char('\n');
            break;
        default:
            break;
        }
    }
    return text;
}
} // namespace

// A text loaded and never edited goes back to the file exactly as it came.
QString NoteWindow::_content() const {
    if (_text_as_read || !_text)
        return _text_as_read.value_or(QString());
    return typed_text(*_text->document());
}

QMenu* NoteWindow::_make_header_menu() {
    auto* menu = new QMenu(this);
    menu->setStyleSheet(CONTEXT_MENU_STYLE);
    QAction* switch_action = menu->addAction(_shows_text() ? QStringLiteral("Switch to Checklist")
                                                           : QStringLiteral("Switch to Text"));
    connect(switch_action, &QAction::triggered, this, &NoteWindow::_toggle_mode);
    return menu;
}

void NoteWindow::_show_header_menu(const QPoint& pos) {
    QMenu* menu = _make_header_menu();
    menu->exec(_header->mapToGlobal(pos));
    menu->deleteLater();
}

namespace {
QString checklist_lines(const Json& rows) {
    QStringList lines;
    for (const Json& row : rows) {
        const QString mark = row["checked"].get<bool>() ? QStringLiteral("✓ ") : QStringLiteral("○ ");
        lines << mark + stored_text(row["text"].get_ref<const std::string&>());
    }
    return lines.join(QLatin1Char('\n'));
}
} // namespace

void NoteWindow::_copy_to_clipboard() {
    // The same white space as the tray's reminder title leaves out, information separators too.
    const QString title = trimmed_text(_title->text());
    const QString body =
        _shows_text() ? trimmed_text(_text->toPlainText()) : checklist_lines(_get_checklist());
    const QString text = title.isEmpty() ? body : title + QStringLiteral("\n\n") + body;
    QGuiApplication::clipboard()->setText(text);

    _share_btn->setText(QStringLiteral("✓"));
    QTimer::singleShot(COPY_FEEDBACK_MS, _share_btn,
                       [button = _share_btn] { button->setText(QStringLiteral("⎘")); });
}
