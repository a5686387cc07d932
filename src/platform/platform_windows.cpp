// The platform layer on Windows.
#ifdef _WIN32

#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file's volume and its index on that volume, which names every file
// once (a folder too).
FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool identity_of_handle(HANDLE handle, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return false;
    identity = identity_from(info);
    return true;
}

HANDLE handle_of(FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

// A name spelled so that two Windows spellings of one file compare equal:
// absolute, with backslashes, without "." and ".." components, in upper
// case (the file system ignores case).
std::wstring normal_spelling(const char* name)
{
    std::error_code error;
    fs::path path = fs::absolute(fs::path(name), error);
    if (error)
        path = fs::path(name);
    std::wstring text = path.lexically_normal().make_preferred().wstring();
    while (text.size() > 1 && text.back() == L'\\' && text[text.size() - 2] != L':')
        text.pop_back();
    if (!text.empty())
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Links followed in a row before a chain counts as a loop.
constexpr int most_link_steps = 40;

}  // namespace

bool identity_of_name(const char* name, FileIdentity& identity)
{
    // No access rights are asked for, only the attributes; the backup flag
    // lets a folder be opened too.
    HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool known = identity_of_handle(handle, identity);
    CloseHandle(handle);
    return known;
}

std::string link_target(const char* name)
{
    fs::path path = name;
    for (int step = 0; step <= most_link_steps; ++step) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path.string();
        fs::path content = fs::read_symlink(path, error);
        if (error)
            return path.string();
        path = content.is_absolute() ? content : path.parent_path() / content;
    }
    return std::string();
}

FILE* create_new_file(const char* name, bool& exists)
{
    // msvcrt's fopen knows no "x" mode: the file is made exclusively by
    // the lower-level call, then given a stream.
    int fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    exists = fd < 0 && errno == EEXIST;
    if (fd < 0)
        return nullptr;
    FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
        _unlink(name);
    }
    return file;
}

void use_binary_mode(FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool is_direct_output(const char* name)
{
    // The devices of every folder: NUL, CON and the like in any case (the
    // C library's comparison, which in the "C" locale that the program
    // keeps folds a..z alone), and \\.\ names.
    for (const char* device : {"NUL", "CON", "PRN", "AUX"})
        if (_stricmp(name, device) == 0)
            return true;
    if (std::strncmp(name, "\\\\.\\", 4) == 0)
        return true;
    std::error_code error;
    fs::file_status status = fs::status(name, error);
    return !error && fs::exists(status) && !fs::is_regular_file(status);
}

FILE* open_regular_file(const char* name, FileIdentity& identity, OpenFailure& why)
{
    // Only a file on disk reaches its end: a device such as CON or NUL, a
    // pipe or a folder is refused. Nothing here waits for a writer. The
    // file is read in binary mode, byte for byte as on other systems: the
    // reader removes a CR before a line feed itself, and text mode would
    // end the file at its first Ctrl-Z byte.
    why = OpenFailure::none;
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        // Windows refuses a folder as it refuses a file it may not read.
        DWORD attributes = GetFileAttributesA(name);
        why = errno == EMFILE || errno == ENFILE                                                  ? OpenFailure::too_many_open
              : attributes == INVALID_FILE_ATTRIBUTES                                            ? OpenFailure::missing
              : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0                                     ? OpenFailure::not_regular
                                                                                                 : OpenFailure::unreadable;
        return nullptr;
    }
    HANDLE handle = handle_of(file);
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        std::fclose(file);
        why = OpenFailure::not_regular;
        return nullptr;
    }
    identity = identity_from(info);
    return file;
}

bool identity_of(FILE* file, FileIdentity& identity)
{
    return identity_of_handle(handle_of(file), identity);
}

bool same_file(const char* a, const char* b)
{
    std::string target_a = link_target(a), target_b = link_target(b);
    FileIdentity ia, ib;
    if (identity_of_name(target_a.c_str(), ia) && identity_of_name(target_b.c_str(), ib))
        return ia == ib;
    return normal_spelling(target_a.c_str()) == normal_spelling(target_b.c_str());
}

const std::vector<int>& signals_that_end_a_run()
{
    static const std::vector<int> signals = {SIGINT, SIGTERM, SIGBREAK,
#ifndef MIRK_SANITIZED
                                             SIGABRT, SIGFPE, SIGILL, SIGSEGV,
#endif
    };
    return signals;
}

bool version_of(FILE* file, FileVersion& version)
{
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE handle = handle_of(file);
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return false;
    version = {(uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
               static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime)};
    return true;
}

FILE* open_null_output() { return std::fopen("NUL", "wb"); }

#endif
