// mirksim: runs SC62015 code on the desktop, loaded from what mirk writes,
// and checks what it did. Exit status: 0 when the run ended well and every
// expectation held, 1 when one failed, 2 for a wrong command line, bad
// input, a file that could not be written, or a run stopped by bytes that
// are no instruction or by memory that holds nothing.
//
// The files it writes (the trace, the picture of the display, the state)
// are written as mirk writes its outputs: each to a temporary file beside
// it, renamed over it once complete; a failure or a signal leaves the old
// file as it was.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "readers/files.h"
#include "readers/layouts.h"
#include "platform/platform.h"
#include "readers/symbols_file.h"
#include "report/report.h"
#include "sim/lcd.h"
#include "sim/session.h"
#include "sim/state_file.h"
#include "sim/test_file.h"
#include "sim/trace.h"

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
    "  --trace              write a line for each instruction: address, bytes, text, changes\n"
    "  --trace-file FILE    write the trace to FILE\n"
    "  --lcd FILE.png       write the display as the run left it (240 x 32 pixels)\n"
    "  --lcd-text           draw the display on the terminal\n"
    "  --expect NAME=VALUE  expect a register or flag after the run\n"
    "  --expect-mem ADDR=BYTES   expect memory to hold BYTES\n"
    "  --expect-iram ADDR=BYTES  expect internal RAM to hold BYTES\n"
    "  --test FILE          run the cases of FILE, one a line: NAME: OPTIONS\n"
    "  --tap                the results of --test in TAP\n"
    "  --quiet              print nothing but failures and errors\n"
    "  --help, --version\n"
    "Numbers: 0B8000H, $B8000, 0xB8000 or decimal; a name of --symbols for an address.\n";

// Every failure ends here, which removes the temporary file of an output
// that is being written.
[[noreturn]] void fail(const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "mirksim: %s\n", message.c_str());
    abandon_outputs();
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
    std::string symbols, state_in, state_out, test, trace_file, lcd;
    bool cycles = false, tap = false, quiet = false, trace = false, lcd_text = false;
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
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--trace-file") {
            o.trace_file = value();
        } else if (a == "--lcd") {
            o.lcd = value();
        } else if (a == "--lcd-text") {
            o.lcd_text = true;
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
    if (o.trace && !o.trace_file.empty())
        fail("--trace writes the trace to the terminal, --trace-file to a file: give one of them");
    if (!o.test.empty() && (!o.lcd.empty() || o.lcd_text))
        fail("--lcd and --lcd-text show the display after one run, and --test makes a run of each case");
    if (!o.lcd.empty() && !lcd_png_built())
        fail("--lcd " + o.lcd + ": " + lcd_png_missing);
    return o;
}

// Refuses an output that is one of the files the run reads, by any
// spelling or link, but the state file read that --state-out may update.
void refuse_output_over_input(const Options& o)
{
    std::vector<std::string> inputs = {o.input, o.symbols, o.test, o.state_in};
    for (const std::string& load : o.loads)
        inputs.push_back(load.substr(0, load.rfind('@')));
    for (const std::string* output : {&o.trace_file, &o.lcd, &o.state_out})
        for (const std::string& input : inputs)
            if (!output->empty() && !input.empty() && !is_direct_output(output->c_str()) && same_file(output->c_str(), input.c_str()) &&
                !(output == &o.state_out && &input == &inputs[3]))
                fail("cannot write " + *output + ": it is the file " + input + " that is read");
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

// Writes the bytes of a whole file through the object file's place.
void write_file(const std::string& name, const std::string& bytes)
{
    FILE* f = create_output(object_place, name.c_str());
    if (f == nullptr)
        fail("cannot create " + name);
    object_file = f;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    object_file = nullptr;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || !put_output_in_place(object_place))
        fail("cannot write " + name);
}

// The trace goes to the standard output, or to its file through the
// listing's place, open for the whole run.
struct TraceOutput {
    FILE* file = nullptr;
    std::string name;

    void open(const Options& o)
    {
        if (o.trace) {
            file = stdout;
        } else if (!o.trace_file.empty()) {
            name = o.trace_file;
            file = create_output(listing_place, name.c_str());
            if (file == nullptr)
                fail("cannot create " + name);
            listing_file = file;
        }
    }
    void close(const Trace& trace)
    {
        if (file == nullptr)
            return;
        bool ok = trace.good() && std::fflush(file) == 0 && std::ferror(file) == 0;
        if (file != stdout) {
            listing_file = nullptr;
            ok = std::fclose(file) == 0 && ok;
            ok = ok && put_output_in_place(listing_place);
        }
        file = nullptr;
        if (!ok)
            fail("cannot write the trace" + (name.empty() ? std::string(" to the standard output") : " to " + name));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::set_new_handler([] { fail("out of memory"); });
    Options o = read_options(argc, argv);
    refuse_output_over_input(o);
    install_signal_cleanup();
    auto m = std::make_unique<Machine>();
    if (o.fill >= 0)
        std::fill(m->mem.begin(), m->mem.end(), static_cast<uint8_t>(o.fill));

    Symbols symbols;
    std::vector<KnownName> trace_names;  // one name an address, as mirkdis takes them
    if (!o.symbols.empty()) {
        std::vector<uint8_t> text;
        read_file(o.symbols, text);
        std::vector<KnownName> names;
        if (std::string why = read_all_symbols(text, names); !why.empty())
            fail(o.symbols + ": " + why);
        for (const KnownName& n : names)
            symbols[n.name] = static_cast<uint32_t>(n.address);
        if (o.trace || !o.trace_file.empty())
            read_symbols(text, trace_names);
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
    TraceOutput trace_out;
    std::string test_text;
    if (!o.test.empty()) {
        std::vector<uint8_t> text;
        read_file(o.test, text);
        test_text.assign(text.begin(), text.end());
    }
    trace_out.open(o);
    std::unique_ptr<Trace> trace;
    if (trace_out.file != nullptr)
        trace = std::make_unique<Trace>(patterns, trace_names, trace_out.file, o.tap && trace_out.file == stdout ? "# " : "");
    if (!o.test.empty()) {
        int status = run_test_file(o.test, test_text, *m, patterns, symbols, settings, o.tap, trace.get());
        if (trace)
            trace_out.close(*trace);
        return status;
    }

    Outcome out = run_settings(*m, patterns, settings, trace.get());
    if (trace)
        trace_out.close(*trace);
    if (!o.state_out.empty())
        write_file(o.state_out, write_state(*m));
    if (!o.lcd.empty()) {
        std::string png;
        if (std::string why = lcd_png(m->lcd, png); !why.empty())
            fail("--lcd " + o.lcd + ": " + why);
        write_file(o.lcd, png);
    }
    if (out.stop == Stop::undefined || out.stop == Stop::unloaded) {
        std::fprintf(stderr, "mirksim: %s\n", out.message.c_str());
        if (!o.quiet)
            std::printf("%s\n", fields_line(*m).c_str());
        if (o.lcd_text)
            std::fputs(lcd_text(m->lcd).c_str(), stdout);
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
    if (o.lcd_text)
        std::fputs(lcd_text(m->lcd).c_str(), stdout);
    for (const std::string& f : out.failed)
        std::printf("expectation failed: %s\n", f.c_str());
    return out.failed.empty() ? 0 : 1;
}
