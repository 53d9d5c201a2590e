#pragma once

// Lowers the largest file this process may write while it lives, so that a write fails
// half-way as on a full disk; the process ignores the signal such a write raises and sees a
// failed write instead. Only Linux limits the size of a process's files: elsewhere `works()`
// is false, and a test that needs the limit says so instead of passing untried.
#ifdef _WIN32
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long) {}
    static constexpr bool works() { return false; }
};
#else
#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_saved);
        rlimit lowered = _saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &_saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    static constexpr bool works() { return true; }

private:
    rlimit _saved{};
};
#endif

constexpr char NO_FILE_SIZE_LIMIT[] = "this system cannot limit the size of a process's files, so a full disk "
                                      "cannot be played here";
