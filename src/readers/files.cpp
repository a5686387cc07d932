// Reading a whole input file.
#include "readers/files.h"

#include <cstdio>
#include <filesystem>

std::string read_whole_file(const char* name, std::vector<uint8_t>& out)
{
    std::error_code error;
    if (std::filesystem::is_directory(name, error))
        return std::string(name) + " is a folder, not a file";
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr)
        return std::string("cannot read ") + name;
    long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        size = 0;
        std::clearerr(f);
    }
    out.resize(static_cast<size_t>(size));
    size_t used = std::fread(out.data(), 1, out.size(), f);
    out.resize(used);
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok ? "" : std::string("cannot read ") + name;
}
