// Where a note window's heap goes, on the display in DISPLAY: the heap that one shown and
// painted note adds, beside the same note taken out of reach of its style sheet before it is
// shown, and the two parts of the sheet's share: what a window pays for holding a copy of the
// sheet of its own (notes of one colour share one), and what every widget under it pays for the
// rules the style keeps for it.
//   bench_note_memory [NOTES]
// Prints one line of key=value pairs, in KiB per note, per window or per widget. Heap only:
// the windows' backing stores live in shared memory with the X server and are not counted.
#include "app/wispen_app.h"
#include "bench_support.h"
#include "note_window/note_style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int CHILDREN = 20;

std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Lets the windows map, lay out and paint, as the event loop does after a start.
void settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The heap each of `count` windows made by `make` holds once shown, in KiB.
double kib_per_window(int count, const std::function<QWidget*(int)>& make) {
    std::vector<std::unique_ptr<QWidget>> windows;
    const std::size_t before = heap_in_use();
    for (int i = 0; i < count; ++i) {
        windows.emplace_back(make(i));
        windows.back()->show();
    }
    settle();
    const std::size_t after = heap_in_use();
    windows.clear();
    settle();
    return (static_cast<double>(after) - static_cast<double>(before)) / 1024.0 / count;
}

QWidget* note(const Json& record, bool with_sheet) {
    const QString colour = QString::fromStdString(record.at("color").get<std::string>());
    auto* window =
        new NoteWindow(nullptr, colour, WispenApp::_text_for(colour), record.at("opacity"), &record);
    // Notes take their sheet from a holder shared by their colour; away from it, none reaches them.
    if (!with_sheet)
        window->setParent(nullptr, window->windowFlags());
    return window;
}

// A frameless translucent window of a note's size, with or without the note's sheet, holding
// `children` plain widgets.
QWidget* plain_window(bool with_sheet, int children) {
    auto* window = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window);
    window->setAttribute(Qt::WA_TranslucentBackground);
    if (with_sheet)
        window->setStyleSheet(note_style_sheet(QColor("#3d2e6e"), QColor("#f0f0ff")));
    auto* layout = new QVBoxLayout(window);
    for (int i = 0; i < children; ++i)
        layout->addWidget(new QWidget(window));
    window->resize(270, 260);
    return window;
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100;
    if (count <= 0)
        return 2;
    const Json records = bench_note_records(count);

    // Fonts, the style and the first window's one-off costs are paid before any figure.
    kib_per_window(1, [&](int) { return note(records.at(0), true); });

    const double with_sheet = kib_per_window(count, [&](int i) { return note(records.at(i), true); });
    const double without_sheet = kib_per_window(count, [&](int i) { return note(records.at(i), false); });
    const double bare_window = kib_per_window(count, [](int) { return plain_window(false, 0); });
    const double sheet_window = kib_per_window(count, [](int) { return plain_window(true, 0); });
    const double bare_children = kib_per_window(count, [](int) { return plain_window(false, CHILDREN); });
    const double sheet_children = kib_per_window(count, [](int) { return plain_window(true, CHILDREN); });

    std::unique_ptr<QWidget> sample(note(records.at(0), true));
    const auto widgets = sample->findChildren<QWidget*>().size();

    std::printf("note_kib=%.1f note_without_sheet_kib=%.1f widgets_under_note=%lld "
                "sheet_per_window_kib=%.1f sheet_per_widget_kib=%.1f widget_kib=%.1f\n",
                with_sheet, without_sheet, static_cast<long long>(widgets), sheet_window - bare_window,
                (sheet_children - sheet_window - (bare_children - bare_window)) / CHILDREN,
                (bare_children - bare_window) / CHILDREN);
    return 0;
}
