#include "app/startup.h"

#include "app/setting_checks.h"
#include "storage/storage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QWidget>

namespace {

// The delivered icon, read from its file the first time it is drawn. The main window and the
// notes carry the painted icon, so no window of the start-up draws this one; reading the PNG
// (and loading the image-format plugins to do it) would only delay the first window.
class FileIconOnFirstUse : public QIconEngine {
public:
    explicit FileIconOnFirstUse(QString path) : _path(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("FileIconOnFirstUse"); }
    QIconEngine* clone() const override { return new FileIconOnFirstUse(_path); }

private:
    const QIcon& icon() {
        if (!_read) {
            _icon = QIcon(_path);
            _read = true;
        }
        return _icon;
    }

    QString _path;
    QIcon _icon;
    bool _read = false;
};

} // namespace

QString resource_path(const QString& relative) {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(relative);
}

void prepare_application(QApplication& application) {
    application.setApplicationName(QStringLiteral("Wispen"));
    application.setQuitOnLastWindowClosed(false);
    const QString icon_file = resource_path(QStringLiteral("assets/icon.png"));
    if (QFileInfo::exists(icon_file))
        application.setWindowIcon(QIcon(new FileIconOnFirstUse(icon_file)));
}

int startup_instance_port(const Storage& storage) {
    // A hand-edited port outside 1024-65535, or not a whole number, falls back to the default
    // rather than handing the lock a port it cannot or should not bind.
    const Json settings = storage.get_settings();
    return checked_instance_port(settings.value("instance_port", Json(DEFAULT_INSTANCE_PORT)));
}

std::function<void()> raise_callback_for(QWidget* window) {
    // The entry point releases the lock, which stops the listener for good, before the window
    // goes; and a queued call whose window is gone by the time it runs is dropped by Qt.
    return [widget = window] {
        QMetaObject::invokeMethod(widget, &QWidget::show, Qt::QueuedConnection);
        QMetaObject::invokeMethod(widget, &QWidget::raise, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            widget, [widget] { widget->activateWindow(); }, Qt::QueuedConnection);
    };
}
