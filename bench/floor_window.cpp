// The floor for start-up and memory: the least a Qt Widgets program of this size does before
// its first window is on screen.
//   bench_floor_window [TEXT | --main-window-text]
// With TEXT the window shows it in a label: the floor of a window that draws any text at all,
// which has to set up the font database and load a font (and a fallback font for a glyph the
// first font lacks) before its first paint. With --main-window-text the label holds every
// character Wispen's main window shows at start-up, so that the fonts and fallback fonts of
// all of them are in the floor.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace {

QString main_window_text() {
    return QStringList{
        QStringLiteral("Wispen"),           QStringLiteral("Your notes wisp like a bee on the desktop"),
        QStringLiteral("v" WISPEN_VERSION), QStringLiteral("\uFF0B  New Wisp    Ctrl+N"),
        QStringLiteral("WISPS  (0)"),       QStringLiteral("\u2699 \u21BB \u229F \u229E")}
        .join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(320, 480);
    if (argc > 1) {
        const QString argument = QString::fromLocal8Bit(argv[1]);
        window.setCentralWidget(
            new QLabel(argument == QLatin1String("--main-window-text") ? main_window_text() : argument));
    }
    window.show();
    return application.exec();
}
