// The platform layer on POSIX systems (Linux, macOS, the BSDs).
#ifndef _WIN32

#include "platform/platform.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

FileIdentity identity_from(const struct stat& info)
{
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// A path spelled so that two spellings of one file compare equal: the
// real path of an existing file, else the real path of its folder joined
// with its last component, else the spelling itself.
std::string resolved_path(const char* name)
{
    char buffer[PATH_MAX];
    if (realpath(name, buffer) != nullptr)
        return buffer;
    std::string path = name;
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (realpath(folder.c_str(), buffer) != nullptr)
        return std::string(buffer) + "/" + last;
    return path;
}

}  // namespace

FILE* open_regular_file(const char* name, FileIdentity& identity)
{
    // Only a regular file reaches its end: a device such as /dev/zero would
    // give lines for ever, and opening a FIFO would wait for a writer, so
    // the file is opened without waiting and its type checked first.
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "r");
    if (file == nullptr) {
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

bool same_file(const char* a, const char* b)
{
    struct stat sa, sb;
    if (stat(a, &sa) == 0 && stat(b, &sb) == 0)
        return identity_from(sa) == identity_from(sb);
    return resolved_path(a) == resolved_path(b);
}

#endif
