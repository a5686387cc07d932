#include "disasm/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "readers/symbols_file.h"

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

bool address_argument(const char* option, const char* text, int32_t& value, std::string& why)
{
    if (parse_address(text, value))
        return true;
    why = std::string(option) + ": \"" + text + "\" is no address";
    return false;
}

bool threads_argument(const char* text, unsigned& threads, std::string& why)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long n = text[0] >= '0' && text[0] <= '9' ? std::strtoull(text, &end, 10) : 0;
    if (end == nullptr || *end != '\0' || errno != 0 || n == 0 || n > std::numeric_limits<unsigned>::max()) {
        why = std::string("--threads: \"") + text + "\" is no number of threads from 1 up";
        return false;
    }
    threads = static_cast<unsigned>(n);
    return true;
}

bool data_argument(const char* text, AddressRange& range, std::string& why)
{
    const char* dash = std::strchr(text, '-');
    if (dash == nullptr) {
        why = std::string("--data: \"") + text + "\" is not START-END";
        return false;
    }
    std::string first(text, static_cast<size_t>(dash - text));
    if (!address_argument("--data", first.c_str(), range.first, why) || !address_argument("--data", dash + 1, range.last, why))
        return false;
    if (range.last < range.first) {
        why = std::string("--data: \"") + text + "\" ends before it starts";
        return false;
    }
    return true;
}

std::string hex_address(int32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06Xh", static_cast<unsigned>(v));
    return text;
}

}  // namespace

void print_usage(FILE* to)
{
    std::fputs(usage_before_layouts, to);
    std::fprintf(to, "  --layout NAME      FILE is in layout NAME: %s\n", layout_choices("                     ").c_str());
    std::fputs(usage_after_layouts, to);
}

CommandLine read_arguments(int argc, char** argv, Arguments& a)
{
    CommandLine bad{CommandLine::bad_value, {}};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = nullptr;
        bool takes_value = arg == "-o" || arg == "--origin" || arg == "--layout" || arg == "--symbols" || arg == "--entry" ||
                           arg == "--data" || arg == "--threads";
        if (takes_value) {
            if (i + 1 >= argc)
                return {CommandLine::bad_value, arg + " needs a value"};
            value = argv[++i];
        }
        if (arg == "-o") {
            a.output = value;
        } else if (arg == "--origin") {
            if (!address_argument("--origin", value, a.origin, bad.message))
                return bad;
            a.origin_given = true;
        } else if (arg == "--layout") {
            if (!layout_named(value, a.layout))
                return {CommandLine::bad_value, std::string("--layout: \"") + value + "\" is none of " + layout_names()};
            a.layout_given = true;
        } else if (arg == "--listing") {
            a.options.listing = true;
        } else if (arg == "--symbols") {
            a.symbols = value;
        } else if (arg == "--entry") {
            int32_t entry = 0;
            if (!address_argument("--entry", value, entry, bad.message))
                return bad;
            a.options.entries.push_back(entry);
        } else if (arg == "--data") {
            AddressRange range{0, 0};
            if (!data_argument(value, range, bad.message))
                return bad;
            a.options.data.push_back(range);
        } else if (arg == "--threads") {
            if (!threads_argument(value, a.options.threads, bad.message))
                return bad;
        } else if (arg == "-h" || arg == "--help") {
            return {CommandLine::help, {}};
        } else if (arg == "--version") {
            return {CommandLine::version, {}};
        } else if (arg.size() > 1 && arg[0] == '-') {
            return {CommandLine::wrong, "unknown option " + arg};
        } else if (a.input == nullptr) {
            a.input = argv[i];
        } else {
            return {CommandLine::wrong, {}};
        }
    }
    if (a.input == nullptr)
        return {CommandLine::wrong, {}};
    return {CommandLine::run, {}};
}

std::vector<std::string> entries_outside(const std::vector<ImageRun>& runs, const std::vector<int32_t>& entries)
{
    std::vector<std::string> notes;
    for (int32_t e : entries) {
        bool inside = false;
        for (const ImageRun& r : runs)
            inside = inside || (e >= r.address && static_cast<int64_t>(e) - r.address < static_cast<int64_t>(r.size));
        if (!inside)
            notes.push_back("--entry " + hex_address(e) + " lies outside the image: no code is decoded from it");
    }
    return notes;
}
