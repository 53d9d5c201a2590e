#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Everything this program needs from the operating system beyond Qt. One implementation per
// system, chosen at build time; nothing outside this seam asks which system it runs on.
// Strings are UTF-8. The Windows implementation stays free of Qt so that it can be
// syntax-checked with a cross compiler.
namespace platform {

// Whether this system has a per-user list of programs started at log-in.
bool has_startup_list();

// Adds (`enabled`) or removes the program, started as `program_path` (absolute, links
// resolved), in the per-user start-at-login list. Removing an absent entry is no error. Where
// the list is a folder of entries the user may write as well (Linux), only the entry that
// starts `program_path` is removed; one the user made for something else stays.
// Returns a description of the failure, or an empty string on success (and where there is no
// such list).
std::string set_start_at_login(bool enabled, const std::string& program_path);

// Whether the per-user start-at-login list starts `program_path` now, as
// set_start_at_login(true, program_path) leaves it.
bool starts_at_login(const std::string& program_path);

// The words a failure of set_start_at_login is reported under, naming the list as the user
// knows it on this system: the registry on Windows, the autostart entry elsewhere.
std::string start_at_login_failure_label();

// Gives the process an explicit application identity for the task bar; failures are ignored.
void set_app_user_model_id(const std::string& id);

// Shows and brings a native top-level window to the front, restored when it was minimized.
// Returns a description of the failure (including that the calls do not exist on this
// system), or an empty string.
std::string bring_to_foreground(std::uintptr_t native_window);

// How the desktop's system tray passes on a click on the program's icon.
enum class TrayKind {
    // Windows and the XEmbed trays of X11: a single click and a double click arrive apart.
    classic,
    // A tray host on the session bus (StatusNotifierItem): the host sends its primary click as
    // the icon's activation, which the toolkit reports as a single click; no double click can
    // arrive.
    dbus,
};

// Follows which kind of tray the program's icon lives in, judged as the toolkit judges it: a
// tray on the session bus when a status-notifier watcher is there with a host registered.
// Asked when the watch is made, which is when the icon is shown, and asked again whenever the
// watcher or its host appears on the bus or leaves it; `changed` gets each new kind, on the
// thread that made the watch. Where no such tray exists (Windows), the kind is always classic.
class TrayKindWatch {
public:
    explicit TrayKindWatch(std::function<void(TrayKind)> changed = {});
    ~TrayKindWatch();
    TrayKindWatch(const TrayKindWatch&) = delete;
    TrayKindWatch& operator=(const TrayKindWatch&) = delete;

    TrayKind kind() const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

// One version of a file as the system knows it: which file it is and what the system changes
// whenever its content or its identity changes. Two equal stamps of one path mean that nothing
// wrote or replaced the file in between; the change time cannot be set back by any program.
struct FileStamp {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // in the system's own units
    std::int64_t changed = 0;
    // Whether the change time lay well in the past when the stamp was taken. File times move
    // in steps of the system's clock, so a write in the same step as the last one can leave
    // an equal stamp; a stamp taken when its change time was already older than that can not.
    bool settled = false;
    bool operator==(const FileStamp& other) const {
        return volume == other.volume && file == other.file && size == other.size &&
               modified == other.modified && changed == other.changed;
    }
};

// How long after its last change a file's stamp counts as settled: many steps of any system's
// file-time clock, and still far shorter than the time between two saves.
constexpr std::int64_t SETTLED_AFTER_MS = 200;

// The stamp of the file at `path`; false when there is no such file or it cannot be looked at.
bool file_stamp(const std::string& path, FileStamp& stamp);

// Makes a rename inside `folder` durable; does nothing where that is not needed.
void sync_folder(const std::string& folder);

// How often, and how far apart, the replacement of a file by a freshly written copy is tried
// again after the system refused it. On Windows another program (a cloud drive's client, a
// virus scanner, the search indexer) may hold the old file open for a moment, and the
// replacement is refused until it lets go. Elsewhere nothing that waiting would change can
// refuse it, so it is not tried again.
struct ReplaceRetries {
    int times = 0;
    int apart_ms = 0;
};
ReplaceRetries replace_retries();

// Keeps what the program writes for the user to that user alone, whatever the process's umask:
// where files have modes, the folder at `path` becomes readable by its owner only (0700), and
// so does a file (0600), named or open. Where the system keeps a user's own folders to that
// user already (the per-user access lists of Windows' profile folders, which every new file in
// them inherits), nothing is changed. Each returns a description of the failure, or an empty
// string.
std::string make_folder_private(const std::string& path);
std::string make_file_private(const std::string& path);
std::string make_open_file_private(int descriptor);

// The user's home folder: as the environment names it, or else as the system's account
// records give it; empty when neither knows one.
std::string home_folder();

// The folder in which the user's programs keep what must outlive a log-out and a restart but
// is no document of the user's: $XDG_STATE_HOME when it names an absolute path, else
// .local/state in the home folder (Linux); %LOCALAPPDATA% (Windows). Empty when none is known.
// Nothing is created.
std::string state_folder();

// Makes a write to a pipe or socket whose reader has gone fail with an error rather than end
// the process; does nothing where such a write never ends it.
void ignore_broken_pipe();

// Runs the one-time set-up of the system's font library on a thread of its own, so that it
// overlaps the rest of the program's start instead of holding up its first window. On Linux
// that is fontconfig reading its configuration and listing the installed fonts, which every
// process pays for before it draws its first text, and which needs nothing of the toolkit. The
// toolkit must not look up a font before wait() returns: a lookup that finds the set-up still
// running does the whole set-up again beside it. Nothing may change the environment meanwhile
// either, since the set-up reads it. Where the font library has no such separate set-up
// (Windows), nothing runs. Destroying it waits too.
class FontSetup {
public:
    FontSetup();
    ~FontSetup();
    FontSetup(const FontSetup&) = delete;
    FontSetup& operator=(const FontSetup&) = delete;

    void wait();

private:
    std::thread _thread;
};

// Catches the system's requests to end the process: SIGTERM (a log-out, a shutdown, `kill`),
// SIGHUP (the terminal it was started from has gone) and SIGINT (Ctrl+C there), each unless
// it is ignored already. Instead of ending the process there and then, a request becomes a
// byte to read on the returned descriptor, so that the program can save first; the next
// request of the same kind ends it at once, as before. Returns -1 where the system asks only
// through the desktop session, or when the descriptor cannot be made.
int catch_end_requests();

// Reads away the requests waiting on the descriptor that catch_end_requests gave.
void take_end_requests(int descriptor);

// Ends the process at once with `status` once standard output is flushed, running nothing more
// of the program or of its libraries. On Windows that leaves out the libraries' own clean-up
// as well, which ExitProcess runs after it has killed every other thread: a lock that a killed
// thread held stays taken, and a clean-up that waits for it never returns.
[[noreturn]] void end_process(int status);

// Whether the file or folder at `path` itself (a link is not followed) belongs to the user this
// process runs as. A folder that other users can write into, such as the shared temporary
// folder, may hold names that someone else put there.
bool belongs_to_this_user(const std::string& path);

} // namespace platform
