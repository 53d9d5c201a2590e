// Reads arbitrary bytes as the notes file and builds a note window from every record in it, as
// the controller does at start-up (offscreen), then shows and paints each window and writes
// the records back. Rules held: a readable array comes back element for element and the file
// is left alone; anything else gives no notes and is set aside whole; every window exports all
// fifteen fields in order and keeps each stored value that it can use; what is written reads
// back the same.

#include "fuzz_support.h"

#include "app/note_record_values.h"
#include "note_window/note_colours.h"
#include "note_window/note_host.h"
#include "note_window/note_window.h"
#include "storage/json_reading.h"
#include "storage/storage.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Used when a record gives no usable value: the test passes these to record_color and
// record_opacity as fallbacks before it builds the window.
constexpr char DEFAULT_COLOR[] = "#3d2e6e";
constexpr double DEFAULT_OPACITY = 0.92;

// The order matters: check_record_kept steps through an exported note and this list together. A
// field added to or moved in the export must change here too, along with the count of fifteen
// checked there.
const char* const RECORD_KEYS[] = {"id",      "x",    "y",         "w",       "h",       "color",
                                   "opacity", "title", "content",  "mode",    "checklist", "created",
                                   "visible", "reminder", "reminder_fired"};

// The least a note window needs from its host. Building one makes a pixmap and a widget, so a
// QApplication must exist first.
class Host : public NoteHost {
public:
    Host() : _main(std::make_unique<QWidget>()) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::darkMagenta);
        _icon = QIcon(pixmap);
        _main->setGeometry(40, 40, 360, 520);
    }
    QIcon note_icon() const override { return _icon; }
    int note_count() const override { return count; }
    QWidget* main_window() const override { return _main.get(); }
    QSet<QPoint> note_places() const override { return {}; }
    // Raised by the test after each window is shown, so the first note of an input is built while
    // note_count() is still 0.
    int count = 0;

private:
    QIcon _icon;
    std::unique_ptr<QWidget> _main;
};

QApplication* g_application = nullptr;
Host* g_host = nullptr;
QString g_data_folder;

// Null means the key is absent; a stored JSON null gives a valid pointer to it. The pointer aims
// into the record and lasts only as long as the record stays unchanged.
const Json* field(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found == record.end() ? nullptr : &*found;
}

// A field the note carries goes back exactly as stored, whatever its type; a missing one is
// made afresh as a non-empty text.
void check_carried(const Json& record, const Json& exported, const char* key, const char* what) {
    const Json* stored = record.empty() ? nullptr : field(record, key);
    if (stored)
        FUZZ_CHECK(written_alike(exported.at(key), *stored), what);
    else
        FUZZ_CHECK(exported.at(key).is_string() && !exported.at(key).get<std::string>().empty(), what);
}

// Holds only for a stored string. A title of 5 or a reminder of null puts no demand on the
// exported value.
void check_kept_text(const Json& record, const Json& exported, const char* key, const char* what) {
    const Json* stored = field(record, key);
    if (stored && stored->is_string())
        FUZZ_CHECK(exported.at(key) == *stored, what);
}

// A text nobody edited goes back as it was read, line ends and separators included.
std::string as_read(const std::string& text) {
    return stored_text(text).toStdString();
}

// Position, size and visibility are checked for presence and order only, and the colour for its
// form, since their exported values may differ from the stored ones.
void check_record_kept(const Json& record, const Json& exported) {
    // Comes before the walk below, which moves the iterator once per expected key and would run
    // past the end of a shorter object.
    FUZZ_CHECK(exported.size() == 15, "a window does not export fifteen fields");
    auto item = exported.begin();
    for (const char* key : RECORD_KEYS) {
        FUZZ_CHECK(item.key() == key, "the exported fields are not in their order");
        ++item;
    }
    check_carried(record, exported, "id", "a stored id was not kept, or a new note has none");
    check_carried(record, exported, "created", "a stored creation time was not kept, or a new note has none");
    FUZZ_CHECK(is_rrggbb(QString::fromStdString(exported["color"].get<std::string>())),
               "a note exports a colour that is not #rrggbb");
    FUZZ_CHECK(exported["checklist"].is_array(), "a note exports a checklist that is not an array");
    // An empty record reached its window as a null pointer, like a new note, so there are no
    // stored values left to compare.
    if (record.empty())
        return;
    check_kept_text(record, exported, "title", "a stored title was not kept");
    const Json* content = field(record, "content");
    if (content && content->is_string())
        FUZZ_CHECK(exported["content"].get<std::string>() == as_read(content->get<std::string>()),
                   "a stored content was not kept");
    const Json* mode = field(record, "mode");
    if (mode)
        FUZZ_CHECK(written_alike(exported["mode"], *mode), "a stored mode was not kept");
    check_kept_text(record, exported, "reminder", "a stored reminder was not kept");
    const Json* fired = field(record, "reminder_fired");
    if (fired)
        FUZZ_CHECK(written_alike(exported["reminder_fired"], *fired), "a stored fired flag was not kept");
    const Json* opacity = field(record, "opacity");
    if (opacity)
        FUZZ_CHECK(written_alike(exported["opacity"], *opacity), "a stored opacity was not kept");
    const Json* rows = field(record, "checklist");
    // Rows that are not objects are dropped, and the rest keep their order. From [{"text":"a"}, 7,
    // {"text":5}] two rows must come back: the first with "a", the second with any text.
    if (rows && rows->is_array()) {
        std::size_t kept = 0;
        for (const Json& row : *rows) {
            if (!row.is_object())
                continue;
            // Checked before indexing, because reading past the end of a const array is undefined.
            FUZZ_CHECK(kept < exported["checklist"].size(), "a checklist row was lost");
            const Json& out = exported["checklist"][kept++];
            check_kept_text(row, out, "text", "a checklist row's text was not kept");
        }
        FUZZ_CHECK(kept == exported["checklist"].size(), "a checklist grew rows");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Must run before Storage is asked for its folder: every input empties that folder, so it has
    // to be a private one.
    fuzz_support::make_private_world();
    fuzz_support::silence_standard_output();
    g_application = new QApplication(*argc, *argv);
    g_host = new Host();
    g_data_folder = Storage()._dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Leftovers of the previous input, such as a file set aside, would otherwise be taken for
    // results of this one.
    fuzz_support::empty_folder(g_data_folder);
    Storage storage;
    const QString path = storage._path(Storage::NOTES_FILE);
    fuzz_support::write_bytes(path, bytes);

    const Json records = storage.load_notes();
    FUZZ_CHECK(records.is_array(), "the notes are not an array");
    // The same bytes parsed directly give the expected result. "[]" must load as no notes with the
    // file untouched; "{}" parses too, but is no array, so it must be set aside.
    const JsonRead parsed = parse_json_document(bytes, LoneSurrogates::replaced);
    if (parsed.outcome == JsonRead::Outcome::Parsed && parsed.value.is_array()) {
        FUZZ_CHECK(records == parsed.value, "the records differ from the file's array");
        FUZZ_CHECK(fuzz_support::read_bytes(path) == bytes, "reading changed a readable file");
    } else {
        FUZZ_CHECK(records.empty(), "an unreadable file gave notes");
        fuzz_support::check_set_aside(g_data_folder, Storage::NOTES_FILE, bytes);
    }

    std::vector<std::unique_ptr<NoteWindow>> windows;
    Json written = Json::array();
    g_host->count = 0;
    for (const Json& record : records) {
        if (!record.is_object())
            continue; // the controller skips what cannot describe a note
        const QString color = record_color(record, QString::fromLatin1(DEFAULT_COLOR));
        const Json opacity = record_opacity(record, Json(DEFAULT_OPACITY));
        // The record pointer stays valid for the window's whole life, as records is declared
        // before windows and so destroyed after them.
        auto window = std::make_unique<NoteWindow>(g_host, color, text_colour_for(color), opacity,
                                                   record.empty() ? nullptr : &record);
        window->show();
        ++g_host->count;
        windows.push_back(std::move(window));
    }
    // Delivers the pending show and paint events before the export, so a field altered by showing
    // or painting is caught too.
    QApplication::processEvents();

    // Counts windows, not records, so this loop must skip exactly what the first one skipped. For
    // [5, {}, {"id":"a"}] the windows 0 and 1 belong to the second and third records.
    std::size_t index = 0;
    for (const Json& record : records) {
        if (!record.is_object())
            continue;
        const Json exported = windows[index++]->to_dict();
        check_record_kept(record, exported);
        written.push_back(exported);
    }

    // Runs for unreadable input as well, where an empty array is written and must read back empty.
    storage.save_notes(written);
    FUZZ_CHECK(storage.load_notes() == written, "written notes do not read back the same");
    return 0;
}
