// The round trip of the disassembler: an image disassembled, the source
// assembled by the assembler's own entry point as `mirk FILE -O` runs it,
// and the object compared with the image.
#pragma once

#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "disasm/disassembler.h"

namespace roundtrip {

// A folder of its own under TMPDIR, or else under /dev/shm where there is
// one (the round trips write and read two small files each, which a disk
// makes slow), removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        std::error_code ignored;
        if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ignored) && access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = (base / "mirkdis-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path_ = mkdtemp(name.data()) != nullptr ? name.data() : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// While it lives, the console output of the assembler goes to /dev/null.
class QuietConsole {
public:
    QuietConsole()
    {
        std::fflush(stdout);
        saved_ = dup(1);
        FILE* null = std::fopen("/dev/null", "w");
        dup2(fileno(null), 1);
        std::fclose(null);
    }
    ~QuietConsole()
    {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

inline std::vector<uint8_t> read_bytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text(const std::string& name, const std::string& text)
{
    std::ofstream out(name, std::ios::binary);
    out << text;
}

// The object that `mirk NAME -O` writes for source, with the -T option
// type when it is not empty, or empty when the run did not succeed. It
// runs in this process: a run that aborts ends it.
inline std::vector<uint8_t> assemble(const TempFolder& folder, const std::string& source, const std::string& type = "")
{
    std::string name = folder.path() + "/rt";
    write_text(name + ".asm", source);
    std::string program = "mirk", file = name, option = "-O", type_option = "-T" + type;
    char* argv[] = {program.data(), file.data(), option.data(), type_option.data(), nullptr};
    if (mirk_main(type.empty() ? 3 : 4, argv) != 0)
        return {};
    return read_bytes(name + ".obj");
}

// The object mirk writes for bytes at origin: the 16-byte header, then the bytes.
inline std::vector<uint8_t> object_of(const std::vector<uint8_t>& bytes, int32_t origin)
{
    auto n = static_cast<uint32_t>(bytes.size());
    auto o = static_cast<uint32_t>(origin);
    std::vector<uint8_t> obj = {0xFF,
                                0x00,
                                0x06,
                                0x01,
                                0x10,
                                static_cast<uint8_t>(n),
                                static_cast<uint8_t>(n >> 8),
                                static_cast<uint8_t>(n >> 16),
                                static_cast<uint8_t>(o),
                                static_cast<uint8_t>(o >> 8),
                                static_cast<uint8_t>(o >> 16),
                                0xFF,
                                0xFF,
                                0xFF,
                                0x00,
                                0x0F};
    obj.insert(obj.end(), bytes.begin(), bytes.end());
    return obj;
}

inline std::string hex_text(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    return s;
}

// Runs body in a child process, with the console output of the assembler
// left out, and returns what it returns ("" for success). The assembler
// keeps memory from run to run and ends the process when a run aborts, so
// each batch of round trips runs in a process of its own; a child that
// ended without a word is reported with the last source it assembled.
inline std::string in_child(const TempFolder& folder, const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string failure;
        {
            QuietConsole quiet;
            failure = body();
        }
        size_t done = 0;
        while (done < failure.size()) {
            ssize_t k = write(fds[1], failure.data() + done, failure.size() - done);
            if (k <= 0)
                break;
            done += static_cast<size_t>(k);
        }
        _exit(failure.empty() ? 0 : 1);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t k; (k = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(k));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return "no child process";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    if (text.empty()) {
        std::vector<uint8_t> source = read_bytes(folder.path() + "/rt.asm");
        text = "the assembler ended the run of this source:\n" + std::string(source.begin(), source.end());
    }
    return text;
}

}  // namespace roundtrip
