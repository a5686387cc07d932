// mirkdis: turns an SC62015 byte image back into mirk source that
// assembles to the same bytes at the same addresses.
//
// The source is written as mirk writes its object file (report's object
// place): to a temporary file beside the target, put in place at the end.
// Every failure, one for want of memory included, ends through report's
// one exit, which removes that file and leaves the old one untouched.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "disasm/disassembler.h"
#include "disasm/layouts.h"
#include "disasm/symbols_file.h"
#include "disasm/threads.h"
#include "report/report.h"

namespace {

// The usage text, around the lines of --layout, whose names of the layouts
// come from mirk's table of them.
constexpr char usage_before_layouts[] =
    "usage: mirkdis [options] FILE\n"
    "  -o FILE            write the source to FILE instead of standard output\n"
    "  --origin ADDR      FILE is a raw image that starts at ADDR\n";
constexpr char usage_after_layouts[] =
    "  --listing          add the address and bytes of every line as a comment\n"
    "  --symbols FILE     names for addresses: mirk's symbol list, or NAME ADDR lines\n"
    "  --entry ADDR       decode only the code reached from ADDR (repeatable)\n"
    "  --data START-END   write the addresses START to END as data\n"
    "  --threads N        decode a large image on N threads (default: the CPUs\n"
    "                     that mirkdis may run on, up to 8)\n"
    "  --version          print the version\n";

void print_usage(FILE* to)
{
    std::fputs(usage_before_layouts, to);
    std::fprintf(to, "  --layout NAME      FILE is in layout NAME: %s\n", layout_choices("                     ").c_str());
    std::fputs(usage_after_layouts, to);
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "mirkdis: %s\n", message.c_str());
    abort_run();
}

[[noreturn]] void usage()
{
    print_usage(stderr);
    std::exit(2);
}

// The new handler. A helper thread leaves the failure to the thread that
// writes the source, which then comes here itself.
void out_of_memory_exit()
{
    if (Crew::on_helper_thread())
        Crew::hand_failure_to_owner();
    std::fputs("mirkdis: out of memory\n", stderr);
    abort_run();
}

// The contents of a file: read in one go into a buffer of its size where
// the size is known, and as they come where it is not (a pipe).
bool read_file(const char* name, std::vector<uint8_t>& out)
{
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr)
        return false;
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
    return ok;
}

int32_t address_argument(const char* option, const char* text)
{
    int32_t value = 0;
    if (!parse_address(text, value))
        fail(std::string(option) + ": \"" + text + "\" is no address");
    return value;
}

unsigned threads_argument(const char* text)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long n = text[0] >= '0' && text[0] <= '9' ? std::strtoull(text, &end, 10) : 0;
    if (end == nullptr || *end != '\0' || errno != 0 || n == 0 || n > std::numeric_limits<unsigned>::max())
        fail(std::string("--threads: \"") + text + "\" is no number of threads from 1 up");
    return static_cast<unsigned>(n);
}

AddressRange data_argument(const char* text)
{
    const char* dash = std::strchr(text, '-');
    if (dash == nullptr)
        fail(std::string("--data: \"") + text + "\" is not START-END");
    std::string first(text, static_cast<size_t>(dash - text));
    AddressRange range{address_argument("--data", first.c_str()), address_argument("--data", dash + 1)};
    if (range.last < range.first)
        fail(std::string("--data: \"") + text + "\" ends before it starts");
    return range;
}

struct Arguments {
    const char* input = nullptr;
    const char* output = nullptr;
    const char* symbols = nullptr;
    FileLayout layout = raw_bytes;
    bool layout_given = false;
    bool origin_given = false;
    int32_t origin = 0;
    DisassemblyOptions options;
};

// Reads the command line into a; false when it asked for the help or the
// version, which have then been printed.
bool read_arguments(int argc, char** argv, Arguments& a)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "-o") {
            a.output = value();
        } else if (arg == "--origin") {
            a.origin = address_argument("--origin", value());
            a.origin_given = true;
        } else if (arg == "--layout") {
            std::string name = value();
            if (!layout_named(name, a.layout))
                fail("--layout: \"" + name + "\" is none of " + layout_names());
            a.layout_given = true;
        } else if (arg == "--listing") {
            a.options.listing = true;
        } else if (arg == "--symbols") {
            a.symbols = value();
        } else if (arg == "--entry") {
            a.options.entries.push_back(address_argument("--entry", value()));
        } else if (arg == "--data") {
            a.options.data.push_back(data_argument(value()));
        } else if (arg == "--threads") {
            a.options.threads = threads_argument(value());
        } else if (arg == "-h" || arg == "--help") {
            print_usage(stdout);
            return false;
        } else if (arg == "--version") {
            std::printf("mirkdis %s\n", MIRK_VERSION);
            return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "mirkdis: unknown option %s\n", arg.c_str());
            usage();
        } else if (a.input == nullptr) {
            a.input = argv[i];
        } else {
            usage();
        }
    }
    if (a.input == nullptr)
        usage();
    return true;
}

// The image of the input file, and the names of the symbol file.
void read_inputs(Arguments& a, Image& image)
{
    std::vector<uint8_t> file;
    if (!read_file(a.input, file))
        fail(std::string("cannot read ") + a.input);
    // Without --layout the contents tell the layout; with --origin alone
    // the file is the bytes alone.
    if (!a.layout_given && !a.origin_given)
        a.layout = recognised_layout(file);
    if (std::string why = read_image(std::move(file), a.layout, a.origin, image); !why.empty())
        fail(std::string(a.input) + ": " + why);
    if (!image.note.empty())
        std::fprintf(stderr, "mirkdis: %s: %s\n", a.input, image.note.c_str());
    if (a.symbols != nullptr) {
        std::vector<uint8_t> text;
        if (!read_file(a.symbols, text))
            fail(std::string("cannot read ") + a.symbols);
        if (std::string why = read_symbols(text, a.options.names); !why.empty())
            fail(std::string(a.symbols) + ": " + why);
    }
}

// Writes the source to the output file, or to the standard output.
void write_output(const Arguments& a, const Image& image)
{
    Disassembler disassembler;
    FILE* out = stdout;
    if (a.output != nullptr) {
        out = create_output(object_place, a.output);
        if (out == nullptr)
            fail(std::string("cannot create ") + a.output);
        object_file = out;
    }
    bool written = disassembler.disassemble(image.bytes.data(), image.runs, image.end, a.options, out);
    written = std::fflush(out) == 0 && std::ferror(out) == 0 && written;
    if (a.output != nullptr) {
        object_file = nullptr;
        written = std::fclose(out) == 0 && written;
        written = written && put_output_in_place(object_place);
    }
    if (!written)
        fail(std::string("cannot write ") + (a.output != nullptr ? a.output : "the standard output"));
}

}  // namespace

int main(int argc, char** argv)
{
    std::set_new_handler(out_of_memory_exit);
    Arguments arguments;
    if (!read_arguments(argc, argv, arguments))
        return 0;
    install_signal_cleanup();
    Image image;
    read_inputs(arguments, image);
    write_output(arguments, image);
    return 0;
}
