// The baseline for loading many notes: the floor's main window, then COUNT plain frameless Qt
// windows of a note's size and title, spread as the benchmark's notes are, all shown before the
// event loop runs. What it spends is what the toolkit, the X server and the window manager
// spend on that many windows; the rest of a loading run is the program's own.
//   bench_many_windows COUNT
#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include <memory>
#include <vector>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    QMainWindow main_window;
    main_window.setWindowTitle(QStringLiteral("Floor"));
    main_window.resize(320, 480);
    main_window.show();

    std::vector<std::unique_ptr<QWidget>> windows;
    windows.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Window);
        window->setWindowTitle(QStringLiteral("Wispen"));
        window->move(40 + (i * 37) % 900, 40 + (i * 23) % 500);
        window->resize(270, 260);
        window->show();
        windows.push_back(std::move(window));
    }
    return application.exec();
}
