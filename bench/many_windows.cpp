// The baseline for loading many notes: the floor's main window, then COUNT plain frameless Qt
// windows of a note's size and title, spread as the benchmark's notes are, all shown before the
// event loop runs. What it spends is what the toolkit, the X server and the window manager
// spend on that many windows; the rest of a loading run is the program's own.
//   bench_many_windows COUNT [hidden]
// With "hidden" the windows are made but not shown, and the main window is one big button that
// shows them all: the floor for showing every hidden note at once.
// SIGTERM ends it as a plain Qt program ends: the event loop returns, every window is deleted
// and the application object goes, which is the floor for a program quitting with as many
// windows.
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

int end_pipe[2] = {-1, -1};

void note_end(int) {
    const char request = 1;
    [[maybe_unused]] const ssize_t written = write(end_pipe[1], &request, 1);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    const bool hidden = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("hidden");

    if (pipe2(end_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        std::signal(SIGTERM, note_end);
        auto* notifier = new QSocketNotifier(end_pipe[0], QSocketNotifier::Read, &application);
        QObject::connect(notifier, &QSocketNotifier::activated, &application, [] { QApplication::quit(); });
    }

    std::vector<std::unique_ptr<QWidget>> windows;
    QMainWindow main_window;
    main_window.setWindowTitle(QStringLiteral("Floor"));
    main_window.resize(320, 480);
    if (hidden) {
        auto* show_button = new QPushButton(QStringLiteral("\u229e"));
        QObject::connect(show_button, &QPushButton::clicked, [&windows] {
            for (const auto& window : windows)
                window->show();
        });
        main_window.setCentralWidget(show_button);
    }
    main_window.show();

    windows.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Window);
        window->setWindowTitle(QStringLiteral("Wispen"));
        window->move(40 + (i * 37) % 900, 40 + (i * 23) % 500);
        window->resize(270, 260);
        if (!hidden)
            window->show();
        windows.push_back(std::move(window));
    }
    return application.exec();
}
