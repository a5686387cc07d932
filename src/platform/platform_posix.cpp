// The platform layer on POSIX systems (Linux, macOS, the BSDs).
#ifndef _WIN32

#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

FileIdentity identity_from(const struct stat& info)
{
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// The folder part of path, up to and including its last '/'; empty when
// it has none.
std::string folder_part(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The real path of the folder of path joined with its last component, or
// path itself when the folder has no real path: the spelling of a file
// that need not exist.
std::string resolved_folder_spelling(const std::string& path)
{
    char buffer[PATH_MAX];
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (realpath(folder.c_str(), buffer) == nullptr)
        return path;
    std::string spelling = buffer;
    if (spelling.back() != '/')
        spelling += '/';
    return spelling + last;
}

// A path spelled so that two spellings of one file compare equal: the
// real path of an existing file, else the resolved folder spelling of the
// name its links lead to.
std::string resolved_path(const char* name)
{
    char buffer[PATH_MAX];
    if (realpath(name, buffer) != nullptr)
        return buffer;
    return resolved_folder_spelling(link_target(name));
}

// Links followed in a row before a chain counts as a loop, as the system
// itself counts when it opens a name.
constexpr int most_link_steps = 40;

// The name that the link path holds, taken from the link's folder when it
// is relative; path itself when it is no link.
std::string follow_link(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char content[PATH_MAX];
    ssize_t length = readlink(path.c_str(), content, sizeof content - 1);
    if (length <= 0)
        return path;
    content[length] = '\0';
    return content[0] == '/' ? std::string(content) : folder_part(path) + content;
}

// Whether path, spelled from the root, is one of the names the system
// gives its open streams (/dev/stdout, /dev/fd/N, /proc/self/fd/N). Other
// names under /dev are devices, which are no regular files, or files like
// those of /dev/shm, which are.
bool is_stream_name(const std::string& path)
{
    for (const char* name : {"/dev/stdin", "/dev/stdout", "/dev/stderr"})
        if (path == name)
            return true;
    return path.rfind("/dev/fd/", 0) == 0 ||
           (path.rfind("/proc/", 0) == 0 && path.find("/fd/", sizeof "/proc/" - 1) != std::string::npos);
}

}  // namespace

FILE* open_regular_file(const char* name, FileIdentity& identity, OpenFailure& why)
{
    // Only a regular file reaches its end: a device such as /dev/zero would
    // give lines for ever, and opening a FIFO would wait for a writer, so
    // the file is opened without waiting and its type checked first.
    why = OpenFailure::none;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == EMFILE || errno == ENFILE             ? OpenFailure::too_many_open
              : errno == EACCES || errno == EPERM            ? OpenFailure::unreadable
              : errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? OpenFailure::missing
                                                             : OpenFailure::unreadable;
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        why = OpenFailure::not_regular;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "r");
    if (file == nullptr) {
        why = errno == EMFILE || errno == ENFILE ? OpenFailure::too_many_open : OpenFailure::unreadable;
        close(fd);
        return nullptr;
    }
    identity = identity_from(info);
    return file;
}

bool identity_of(FILE* file, FileIdentity& identity)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return false;
    identity = identity_from(info);
    return true;
}

bool identity_of_name(const char* name, FileIdentity& identity)
{
    struct stat info;
    if (stat(name, &info) != 0)
        return false;
    identity = identity_from(info);
    return true;
}

std::string link_target(const char* name)
{
    std::string path = name;
    for (int step = 0; step <= most_link_steps; ++step) {
        std::string next = follow_link(path);
        if (next == path)
            return path;
        path = next;
    }
    return std::string();
}

FILE* create_new_file(const char* name, bool& exists)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    exists = fd < 0 && errno == EEXIST;
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(name);
    }
    return file;
}

bool is_direct_output(const char* name)
{
    struct stat info;
    if (stat(name, &info) == 0 && !S_ISREG(info.st_mode))
        return true;
    // /dev/stdout and /dev/fd/N lead through links to whatever the stream
    // is open on, a regular file too: such a name is written to as it is.
    std::string path = name;
    for (int step = 0; step < most_link_steps; ++step) {
        if (is_stream_name(path[0] == '/' ? path : resolved_folder_spelling(path)))
            return true;
        std::string next = follow_link(path);
        if (next == path)
            break;
        path = next;
    }
    return false;
}

void use_binary_mode(FILE*) {}

bool same_file(const char* a, const char* b)
{
    struct stat sa, sb;
    if (stat(a, &sa) == 0 && stat(b, &sb) == 0)
        return identity_from(sa) == identity_from(sb);
    return resolved_path(a) == resolved_path(b);
}

const std::vector<int>& signals_that_end_a_run()
{
    static const std::vector<int> signals = [] {
        std::vector<int> list = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
                                 SIGPOLL,
#endif
#ifdef SIGPWR
                                 SIGPWR,
#endif
#ifdef SIGSTKFLT
                                 SIGSTKFLT,
#endif
#ifndef MIRK_SANITIZED
                                 // A fault ends the run too; a build with the sanitizers leaves
                                 // these to them, for their reports.
                                 SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS,
#endif
        };
#ifdef SIGRTMIN
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
            list.push_back(s);
#endif
        return list;
    }();
    return signals;
}

bool version_of(FILE* file, FileVersion& version)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return false;
#ifdef __APPLE__
    const struct timespec& changed = info.st_mtimespec;
#else
    const struct timespec& changed = info.st_mtim;
#endif
    version = {static_cast<uint64_t>(info.st_size), int64_t{changed.tv_sec} * 1000000000 + changed.tv_nsec};
    return true;
}

FILE* open_null_output() { return std::fopen("/dev/null", "wb"); }

#endif
