#include "platform/platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

const char* const AUTOSTART_FILE = "wispen.desktop";

// The XDG base directory rules ignore an unset, empty or relative value.
fs::path config_folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config && fs::path(config).is_absolute())
        return config;
    const fs::path home = platform::home_folder();
    return home.empty() ? fs::path() : home / ".config";
}

// One argument of an Exec key: inside double quotes, the quote, backquote, dollar sign and
// backslash take a backslash, and a percent sign is doubled so it is no field code.
std::string quoted_exec_argument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// A desktop entry string value: the backslash escapes are undone before the Exec quoting, so
// they are applied after it, and a line break must not end the line.
std::string escaped_value(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string autostart_entry(const std::string& program_path) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Wispen\n"
           "Comment=Sticky notes on the desktop\n"
           "Exec=" +
           escaped_value(quoted_exec_argument(program_path)) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string errno_text(const std::string& what, const fs::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

bool file_holds(const fs::path& path, const std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream existing;
    existing << in.rdbuf();
    return existing.str() == content;
}

// Written beside the target and renamed over it, so a session starting meanwhile never reads
// half an entry.
std::string write_replacing(const fs::path& path, const std::string& content) {
    const fs::path temporary = path.string() + ".tmp-" + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno_text("cannot create", temporary, errno);
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temporary.c_str());
            return errno_text("cannot write", temporary, error);
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return errno_text("cannot write", temporary, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return errno_text("cannot replace", path, error);
    }
    return {};
}

std::string add_entry(const fs::path& folder, const std::string& program_path) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return "cannot create " + folder.string() + ": " + error.message();
    const fs::path entry = folder / AUTOSTART_FILE;
    const std::string content = autostart_entry(program_path);
    // Applied at every save; an entry that is already right is left as it is.
    if (file_holds(entry, content))
        return {};
    return write_replacing(entry, content);
}

// A desktop entry string value with its backslash escapes undone.
std::string unescaped_value(const std::string& value) {
    std::string plain;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's':
            plain += ' ';
            break;
        case 'n':
            plain += '\n';
            break;
        case 't':
            plain += '\t';
            break;
        case 'r':
            plain += '\r';
            break;
        case '\\':
            plain += '\\';
            break;
        default:
            plain += '\\';
            plain += next;
        }
    }
    return plain;
}

// The program an Exec value starts: its first argument, quoted or not, with the quoting and
// the doubled percent signs undone.
std::string first_exec_argument(const std::string& exec) {
    std::string argument;
    size_t i = 0;
    if (!exec.empty() && exec[0] == '"') {
        for (i = 1; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size())
                ++i;
            argument += exec[i];
        }
    } else {
        for (; i < exec.size() && exec[i] != ' '; ++i)
            argument += exec[i];
    }
    std::string program;
    for (size_t j = 0; j < argument.size(); ++j) {
        program += argument[j];
        if (argument[j] == '%' && j + 1 < argument.size() && argument[j + 1] == '%')
            ++j;
    }
    return program;
}

// Spaces around a key or a value are no part of it.
std::string without_spaces(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The Exec value of the entry's main group, or nothing when it has none.
std::optional<std::string> exec_value(std::istream& entry) {
    bool main_group = false;
    std::string line;
    while (std::getline(entry, line)) {
        if (!line.empty() && line[0] == '[') {
            main_group = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!main_group || equals == std::string::npos || without_spaces(line.substr(0, equals)) != "Exec")
            continue;
        return unescaped_value(without_spaces(line.substr(equals + 1)));
    }
    return std::nullopt;
}

// Whether the entry at `path` is the one this program writes: its Exec starts `program_path`.
// An entry the user made for something else, under the same name, is none of ours.
bool entry_starts(const fs::path& path, const std::string& program_path) {
    std::ifstream in(path, std::ios::binary);
    if (!in || program_path.empty())
        return false;
    const std::optional<std::string> exec = exec_value(in);
    return exec && first_exec_argument(*exec) == program_path;
}

std::string remove_entry(const fs::path& folder, const std::string& program_path) {
    const fs::path entry = folder / AUTOSTART_FILE;
    if (!entry_starts(entry, program_path))
        return {};
    if (::unlink(entry.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
        return errno_text("cannot remove", entry, errno);
    return {};
}

} // namespace

bool has_startup_list() {
    return true;
}

std::string set_start_at_login(bool enabled, const std::string& program_path) {
    const fs::path config = config_folder();
    if (config.empty())
        return "no home folder to hold the autostart entry";
    const fs::path folder = config / "autostart";
    return enabled ? add_entry(folder, program_path) : remove_entry(folder, program_path);
}

bool starts_at_login(const std::string& program_path) {
    const fs::path config = config_folder();
    return !config.empty() && entry_starts(config / "autostart" / AUTOSTART_FILE, program_path);
}

std::string start_at_login_failure_label() {
    return "Autostart entry error";
}

void set_app_user_model_id(const std::string&) {}

std::string bring_to_foreground(std::uintptr_t) {
    return "foreground window calls are not available on this system";
}

ReplaceRetries replace_retries() {
    return {};
}

bool file_stamp(const std::string& path, FileStamp& stamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    constexpr std::int64_t NS_PER_S = 1000000000;
    stamp.volume = static_cast<std::uint64_t>(info.st_dev);
    stamp.file = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * NS_PER_S + info.st_mtim.tv_nsec;
    stamp.changed = static_cast<std::int64_t>(info.st_ctim.tv_sec) * NS_PER_S + info.st_ctim.tv_nsec;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t now_ns = static_cast<std::int64_t>(now.tv_sec) * NS_PER_S + now.tv_nsec;
    stamp.settled = now_ns - stamp.changed > SETTLED_AFTER_MS * 1000000;
    return true;
}

void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

namespace {

constexpr mode_t OWNER_ONLY_FOLDER = S_IRWXU;
constexpr mode_t OWNER_ONLY_FILE = S_IRUSR | S_IWUSR;

} // namespace

std::string make_folder_private(const std::string& path) {
    if (::chmod(path.c_str(), OWNER_ONLY_FOLDER) != 0)
        return errno_text("cannot restrict", path, errno);
    return {};
}

std::string make_file_private(const std::string& path) {
    if (::chmod(path.c_str(), OWNER_ONLY_FILE) != 0)
        return errno_text("cannot restrict", path, errno);
    return {};
}

std::string make_open_file_private(int descriptor) {
    if (::fchmod(descriptor, OWNER_ONLY_FILE) != 0)
        return std::string("cannot restrict an open file: ") + std::strerror(errno);
    return {};
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // A session started without HOME (a service, a cron job, `env -i`) still belongs to an
    // account, and the account knows its home.
    if (const passwd* entry = getpwuid(getuid()))
        return entry->pw_dir ? entry->pw_dir : "";
    return {};
}

std::string state_folder() {
    // The same rules as for the configuration folder: an unset, empty or relative value does
    // not count.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state && fs::path(state).is_absolute())
        return state;
    const fs::path home = home_folder();
    return home.empty() ? std::string() : (home / ".local" / "state").string();
}

FontSetup::FontSetup() {
    // A system out of threads is no reason to refuse the start: the toolkit's first look-up
    // then sets fontconfig up itself, as it always did.
    try {
        _thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
}

FontSetup::~FontSetup() {
    wait();
}

void FontSetup::wait() {
    if (_thread.joinable())
        _thread.join();
}

void ignore_broken_pipe() {
    // Standard output may be a pipe whose reader has gone (`wispen | head -1`, a log collector
    // that restarted); a diagnostic line must not cost the notes that are not yet saved.
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

// Both ends are non-blocking: the handler must never wait for a reader, and taking the
// requests stops when none is left.
int end_request_pipe[2] = {-1, -1};

void note_end_request(int) {
    const int saved_errno = errno;
    const char request = 1;
    // A full pipe already holds a request the program has yet to take; one more adds nothing.
    [[maybe_unused]] const ssize_t written = write(end_request_pipe[1], &request, 1);
    errno = saved_errno;
}

} // namespace

int catch_end_requests() {
    if (end_request_pipe[0] < 0 && pipe2(end_request_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        end_request_pipe[0] = end_request_pipe[1] = -1;
        return -1;
    }
    for (const int request : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction current {};
        // Started under nohup, or by a shell that wants no interruptions, the program keeps
        // ignoring what it was told to ignore.
        if (sigaction(request, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction catching {};
        catching.sa_handler = note_end_request;
        sigemptyset(&catching.sa_mask);
        // Caught once only: a program too busy to answer still ends at the second request.
        catching.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction(request, &catching, nullptr);
    }
    return end_request_pipe[0];
}

void take_end_requests(int descriptor) {
    char requests[64];
    while (read(descriptor, requests, sizeof requests) > 0) {
    }
}

void end_process(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

bool belongs_to_this_user(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && info.st_uid == geteuid();
}

namespace {

const QString WATCHER_SERVICE = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WATCHER_PATH = QStringLiteral("/StatusNotifierWatcher");
const QString WATCHER_INTERFACE = QStringLiteral("org.kde.StatusNotifierWatcher");
// A watcher that has hung must not hang the program's start with it; one that answers at all
// answers in a few milliseconds.
constexpr int WATCHER_REPLY_MS = 2000;

QDBusMessage host_registered_question() {
    QDBusMessage question = QDBusMessage::createMethodCall(WATCHER_SERVICE, WATCHER_PATH,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
    question << WATCHER_INTERFACE << QStringLiteral("IsStatusNotifierHostRegistered");
    return question;
}

// No watcher on the bus, or one that cannot say, leaves the icon in the classic tray, as it
// leaves the toolkit.
TrayKind kind_from_answer(const QDBusMessage& answer) {
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return TrayKind::classic;
    const QVariant value = answer.arguments().constFirst().value<QDBusVariant>().variant();
    return value.toBool() ? TrayKind::dbus : TrayKind::classic;
}

} // namespace

class TrayKindFollower : public QObject {
    Q_OBJECT

public:
    explicit TrayKindFollower(std::function<void(TrayKind)> changed)
        : _changed(std::move(changed)), _bus(QDBusConnection::sessionBus()) {
        if (!_bus.isConnected())
            return;
        kind = kind_from_answer(_bus.call(host_registered_question(), QDBus::Block, WATCHER_REPLY_MS));
        auto* watcher =
            new QDBusServiceWatcher(WATCHER_SERVICE, _bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayKindFollower::ask_again);
        for (const char* host_signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            _bus.connect(WATCHER_SERVICE, WATCHER_PATH, WATCHER_INTERFACE, QString::fromLatin1(host_signal),
                         this, SLOT(ask_again()));
    }

    TrayKind kind = TrayKind::classic;

private slots:
    // Asked without waiting: the program goes on while a watcher that has just appeared settles.
    void ask_again() {
        const int question = ++_questions;
        auto* pending =
            new QDBusPendingCallWatcher(_bus.asyncCall(host_registered_question(), WATCHER_REPLY_MS), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, question] {
            pending->deleteLater();
            // An answer overtaken by a later question no longer tells how things are.
            if (question == _questions)
                take(kind_from_answer(pending->reply()));
        });
    }

private:
    void take(TrayKind now) {
        if (now == kind)
            return;
        kind = now;
        if (_changed)
            _changed(kind);
    }

    std::function<void(TrayKind)> _changed;
    QDBusConnection _bus;
    int _questions = 0;
};

struct TrayKindWatch::State {
    explicit State(std::function<void(TrayKind)> changed) : follower(std::move(changed)) {}
    TrayKindFollower follower;
};

TrayKindWatch::TrayKindWatch(std::function<void(TrayKind)> changed)
    : _state(std::make_unique<State>(std::move(changed))) {}

TrayKindWatch::~TrayKindWatch() = default;

TrayKind TrayKindWatch::kind() const {
    return _state->follower.kind;
}

} // namespace platform

#include "platform_linux.moc"
