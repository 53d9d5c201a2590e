// The floor for start-up and memory: the least a Qt Widgets program of this size does before
// its first window is on screen.
//   bench_floor_window [TEXT]
// With TEXT the window shows it in a label: the floor of a window that draws any text at all,
// which has to set up the font database and load a font (and a fallback font for a glyph the
// first font lacks) before its first paint.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(320, 480);
    if (argc > 1)
        window.setCentralWidget(new QLabel(QString::fromLocal8Bit(argv[1])));
    window.show();
    return application.exec();
}
