// mirkdis: turns an SC62015 byte image back into mirk source that
// assembles to the same bytes at the same addresses.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "disasm/layouts.h"
#include "disasm/symbols_file.h"
#include "encode/decode.h"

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
    "  --data START-END   write the addresses START to END as data\n";

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "mirkdis: %s\n", message.c_str());
    std::exit(1);
}

void print_usage(FILE* to)
{
    std::fputs(usage_before_layouts, to);
    std::fprintf(to, "  --layout NAME      FILE is in layout NAME: %s\n", layout_choices("                     ").c_str());
    std::fputs(usage_after_layouts, to);
}

[[noreturn]] void usage()
{
    print_usage(stderr);
    std::exit(2);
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

}  // namespace

int main(int argc, char** argv)
{
    const char* input = nullptr;
    const char* output = nullptr;
    const char* symbols = nullptr;
    FileLayout layout = raw_bytes;
    bool layout_given = false;
    bool origin_given = false;
    int32_t origin = 0;
    DisassemblyOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "-o") {
            output = value();
        } else if (a == "--origin") {
            origin = address_argument("--origin", value());
            origin_given = true;
        } else if (a == "--layout") {
            std::string name = value();
            if (!layout_named(name, layout))
                fail("--layout: \"" + name + "\" is none of " + layout_names());
            layout_given = true;
        } else if (a == "--listing") {
            options.listing = true;
        } else if (a == "--symbols") {
            symbols = value();
        } else if (a == "--entry") {
            options.entries.push_back(address_argument("--entry", value()));
        } else if (a == "--data") {
            const char* text = value();
            const char* dash = std::strchr(text, '-');
            if (dash == nullptr)
                fail(std::string("--data: \"") + text + "\" is not START-END");
            std::string first(text, static_cast<size_t>(dash - text));
            AddressRange range{address_argument("--data", first.c_str()), address_argument("--data", dash + 1)};
            if (range.last < range.first)
                fail(std::string("--data: \"") + text + "\" ends before it starts");
            options.data.push_back(range);
        } else if (a == "-h" || a == "--help") {
            print_usage(stdout);
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "mirkdis: unknown option %s\n", a.c_str());
            usage();
        } else if (input == nullptr) {
            input = argv[i];
        } else {
            usage();
        }
    }
    if (input == nullptr)
        usage();

    std::vector<uint8_t> file;
    if (!read_file(input, file))
        fail(std::string("cannot read ") + input);
    // Without --layout the contents tell the layout; with --origin alone
    // the file is the bytes alone.
    if (!layout_given && !origin_given)
        layout = recognised_layout(file);
    Image image;
    if (std::string why = read_image(std::move(file), layout, origin, image); !why.empty())
        fail(std::string(input) + ": " + why);
    if (!image.note.empty())
        std::fprintf(stderr, "mirkdis: %s: %s\n", input, image.note.c_str());
    if (symbols != nullptr) {
        std::vector<uint8_t> text;
        if (!read_file(symbols, text))
            fail(std::string("cannot read ") + symbols);
        if (std::string why = read_symbols(text, options.names); !why.empty())
            fail(std::string(symbols) + ": " + why);
    }

    Decoder decoder;
    FILE* out = stdout;
    if (output != nullptr && (out = std::fopen(output, "wb")) == nullptr)
        fail(std::string("cannot create ") + output);
    bool written = decoder.disassemble(image.bytes.data(), image.runs, image.end, options, out);
    if (!written || std::fflush(out) != 0 || (output != nullptr && std::fclose(out) != 0))
        fail(std::string("cannot write ") + (output != nullptr ? output : "the standard output"));
    return 0;
}
