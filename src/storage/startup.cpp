#include "platform/platform.h"
#include "storage/diagnostic.h"
#include "storage/storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

void log_startup_error(const QString& error) {
    const QString label = QString::fromStdString(platform::start_at_login_failure_label());
    write_diagnostic(QStringLiteral("Storage"), QStringLiteral("%1: %2").arg(label, error));
}

// The path the program was started by, absolute and with links resolved. A bare name found
// through PATH does not name a file relative to the working folder; the running executable's
// own path stands in for it then.
QString program_path() {
    if (!QCoreApplication::instance())
        return QString();
    const QString first = QCoreApplication::arguments().value(0);
    QString resolved = first.isEmpty() ? QString() : QFileInfo(first).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = QCoreApplication::applicationFilePath();
    return QDir::toNativeSeparators(resolved);
}

} // namespace

void Storage::_apply_startup(const Json& enabled) {
    if (!platform::has_startup_list())
        return;
    const bool on = counts_as_true(enabled);
    // Turning it off needs the path too: only the entry that starts this program is taken out.
    const QString program = program_path();
    if (on && program.isEmpty()) {
        log_startup_error(QStringLiteral("the program's own path is not known"));
        return;
    }
    const std::string error = platform::set_start_at_login(on, program.toUtf8().toStdString());
    if (!error.empty())
        log_startup_error(QString::fromStdString(error));
}

bool Storage::_in_startup_list() {
    const QString program = program_path();
    return platform::has_startup_list() && !program.isEmpty() &&
           platform::starts_at_login(program.toUtf8().toStdString());
}
