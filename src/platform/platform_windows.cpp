// The platform layer on Windows.
#ifdef _WIN32

#include "platform/platform.h"

#include <io.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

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

// The identity of the file or folder that a name stands for; false when
// there is none.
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

}  // namespace

FILE* open_regular_file(const char* name, FileIdentity& identity)
{
    // Only a file on disk reaches its end: a device such as CON or NUL, a
    // pipe or a folder is refused. Nothing here waits for a writer. The
    // file is read in binary mode, byte for byte as on other systems: the
    // reader removes a CR before a line feed itself, and text mode would
    // end the file at its first Ctrl-Z byte.
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return nullptr;
    HANDLE handle = handle_of(file);
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        std::fclose(file);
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
    FileIdentity ia, ib;
    if (identity_of_name(a, ia) && identity_of_name(b, ib))
        return ia == ib;
    return normal_spelling(a) == normal_spelling(b);
}

#endif
