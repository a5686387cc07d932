// The platform functions that follow links and tell where an output goes,
// on Windows, in standard C++: the names of files, links and devices there
// are those std::filesystem knows.
#ifdef _WIN32

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Links followed in a row before a chain counts as a loop.
constexpr int most_link_steps = 40;

bool equal_ignoring_case(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

}  // namespace

bool identity_of_name(const char* name, FileIdentity& identity)
{
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return false;
    bool known = identity_of(file, identity);
    std::fclose(file);
    return known;
}

std::string link_target(const char* name)
{
    fs::path path = name;
    for (int step = 0; step < most_link_steps; ++step) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            break;
        fs::path content = fs::read_symlink(path, error);
        if (error)
            break;
        path = content.is_absolute() ? content : path.parent_path() / content;
    }
    return path.string();
}

bool is_direct_output(const char* name)
{
    // The devices of every folder: NUL, CON and the like, and \\.\ names.
    for (const char* device : {"NUL", "CON", "PRN", "AUX"})
        if (equal_ignoring_case(name, device))
            return true;
    if (std::strncmp(name, "\\\\.\\", 4) == 0)
        return true;
    std::error_code error;
    fs::file_status status = fs::status(name, error);
    return !error && fs::exists(status) && !fs::is_regular_file(status);
}

#endif
