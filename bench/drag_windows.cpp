// The floor for dragging a note by its header: the floor's main window, then COUNT plain Qt
// windows that a drag moves exactly as a note moves, at the benchmark notes' places.
//   bench_drag_windows COUNT
// Each window is what the X server and the window manager see of a note: frameless, with an
// alpha channel and a window opacity, of a note's size and title, painting a rounded card, and
// moving itself by the pointer's global delta at every move event after a press in its top
// 38 px. None of a note's widgets, saving or list work is here, so that a drag step that costs
// more with 1000 of these windows than with 5 shows how much of a note's growth is the X
// server's and the toolkit's, measured the same way through bench/action_timer.py.
#include <QApplication>
#include <QColor>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace {

// A note's header, where a press starts a drag; bench/action_timer.py presses inside it.
constexpr int HEADER_H = 38;
constexpr int CORNER_RADIUS = 16;

class DragWindow : public QWidget {
public:
    explicit DragWindow(const QColor& background)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window), _background(background) {
        // The alpha channel and the opacity decide the window's visual and what the server
        // composes on every move, so they are a note's.
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowOpacity(0.92);
        setWindowTitle(QStringLiteral("Wispen"));
        resize(270, 260);
    }

protected:
    // A card of a note's shape, so that the parts a move uncovers cost what a note's do.
    void paintEvent(QPaintEvent*) override {
        const int w = width();
        const int h = height();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 55));
        painter.drawRoundedRect(QRectF(4, 6, w - 6, h - 6), CORNER_RADIUS, CORNER_RADIUS);
        painter.setBrush(_background);
        painter.drawRoundedRect(QRectF(0, 0, w - 4, h - 4), CORNER_RADIUS, CORNER_RADIUS);
        painter.setPen(QPen(_background.lighter(140), 1));
        painter.drawLine(QPointF(10, HEADER_H), QPointF(w - 14, HEADER_H));
    }

    // The same steps as a note's drag, down to the move at every event: a window that folded
    // moves together would be a floor below what a note can reach.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && event->position().y() < HEADER_H)
            _drag_pos = event->globalPosition().toPoint();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!_drag_pos || !(event->buttons() & Qt::LeftButton))
            return;
        const QPoint global = event->globalPosition().toPoint();
        move(pos() + (global - *_drag_pos));
        _drag_pos = global;
    }

    void mouseReleaseEvent(QMouseEvent*) override { _drag_pos.reset(); }

private:
    QColor _background;
    std::optional<QPoint> _drag_pos;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;

    // The benchmark notes' colours, in their order, so that the same window of the cascade is
    // dark or light as the note there is.
    static const char* const colours[] = {"#3d2e6e", "#1a3d6e", "#6e2e3d", "#2e6e4a", "#6e5a2e"};

    QMainWindow main_window;
    main_window.setWindowTitle(QStringLiteral("Floor"));
    main_window.resize(320, 480);
    main_window.show();

    std::vector<std::unique_ptr<DragWindow>> windows;
    windows.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        auto window = std::make_unique<DragWindow>(QColor(QLatin1String(colours[i % 5])));
        window->move(40 + (i * 37) % 900, 40 + (i * 23) % 500);
        window->show();
        windows.push_back(std::move(window));
    }
    return application.exec();
}
