// mirksim: runs SC62015 code on the desktop, loaded from what mirk writes,
// and checks what it did. Exit status: 0 when the run ended well and every
// expectation held, 1 when one failed, 2 for a wrong command line, bad
// input, or a run stopped by bytes that are no instruction or by memory
// that holds nothing.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "readers/files.h"
#include "readers/layouts.h"
#include "readers/symbols_file.h"
#include "sim/session.h"
#include "sim/state_file.h"
#include "sim/test_file.h"

namespace {

const char usage_text[] =
    "usage: mirksim [options] FILE\n"
    "Runs SC62015 code: FILE is an object in a layout that mirk writes, or raw\n"
    "bytes with --origin.\n"
    "  --layout NAME        read FILE in this layout (%s)\n"
    "  --origin ADDR        FILE is raw bytes, loaded at ADDR\n"
    "  --load FILE@ADDR     also load FILE's raw bytes at ADDR (--load FILE: an object at its origin)\n"
    "  --fill BYTE          what memory outside the images reads (default 0)\n"
    "  --symbols FILE       names for addresses: a mirk -S listing or NAME ADDR lines\n"
    "  --state-in FILE      set the machine state from a JSON state file\n"
    "  --state-out FILE     write the machine state after the run\n"
    "  --reg NAME=VALUE     set A, B, BA, IL, IH, I, X, Y, U, S, PC, or the flag C or Z\n"
    "  --iram ADDR=BYTES    set internal RAM from ADDR (BYTES: hex, 2 digits a byte)\n"
    "  --mem ADDR=BYTES     set memory from ADDR\n"
    "  --entry ADDR         start there (default: the origin)\n"
    "  --call ROUTINE       call ROUTINE; its RET or RETF ends the run\n"
    "  --until ADDR         end the run before the instruction at ADDR\n"
    "  --steps N            end the run after N instructions\n"
    "  --stub ADDR          a routine at ADDR returns at once\n"
    "  --cycles             count the states of the run\n"
    "  --expect NAME=VALUE  expect a register or flag after the run\n"
    "  --expect-mem ADDR=BYTES   expect memory to hold BYTES\n"
    "  --expect-iram ADDR=BYTES  expect internal RAM to hold BYTES\n"
    "  --test FILE          run the cases of FILE, one a line: NAME: OPTIONS\n"
    "  --tap                the results of --test in TAP\n"
    "  --quiet              print nothing but failures and errors\n"
    "  --help, --version\n"
    "Numbers: 0B8000H, $B8000, 0xB8000 or decimal; a name of --symbols for an address.\n";

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "mirksim: %s\n", message.c_str());
    std::exit(2);
}

void read_file(const std::string& name, std::vector<uint8_t>& out)
{
    if (std::string why = read_whole_file(name.c_str(), out); !why.empty())
        fail(why);
}

struct Options {
    std::string input;
    FileLayout layout = raw_bytes;
    bool layout_given = false;
    std::optional<uint32_t> origin;
    std::vector<std::string> loads;
    int fill = -1;
    std::string symbols, state_in, state_out, test;
    bool cycles = false, tap = false, quiet = false;
    std::vector<std::string> run_args;  // the options of the run, read once the symbols are known
};

Options read_options(int argc, char** argv)
{
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    Symbols none;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        auto value = [&]() -> const std::string& {
            if (k + 1 >= args.size())
                fail(a + " needs a value");
            return args[++k];
        };
        if (a == "--help" || a == "-h") {
            std::printf(usage_text, layout_names().c_str());
            std::exit(0);
        } else if (a == "--version") {
            std::printf("mirksim %s\n", MIRK_VERSION);
            std::exit(0);
        } else if (a == "--layout") {
            const std::string& name = value();
            if (!layout_named(name, o.layout))
                fail("--layout " + name + ": no such layout (" + layout_names() + ")");
            o.layout_given = true;
        } else if (a == "--origin") {
            const std::string& text = value();
            uint32_t at = 0;
            if (std::string why = read_number(text, none, address_mask, at); !why.empty())
                fail("--origin " + why);
            o.origin = at;
        } else if (a == "--load") {
            o.loads.push_back(value());
        } else if (a == "--fill") {
            const std::string& text = value();
            uint32_t b = 0;
            if (std::string why = read_number(text, none, 0xFF, b); !why.empty())
                fail("--fill " + why);
            o.fill = static_cast<int>(b);
        } else if (a == "--symbols") {
            o.symbols = value();
        } else if (a == "--state-in") {
            o.state_in = value();
        } else if (a == "--state-out") {
            o.state_out = value();
        } else if (a == "--test") {
            o.test = value();
        } else if (a == "--cycles") {
            o.cycles = true;
        } else if (a == "--tap") {
            o.tap = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            o.run_args.push_back(a);
            o.run_args.push_back(value());
        } else if (!a.empty() && a[0] == '-') {
            fail("unknown option " + a + " (mirksim --help lists the options)");
        } else if (o.input.empty()) {
            o.input = a;
        } else {
            fail("a second input file " + a + " (one FILE, more with --load FILE@ADDR)");
        }
    }
    if (o.input.empty())
        fail("no input file (mirksim --help lists the options)");
    return o;
}

// Loads the bytes of an image into m; the address of its first byte.
uint32_t load_image(const std::string& name, std::vector<uint8_t> file, FileLayout layout, bool layout_given, std::optional<uint32_t> origin,
                    Machine& m)
{
    if (!layout_given && !origin)
        layout = recognised_layout(file);
    if (!layout && !origin)
        fail(name + ": not an object in a layout that mirk writes; give --origin ADDR for raw bytes");
    Image image;
    if (std::string why = read_image(std::move(file), layout, static_cast<int32_t>(origin.value_or(0)), image); !why.empty())
        fail(name + ": " + why);
    size_t offset = 0;
    for (const ImageRun& run : image.runs) {
        if (run.address < 0 || static_cast<uint64_t>(run.address) + run.size > address_space)
            fail(name + ": bytes at " + hex_text(static_cast<uint32_t>(run.address), 6) + "H lie outside the 20-bit address space");
        for (size_t k = 0; k < run.size; ++k)
            m.put_ext(static_cast<uint32_t>(run.address) + static_cast<uint32_t>(k), image.bytes[offset + k]);
        offset += run.size;
    }
    return static_cast<uint32_t>(image.origin);
}

void write_file(const std::string& name, const std::string& text)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = f != nullptr && std::fclose(f) == 0 && ok;
    if (!ok)
        fail("cannot write " + name);
}

}  // namespace

int main(int argc, char** argv)
{
    std::set_new_handler([] { fail("out of memory"); });
    Options o = read_options(argc, argv);
    auto m = std::make_unique<Machine>();
    if (o.fill >= 0)
        std::fill(m->mem.begin(), m->mem.end(), static_cast<uint8_t>(o.fill));

    Symbols symbols;
    if (!o.symbols.empty()) {
        std::vector<uint8_t> text;
        read_file(o.symbols, text);
        std::vector<KnownName> names;
        if (std::string why = read_all_symbols(text, names); !why.empty())
            fail(o.symbols + ": " + why);
        for (const KnownName& n : names)
            symbols[n.name] = static_cast<uint32_t>(n.address);
    }

    std::vector<uint8_t> file;
    read_file(o.input, file);
    m->pc = load_image(o.input, std::move(file), o.layout, o.layout_given, o.origin, *m);
    for (const std::string& load : o.loads) {
        size_t at_sign = load.rfind('@');
        std::string name = at_sign == std::string::npos ? load : load.substr(0, at_sign);
        std::optional<uint32_t> at;
        if (at_sign != std::string::npos) {
            uint32_t v = 0;
            if (std::string why = read_number(load.substr(at_sign + 1), symbols, address_mask, v); !why.empty())
                fail("--load " + load + ": " + why);
            at = v;
        }
        std::vector<uint8_t> more;
        read_file(name, more);
        load_image(name, std::move(more), raw_bytes, at.has_value(), at, *m);
    }
    if (!o.state_in.empty()) {
        std::vector<uint8_t> text;
        read_file(o.state_in, text);
        if (std::string why = read_state(std::string(text.begin(), text.end()), *m); !why.empty())
            fail(o.state_in + ": " + why);
    }

    Settings settings;
    for (size_t k = 0; k < o.run_args.size();) {
        std::string why = read_run_option(o.run_args, k, symbols, settings);
        if (why == "?")
            fail("unknown option " + o.run_args[k] + " (mirksim --help lists the options)");
        if (!why.empty())
            fail(why);
    }

    PatternTable patterns;
    if (!o.test.empty()) {
        std::vector<uint8_t> text;
        read_file(o.test, text);
        return run_test_file(o.test, std::string(text.begin(), text.end()), *m, patterns, symbols, settings, o.tap);
    }

    Outcome out = run_settings(*m, patterns, settings);
    if (!o.state_out.empty())
        write_file(o.state_out, write_state(*m));
    if (out.stop == Stop::undefined || out.stop == Stop::unloaded) {
        std::fprintf(stderr, "mirksim: %s\n", out.message.c_str());
        if (!o.quiet)
            std::printf("%s\n", fields_line(*m).c_str());
        return 2;
    }
    if (!o.quiet) {
        std::printf("end: %s at %s, %llu steps", stop_name(out.stop), hex_text(m->pc, 5).c_str(), static_cast<unsigned long long>(m->steps));
        if (o.cycles)
            std::printf(", %llu cycles", static_cast<unsigned long long>(m->cycles));
        std::printf("\n%s\n", fields_line(*m).c_str());
    } else if (o.cycles) {
        std::printf("%llu cycles\n", static_cast<unsigned long long>(m->cycles));
    }
    for (const std::string& f : out.failed)
        std::printf("expectation failed: %s\n", f.c_str());
    return out.failed.empty() ? 0 : 1;
}
