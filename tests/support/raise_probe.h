#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

// Counts how often a window is raised: QWidget::raise() tells the widget with a ZOrderChange
// event, while showing it alone does not.
class RaiseProbe : public QObject {
public:
    explicit RaiseProbe(QWidget* window) : _window(window) { window->installEventFilter(this); }

    int raises = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _window && event->type() == QEvent::ZOrderChange)
            ++raises;
        return false;
    }

private:
    QWidget* _window;
};

// Another window that has the user's attention, so a test can see the focus move away from it.
class BusyWindow : public QWidget {
public:
    BusyWindow() {
        setWindowTitle(QStringLiteral("elsewhere"));
        resize(120, 80);
    }

    // Shows and activates the window; false when it could not take the focus.
    bool take_focus() {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
};
