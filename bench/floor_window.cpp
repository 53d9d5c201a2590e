// The floor for start-up and memory: the least a Qt Widgets program of this size does before
// its first window is on screen.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(320, 480);
    window.show();
    return application.exec();
}
