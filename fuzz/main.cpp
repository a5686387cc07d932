// The fuzzing target: runs mirk on its command line, as the program does,
// and turns every broken promise into an abort that the fuzzer records as
// a crash: an exit status other than 0 or 1, or an input file (the source
// and the .asm and .inc files beside it) that the run changed.
//
// The output files may grow to a few megabytes only: a write past that
// fails as on a full device, which mirk must report as an I/O error. So a
// DS of two gigabytes ends quickly, through the path it takes on a small
// disk.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"

extern "C" [[noreturn]] void __real_exit(int status);

namespace {

constexpr rlim_t output_limit = 4 << 20;

struct InputFile {
    std::string name;
    std::string bytes;
};
std::vector<InputFile> inputs;

bool read_whole(const std::string& name, std::string& bytes)
{
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr)
        return false;
    bytes.clear();
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    std::fclose(f);
    return true;
}

bool is_input_name(const std::string& name)
{
    auto ends_with = [&](const char* tail) {
        size_t n = std::strlen(tail);
        return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
    };
    return ends_with(".asm") || ends_with(".inc");
}

// The source named on the command line and the input files beside it in
// the folder of the run.
void remember_inputs(const char* source)
{
    std::vector<std::string> names;
    if (source != nullptr)
        names.push_back(source);
    if (DIR* dir = opendir("."); dir != nullptr) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            struct stat info;
            if (is_input_name(name) && stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                (source == nullptr || name != source))
                names.push_back(name);
        }
        closedir(dir);
    }
    for (const std::string& name : names) {
        InputFile f{name, {}};
        if (read_whole(name, f.bytes))
            inputs.push_back(f);
    }
}

void check_inputs()
{
    for (const InputFile& f : inputs) {
        std::string now;
        if (!read_whole(f.name, now) || now != f.bytes) {
            std::fprintf(stderr, "mirk_fuzz: the run changed the input file %s\n", f.name.c_str());
            std::abort();
        }
    }
}

}  // namespace

extern "C" [[noreturn]] void __wrap_exit(int status)
{
    if (status != 0 && status != 1) {
        std::fprintf(stderr, "mirk_fuzz: exit status %d\n", status);
        std::abort();
    }
    check_inputs();
    __real_exit(status);
}

int main(int argc, char** argv)
{
    remember_inputs(argc > 1 ? argv[1] : nullptr);
    struct rlimit limit = {output_limit, output_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
    std::exit(mirk_main(argc, argv));
}
