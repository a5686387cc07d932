// The fuzzing target of mirkdis: reads an image, the options and a symbol
// file from one fuzz input as mirkdis does, disassembles it, assembles the
// source with mirk in this process, and aborts, which the fuzzer records
// as a crash, where the source does not give the image back.
//
// The input format: line 1 holds mirkdis's options, split at blanks as a
// shell would without quotes ("..." quotes one argument), without the
// image's name, which the harness adds. When line 2 is "@symbols", the
// lines after it up to a line "@image" are the symbol file, given with
// --symbols; the image is the rest of the input, byte for byte (after
// line 1 when there is no symbol file). For example:
//
//   --layout I --entry 1000H --listing
//   @symbols
//   START 1000H
//   @image
//   :03100000081206CD
//   :00000001FF
//
// An input whose options name an output (-o), a symbol file or a second
// image is skipped; one that mirkdis would refuse (a wrong command line,
// an image or a symbol file that it refuses) is only read. For every
// other input, the properties checked:
// - mirk assembles the source without an error (exit status 0);
// - the object is the image: for a raw image, the header object of its
//   bytes at its origin; for the header, -TB and -TF layouts, the file
//   itself, byte for byte; for -TH and -TZ the file up to the case of its
//   hexadecimal digits and its line ends; for Intel HEX and S-records,
//   which may cut their records anywhere, the file that mirk writes read
//   back holds the same runs of bytes at the same addresses;
// - an image of several pieces gives the same source on one thread as on
//   the threads it asks for;
// and no sanitizer reports anything.
//
// mirk runs in this process as in the harness of mirk (fuzz/main.cpp):
// its calls of exit, malloc, calloc, realloc, free, fopen, fdopen and
// fclose are wrapped by the linker; while it runs, the heap and the
// streams it takes are noted and released after it, and an exit (the one
// exit of an aborted run) returns to the harness. The disassembler is
// built once, before the fork server starts.
//
// Ways to run it (in a folder of its own: the harness writes rt.asm and
// rt.obj there, and refuses a folder that holds anything else; with
// MIRKDIS_FUZZ_FOLDER set, that folder):
//   mirkdis_fuzz                 under afl-fuzz, many inputs per process
//                                (persistent mode: 100000, or as many as
//                                MIRK_FUZZ_LOOP says); outside it, one
//                                input from standard input
//   mirkdis_fuzz FILE...         each input FILE in turn, saying for each
//                                whether it was skipped, refused or
//                                checked; a failed check aborts
//   fuzz/run --disasm SECONDS    builds it and fuzzes it with AFL++ (see
//                                fuzz/run), seeds from fuzz/disasm-seeds,
//                                inputs of up to 32 KiB; an input past
//                                256 KiB is cut there
#include <dirent.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "disasm/command_line.h"
#include "disasm/disassembler.h"
#include "readers/layouts.h"
#include "readers/symbols_file.h"
#include "driver/driver.h"
#include "harness.h"

#ifdef __AFL_FUZZ_TESTCASE_LEN
__AFL_FUZZ_INIT();
#endif

namespace {

constexpr size_t max_input_size = 256 << 10;
constexpr size_t max_arguments = 24;
constexpr unsigned max_threads = 4;
constexpr rlim_t output_limit = 64 << 20;

// ---------------------------------------------------------------- mirk's run

bool read_whole(const char* name, std::string& bytes)
{
    FILE* f = __real_fopen(name, "rb");
    if (f == nullptr)
        return false;
    bytes.clear();
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    __real_fclose(f);
    return true;
}

bool write_whole(const char* name, const std::string& bytes)
{
    FILE* f = __real_fopen(name, "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return __real_fclose(f) == 0 && ok;
}

// The object that `mirk rt -O -Q -TTYPE` writes for source, or "" with
// status set to the run's exit status where it is not 0.
std::string assemble(const std::string& source, const std::string& type, int& status)
{
    std::remove("rt.obj");
    if (!write_whole("rt.asm", source)) {
        std::fputs("mirkdis_fuzz: cannot write rt.asm\n", stderr);
        std::abort();
    }
    std::string program = "mirk", name = "rt", object = "-O", quiet = "-Q", type_option = "-T" + type;
    char* argv[] = {program.data(), name.data(), object.data(), quiet.data(), type_option.data(), nullptr};
    int argc = type.empty() ? 4 : 5;
    run.exit_status = 0;
    run.tracking = run.running = true;
    if (setjmp(run.abort_jump) == 0)
        run.exit_status = mirk_main(argc, argv);
    run.running = false;
    std::fflush(stdout);
    release_run();
    run.tracking = false;
    status = run.exit_status;
    std::string bytes;
    if (status == 0 && !read_whole("rt.obj", bytes))
        status = -1;
    return bytes;
}

// ---------------------------------------------------------------- the input

struct Input {
    std::vector<std::string> options;
    bool has_symbols = false;
    std::string symbols;
    std::string image;
};

Input parse_input(const std::string& text)
{
    Input input;
    size_t end = text.find('\n');
    input.options = split_arguments(text.substr(0, end));
    size_t at = end == std::string::npos ? text.size() : end + 1;
    const std::string mark = "@symbols\n", image_mark = "\n@image\n";
    if (text.compare(at, mark.size(), mark) == 0) {
        input.has_symbols = true;
        at += mark.size();
        size_t stop = text.find(image_mark, at > 0 ? at - 1 : at);
        if (stop == std::string::npos) {
            input.symbols = text.substr(at);
            at = text.size();
        } else {
            input.symbols = text.substr(at, stop + 1 > at ? stop + 1 - at : 0);
            at = stop + image_mark.size();
        }
    }
    input.image = text.substr(std::min(at, text.size()));
    return input;
}

// ---------------------------------------------------------------- the checks

[[noreturn]] void broken(const std::string& what, const std::string& source)
{
    std::fprintf(stderr, "mirkdis_fuzz: %s\n", what.c_str());
    if (!source.empty())
        std::fprintf(stderr, "the source:\n%s", source.c_str());
    std::fflush(stderr);
    std::abort();
}

// The -T type of mirk that writes a layout: "" for the header layout, and
// for a raw image, which is compared with the header object of its bytes.
std::string type_of(FileLayout layout)
{
    char letter = layout ? layout_row(*layout).letter : '\0';
    return letter != '\0' ? std::string(1, letter) : "";
}

// The header object of bytes at origin.
std::string header_object(const std::vector<uint8_t>& bytes, int32_t origin)
{
    auto n = static_cast<uint32_t>(bytes.size());
    auto o = static_cast<uint32_t>(origin);
    const uint8_t head[16] = {0xFF, 0x00, 0x06, 0x01, 0x10, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                              static_cast<uint8_t>(o), static_cast<uint8_t>(o >> 8), static_cast<uint8_t>(o >> 16), 0xFF, 0xFF, 0xFF, 0x00, 0x0F};
    std::string object(reinterpret_cast<const char*>(head), sizeof head);
    object.append(bytes.begin(), bytes.end());
    return object;
}

// Hexadecimal text as mirk writes it: upper-case digits, lines ended by LF.
std::string normal_text(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

bool same_image(const Image& a, const Image& b)
{
    if (a.bytes != b.bytes || a.runs.size() != b.runs.size() || a.end != b.end)
        return false;
    for (size_t k = 0; k < a.runs.size(); ++k)
        if (a.runs[k].address != b.runs[k].address || a.runs[k].size != b.runs[k].size)
            return false;
    return true;
}

const Disassembler& disassembler()
{
    static const Disassembler d;
    return d;
}

enum class Outcome { skipped,
                     refused,
                     checked };

Outcome run_input(const char* data, size_t size)
{
    Input input = parse_input(std::string(data, std::min(size, max_input_size)));
    if (input.options.size() > max_arguments)
        return Outcome::skipped;
    std::vector<std::string> strings = {"mirkdis"};
    strings.insert(strings.end(), input.options.begin(), input.options.end());
    strings.push_back("image");
    if (input.has_symbols) {
        strings.push_back("--symbols");
        strings.push_back("symbols");
    }
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    Arguments a;
    CommandLine line = read_arguments(static_cast<int>(strings.size()), argv.data(), a);
    if (line.kind != CommandLine::run)
        return Outcome::refused;
    if (a.output != nullptr || std::strcmp(a.input, "image") != 0 || (a.symbols != nullptr) != input.has_symbols ||
        (a.symbols != nullptr && std::strcmp(a.symbols, "symbols") != 0))
        return Outcome::skipped;

    const std::vector<uint8_t> file(input.image.begin(), input.image.end());
    Image image;
    if (!a.layout_given && !a.origin_given)
        a.layout = recognised_layout(file);
    if (!read_image(file, a.layout, a.origin, image).empty())
        return Outcome::refused;
    if (input.has_symbols && !read_symbols(std::vector<uint8_t>(input.symbols.begin(), input.symbols.end()), a.options.names).empty())
        return Outcome::refused;
    a.options.threads = std::min(a.options.threads == 0 ? 1 : a.options.threads, max_threads);

    std::string source;
    disassembler().disassemble(image.bytes.data(), image.runs, image.end, a.options, source);
    if (image.bytes.size() > 65536 && a.options.threads > 1) {
        DisassemblyOptions one = a.options;
        one.threads = 1;
        std::string again;
        disassembler().disassemble(image.bytes.data(), image.runs, image.end, one, again);
        if (again != source)
            broken("one thread and " + std::to_string(a.options.threads) + " give different sources", "");
    }

    const std::string type = type_of(image.layout);
    int status = 0;
    std::string object = assemble(source, type, status);
    if (status != 0)
        broken("mirk did not assemble the source: status " + std::to_string(status), source);
    const std::string original(file.begin(), file.end());
    if (!image.layout) {
        if (object != header_object(image.bytes, image.origin))
            broken("the object is not the raw image at its origin", source);
        return Outcome::checked;
    }
    switch (*image.layout) {
    case ObjectLayout::header:
    case ObjectLayout::binary:
    case ObjectLayout::wob:
        if (object != original)
            broken("the object is not the file", source);
        break;
    case ObjectLayout::hex:
    case ObjectLayout::qev:
        if (normal_text(object) != normal_text(original))
            broken("the object is not the file", source);
        break;
    case ObjectLayout::intel_hex:
    case ObjectLayout::srecord: {
        Image back;
        if (std::string why = read_image(std::vector<uint8_t>(object.begin(), object.end()), image.layout, 0, back); !why.empty())
            broken("the object is not read back: " + why, source);
        if (!same_image(back, image))
            broken("the object read back holds other bytes", source);
        break;
    }
    }
    return Outcome::checked;
}

// Makes the current folder (or MIRKDIS_FUZZ_FOLDER) the harness's: one
// that holds nothing but what the harness writes.
void claim_folder()
{
    if (const char* folder = std::getenv("MIRKDIS_FUZZ_FOLDER"); folder != nullptr && chdir(folder) != 0) {
        std::fprintf(stderr, "mirkdis_fuzz: no folder %s\n", folder);
        __real_exit(2);
    }
    DIR* dir = opendir(".");
    bool ours = dir != nullptr;
    while (dir != nullptr && ours) {
        dirent* entry = readdir(dir);
        if (entry == nullptr)
            break;
        const std::string name = entry->d_name;
        ours = name == "." || name == ".." || name == "rt.asm" || name == "rt.obj";
    }
    if (dir != nullptr)
        closedir(dir);
    if (!ours) {
        std::fprintf(stderr, "mirkdis_fuzz: run me in an empty folder: I write rt.asm and rt.obj there\n");
        __real_exit(2);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    struct rlimit limit = {output_limit, output_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
    claim_folder();
    disassembler();
    // mirk's summary is no part of what is checked.
    if (FILE* null = __real_fopen("/dev/null", "w"); null != nullptr) {
        dup2(fileno(null), 1);
        __real_fclose(null);
    }
    if (argc >= 2) {
        const char* const said[] = {"skipped", "refused", "checked"};
        for (int i = 1; i < argc; ++i) {
            std::string bytes;
            if (!read_whole(argv[i], bytes)) {
                std::fprintf(stderr, "mirkdis_fuzz: cannot read %s\n", argv[i]);
                return 2;
            }
            Outcome outcome = run_input(bytes.data(), bytes.size());
            std::fprintf(stderr, "%s: %s\n", argv[i], said[static_cast<int>(outcome)]);
        }
        return 0;
    }
#ifdef __AFL_FUZZ_TESTCASE_LEN
    __AFL_INIT();
    const unsigned char* buffer = __AFL_FUZZ_TESTCASE_BUF;
    const char* loop = std::getenv("MIRK_FUZZ_LOOP");
    unsigned inputs_per_process = loop != nullptr ? static_cast<unsigned>(std::atol(loop)) : 100000;
    while (__AFL_LOOP(std::max(inputs_per_process, 1u))) {
        size_t size = static_cast<size_t>(__AFL_FUZZ_TESTCASE_LEN);
        run_input(reinterpret_cast<const char*>(buffer), size);
    }
#else
    std::string bytes;
    char chunk[65536];
    for (ssize_t n; (n = read(0, chunk, sizeof chunk)) > 0 && bytes.size() < max_input_size;)
        bytes.append(chunk, static_cast<size_t>(n));
    run_input(bytes.data(), bytes.size());
#endif
    return 0;
}
