#include "note_window/note_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTextDocument>
#include <QTextEdit>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

#include "note_window/check_item.h"
#include "note_window/note_colours.h"
#include "note_window/note_host.h"
#include "note_window/note_style.h"
#include "note_window/record_fields.h"
#include "note_window/screen_reach.h"
#include "storage/timestamp.h"

namespace {
constexpr int DEFAULT_X = 120;
constexpr int DEFAULT_Y = 120;
constexpr int DEFAULT_W = 270;
constexpr int DEFAULT_H = 260;
// No screen is this large; a bigger stored side can only be a damaged or hand-edited file, and
// taken as it stands it would make the window system allocate gigabytes for one note.
constexpr int MAX_SIDE = 16384;
// Stored positions are applied as they stand, off-screen ones included; only values beyond any
// desktop are pulled in, so that a position plus a size can never overflow.
constexpr int MAX_COORDINATE = 1 << 24;

int within_desktop(int coordinate) {
    return std::clamp(coordinate, -MAX_COORDINATE, MAX_COORDINATE);
}
constexpr int CORNER_RADIUS = 16;
// The shadow's band along the card's right edge; nothing there can be grabbed.
constexpr int SHADOW_RIGHT = 4;
// How much of the header, from the card's left edge, a hand needs to grab the note: the margin,
// the dot and the space beside it, and a little of the title's band above and below the field.
constexpr int GRAB_WIDTH = 40;
constexpr int HEADER_BUTTON_SIZE = 22;
constexpr int GRIP_SIZE = 20;
constexpr int CASCADE_SLOTS = 8;

quint64 next_text_revision() {
    static quint64 last = 0;
    return ++last;
}

bool holds_a_record(const Json* data) {
    // An empty object carries nothing to restore, and neither does a value that is no object.
    return data && data->is_object() && !data->empty();
}

QPushButton* header_button(const QString& glyph, QWidget* parent) {
    auto* button = new QPushButton(glyph, parent);
    button->setFixedSize(HEADER_BUTTON_SIZE, HEADER_BUTTON_SIZE);
    button->setCursor(Qt::PointingHandCursor);
    // A click on a header button must leave the focus in the title, text or row being typed
    // in; holding it, the button would swallow the next words and answer Space itself.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

NoteWindow::NoteWindow(NoteHost* app, const QString& color, const QString& text_color, const Json& opacity,
                       const Json* data)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window), on_change([] {}), on_hide([](NoteWindow*) {}),
      app_ref(app), bg_color(note_background_from(color)),
      // A text colour that cannot be read is worked out again from the background.
      txt_color(is_rrggbb(text_color) ? QColor(text_color) : QColor(text_colour_for(color))),
      _opacity(opacity), _text_revision(next_text_revision()) {
    const Json* record = holds_a_record(data) ? data : nullptr;
    _read_record(record ? *record : Json::object());

    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(record_fields::window_opacity(_opacity));
    setWindowTitle(QStringLiteral("Wispen"));
    if (app_ref)
        setWindowIcon(app_ref->note_icon());

    _build_ui(record);
    _apply_style();

    if (record) {
        move(within_desktop(record_fields::whole_number(*record, "x").value_or(DEFAULT_X)),
             within_desktop(record_fields::whole_number(*record, "y").value_or(DEFAULT_Y)));
        resize(std::min(record_fields::whole_number(*record, "w").value_or(DEFAULT_W), MAX_SIDE),
               std::min(record_fields::whole_number(*record, "h").value_or(DEFAULT_H), MAX_SIDE));
    } else {
        resize(DEFAULT_W, DEFAULT_H);
        _cascade_position();
    }
}

void NoteWindow::_read_record(const Json& record) {
    if (auto id = record_fields::stored(record, "id"))
        note_id = std::move(*id);
    else
        note_id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    if (auto stored_created = record_fields::stored(record, "created"))
        created = std::move(*stored_created);
    else
        created = iso_text(local_now()).toStdString();
    _mode = record_fields::stored(record, "mode").value_or(Json("text"));
    _reminder_dt = record_fields::text(record, "reminder");
    _reminder_fired = record_fields::stored(record, "reminder_fired").value_or(Json(false));
}

void NoteWindow::_build_ui(const Json* record) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(_build_header());
    root->addWidget(_build_body(record), 1);

    // Outside every layout, so it floats over the body's lower right corner.
    _grip = new QSizeGrip(this);
    _grip->setFixedSize(GRIP_SIZE, GRIP_SIZE);
    _grip->setAccessibleName(QStringLiteral("Resize note"));

    if (record)
        _add_saved_rows(*record);
    _apply_mode(false);
    _update_bell();
}

QWidget* NoteWindow::_build_header() {
    _header = new QWidget(this);
    _header->setFixedHeight(HEADER_H);
    _header->setCursor(Qt::SizeAllCursor);
    _header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_header, &QWidget::customContextMenuRequested, this, &NoteWindow::_show_header_menu);

    auto* row = new QHBoxLayout(_header);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(6);

    _dot = new QLabel(QStringLiteral("●"), _header);
    _dot->setFixedWidth(12);
    row->addWidget(_dot);

    _title = new QLineEdit(_header);
    _title->setPlaceholderText(QStringLiteral("Title…"));
    _title->setAccessibleName(QStringLiteral("Note title"));
    _title->setFrame(false);
    _title->setCursor(Qt::IBeamCursor);
    // A line edit cuts its text to 32767 characters by default; a longer title in a
    // hand-edited file would lose its end at the next save.
    _title->setMaxLength(std::numeric_limits<int>::max());
    row->addWidget(_title, 1);

    _bell_btn = header_button(QStringLiteral("⊙"), _header);
    _bell_btn->setObjectName(QStringLiteral("bell_btn"));
    _bell_btn->setToolTip(QStringLiteral("Set reminder"));
    connect(_bell_btn, &QPushButton::clicked, this, &NoteWindow::_open_reminder_dialog);
    row->addWidget(_bell_btn);

    _mode_btn = header_button(QString(), _header);
    connect(_mode_btn, &QPushButton::clicked, this, &NoteWindow::_toggle_mode);
    row->addWidget(_mode_btn);

    _share_btn = header_button(QStringLiteral("⎘"), _header);
    _share_btn->setToolTip(QStringLiteral("Copy to clipboard"));
    // Named in words: a screen reader would read the symbol, and the "✓" shown after a copy.
    _share_btn->setAccessibleName(QStringLiteral("Copy to clipboard"));
    connect(_share_btn, &QPushButton::clicked, this, &NoteWindow::_copy_to_clipboard);
    row->addWidget(_share_btn);

    _close_btn = header_button(QStringLiteral("×"), _header);
    _close_btn->setAccessibleName(QStringLiteral("Hide note"));
    _close_btn->setAccessibleDescription(
        QStringLiteral("Hides the note; it stays in the main window's list, where Show note brings it back"));
    connect(_close_btn, &QPushButton::clicked, this, &NoteWindow::_close_note);
    row->addWidget(_close_btn);

    return _header;
}

// The body holds whichever content the mode shows. The other is built only when the mode first
// shows it (see _build_text and _build_checklist): until then the note keeps it as the record
// held it, which is all that saving and copying read. A note's widgets are most of its memory,
// and most notes are never switched.
QWidget* NoteWindow::_build_body(const Json* record) {
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("note_body"));
    _bl = new QVBoxLayout(_body);
    _bl->setContentsMargins(14, 10, 14, 32);
    _bl->setSpacing(0);

    // The saved texts go in before the change signals are connected: loading is not editing.
    if (record) {
        _title->setText(record_fields::text(*record, "title").value_or(QString()));
        // A title longer than the header shows its beginning, as it was typed, not its end.
        _title->setCursorPosition(0);
        _text_as_read = record_fields::text(*record, "content");
    }
    connect(_title, &QLineEdit::textChanged, this, &NoteWindow::_changed);
    return _body;
}

void NoteWindow::_build_text() {
    if (_text)
        return;
    _text = new QTextEdit(_body);
    _text->setPlaceholderText(QStringLiteral("Start typing…"));
    _text->setAccessibleName(QStringLiteral("Note text"));
    _text->setFrameShape(QFrame::NoFrame);
    _text->setCursor(Qt::IBeamCursor);
    // Above the checklist, whichever of the two was built first.
    _bl->insertWidget(0, _text, 1);
    // A child built after its window was shown stays hidden until shown; one built before would
    // show with the window whatever the mode.
    _text->setVisible(_shows_text());

    _text->setPlainText(_text_as_read.value_or(QString()));
    connect(_text, &QTextEdit::textChanged, this, &NoteWindow::_changed);
    // The document's own signal, not the editor's: blocking the editor's signals must not
    // hide a change of the text from the saved record.
    connect(_text->document(), &QTextDocument::contentsChanged, this, [this] {
        _text_revision = next_text_revision();
        _text_as_read.reset();
    });
}

void NoteWindow::_build_checklist() {
    if (_cl_container)
        return;
    _cl_container = new QWidget(_body);
    _cl_container->setObjectName(QStringLiteral("cl_container"));
    _cl_vbox = new QVBoxLayout(_cl_container);
    _cl_vbox->setContentsMargins(0, 0, 0, 0);
    _cl_vbox->setSpacing(0);
    _cl_vbox->setAlignment(Qt::AlignTop);
    _bl->addWidget(_cl_container, 1);

    _add_btn = new QPushButton(QStringLiteral("＋  Add checklist item"), _body);
    _add_btn->setObjectName(QStringLiteral("cl_add_btn"));
    _add_btn->setAccessibleName(QStringLiteral("Add checklist item"));
    _add_btn->setCursor(Qt::PointingHandCursor);
    connect(_add_btn, &QPushButton::clicked, this, [this] { _add_item(); });
    _bl->addWidget(_add_btn);
    _cl_container->setVisible(!_shows_text());
    _add_btn->setVisible(!_shows_text());

    for (const auto& [text, checked] : std::exchange(_unbuilt_rows, {}))
        _append_row(text, checked);
}

void NoteWindow::_add_saved_rows(const Json& record) {
    const Json* rows = record_fields::array(record, "checklist");
    if (!rows)
        return;
    for (const Json& row : *rows) {
        // A row that is not an object holds nothing a checklist row could show.
        if (!row.is_object())
            continue;
        _unbuilt_rows.append({record_fields::text(row, "text").value_or(QString()),
                              record_fields::flag(row, "checked").value_or(false)});
    }
}

// The note's sheet reaches it through a hidden parent that every note of its colours shares, so
// it is parsed once per colour rather than once per note. A parent that never has a native window
// of its own leaves the note a top-level window in every other respect.
void NoteWindow::_apply_style() {
    setParent(note_look(bg_color, txt_color), windowFlags());
}

QColor NoteWindow::_blend(const QColor& c1, const QColor& c2, double t) {
    return blend_colours(c1, c2, t);
}

QString NoteWindow::title_text() const {
    return _title->text();
}

double NoteWindow::opacity() const {
    return record_fields::window_opacity(_opacity);
}

void NoteWindow::_changed() {
    on_change();
}

void NoteWindow::_close_note() {
    hide();
    on_hide(this);
}

void NoteWindow::_cascade_position() {
    QWidget* main_win = app_ref ? app_ref->main_window() : nullptr;
    if (!main_win)
        return;
    const int k = app_ref->note_count();
    const int n = ((k - 1) % CASCADE_SLOTS + CASCADE_SLOTS) % CASCADE_SLOTS;
    const int offset = CASCADE_STEP * n;

    const QPoint main_pos = main_win->pos();
    int x = main_pos.x() + main_win->width() + CASCADE_GAP + offset;
    int y = main_pos.y() + offset;
    if (QScreen* display = screen()) {
        if (x + width() > display->availableGeometry().right()) {
            x = main_pos.x() + offset;
            y = main_pos.y() + main_win->height() + CASCADE_GAP + offset;
        }
    }
    move(x, y);
}

QRect NoteWindow::_grab_area() const {
    const int card_width = width() - SHADOW_RIGHT;
    return QRect(geometry().topLeft(), QSize(std::min(GRAB_WIDTH, card_width), HEADER_H));
}

bool NoteWindow::_move_within_reach() {
    if (inside_one_screen(_grab_area()))
        return false;
    const QWidget* main_win = app_ref ? app_ref->main_window() : nullptr;
    const QRect main_frame = main_win ? main_win->frameGeometry() : QRect();
    const QRect area = area_beside(main_frame);
    if (area.isEmpty())
        return false;
    move(rescue_place(area, main_win ? main_frame : QRect(area.topLeft(), QSize(0, 0)),
                      frameGeometry().size(), app_ref ? app_ref->note_places() : QSet<QPoint>()));
    return true;
}

// update_record_state reads the same fields; the saving trusts it to tell when this record changes.
Json NoteWindow::to_dict() const {
    Json record = Json::object();
    record["id"] = note_id;
    record["x"] = x();
    record["y"] = y();
    record["w"] = width();
    record["h"] = height();
    record["color"] = bg_color.name().toStdString();
    record["opacity"] = _opacity;
    record["title"] = _title->text().toStdString();
    record["content"] = _content().toStdString();
    record["mode"] = _mode;
    record["checklist"] = _get_checklist();
    record["created"] = created;
    record["visible"] = isVisible();
    record["reminder"] = _reminder_dt ? Json(_reminder_dt->toStdString()) : Json(nullptr);
    record["reminder_fired"] = _reminder_fired;
    return record;
}

namespace {

// Each returns whether `held` differed, and leaves it equal to `now`.
template <typename Value> bool take(Value& held, const Value& now) {
    if (held == now)
        return false;
    held = now;
    return true;
}

bool take(Json& held, const Json& now) {
    if (written_alike(held, now))
        return false;
    held = now;
    return true;
}

} // namespace

// Reads every window field that to_dict reads; a field added to one belongs in the other.
bool NoteWindow::update_record_state(RecordState& state) const {
    bool changed = take(state.text_revision, _text_revision);
    changed |= take(state.id, note_id);
    // One look at the frame instead of one for x() and one for y(): the same values, read once.
    const QPoint position = pos();
    changed |= take(state.x, position.x());
    changed |= take(state.y, position.y());
    changed |= take(state.width, width());
    changed |= take(state.height, height());
    changed |= take(state.colour, bg_color.rgb());
    changed |= take(state.opacity, _opacity);
    changed |= take(state.title, _title->text());
    changed |= take(state.mode, _mode);
    qsizetype row = 0;
    const auto take_row = [&](const std::pair<QString, bool>& now) {
        if (row == state.checklist.size()) {
            state.checklist.append(now);
            changed = true;
        } else {
            changed |= take(state.checklist[row], now);
        }
        ++row;
    };
    for (const CheckItem* item : _check_items)
        take_row({item->_edit->text(), item->_check->isChecked()});
    for (const std::pair<QString, bool>& unbuilt : _unbuilt_rows)
        take_row(unbuilt);
    if (row != state.checklist.size()) {
        state.checklist.resize(row);
        changed = true;
    }
    changed |= take(state.created, created);
    changed |= take(state.visible, isVisible());
    changed |= take(state.reminder, _reminder_dt);
    changed |= take(state.reminder_fired, _reminder_fired);
    return changed;
}

void NoteWindow::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 55));
    painter.drawRoundedRect(QRectF(4, 6, w - 6, h - 6), CORNER_RADIUS, CORNER_RADIUS);

    painter.setBrush(bg_color);
    painter.drawRoundedRect(QRectF(0, 0, w - SHADOW_RIGHT, h - 4), CORNER_RADIUS, CORNER_RADIUS);

    painter.setPen(QPen(separator_colour(bg_color), 1));
    painter.drawLine(QPointF(10, HEADER_H), QPointF(w - 14, HEADER_H));

    painter.setPen(Qt::NoPen);
    painter.setBrush(grip_dot_colour(bg_color));
    const QPoint grip_dots[] = {{w - 14, h - 8}, {w - 8, h - 14}, {w - 8, h - 8}};
    for (const QPoint& centre : grip_dots)
        painter.drawEllipse(QRectF(centre.x() - 3, centre.y() - 3, 5, 5));
}

void NoteWindow::resizeEvent(QResizeEvent* event) {
    _grip->move(width() - GRIP_SIZE, height() - GRIP_SIZE);
    QWidget::resizeEvent(event);
}

void NoteWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (event->position().y() < HEADER_H)
        _drag_pos = event->globalPosition().toPoint();
    // Only presses that no control took reach the window. Below a checklist's rows nothing
    // would take the keyboard, and the window's first field, the title, would get the words
    // meant for the list.
    else if (!_shows_text() && _body->geometry().contains(event->position().toPoint()))
        _focus_checklist_end(event->position().toPoint());
}

void NoteWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!_drag_pos || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint global = event->globalPosition().toPoint();
    move(pos() + (global - *_drag_pos));
    _drag_pos = global;
    _changed();
}

void NoteWindow::mouseReleaseEvent(QMouseEvent*) {
    _drag_pos.reset();
}
