// mirkdis: turns an SC62015 byte image back into mirk source that
// assembles to the same bytes at the same addresses.
//
// The source is written as mirk writes its object file (report's object
// place): to a temporary file beside the target, put in place at the end.
// Every failure, one for want of memory included, ends through report's
// one exit, which removes that file and leaves the old one untouched.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "disasm/command_line.h"
#include "disasm/disassembler.h"
#include "disasm/threads.h"
#include "platform/platform.h"
#include "readers/files.h"
#include "readers/layouts.h"
#include "readers/symbols_file.h"
#include "report/report.h"

namespace {

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "mirkdis: %s\n", message.c_str());
    abort_run();
}

// A wrong command line: status 2, before anything is written.
[[noreturn]] void usage(const std::string& message, bool with_usage_text)
{
    if (!message.empty())
        std::fprintf(stderr, "mirkdis: %s\n", message.c_str());
    if (with_usage_text)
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

// The contents of a file, or the end of the run.
void read_file(const char* name, std::vector<uint8_t>& out)
{
    if (std::string why = read_whole_file(name, out); !why.empty())
        fail(why);
}

// The image of the input file, and the names of the symbol file.
void read_inputs(Arguments& a, Image& image)
{
    std::vector<uint8_t> file;
    read_file(a.input, file);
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
        read_file(a.symbols, text);
        if (std::string why = read_symbols(text, a.options.names); !why.empty())
            fail(std::string(a.symbols) + ": " + why);
    }
    for (const std::string& note : entries_outside(image.runs, a.options.entries))
        std::fprintf(stderr, "mirkdis: %s\n", note.c_str());
}

// Refuses an output that is one of the files the run reads, by any
// spelling or link: the source would take its place. A device or FIFO is
// written straight to and replaces nothing.
void refuse_output_over_input(const Arguments& a)
{
    if (a.output == nullptr || is_direct_output(a.output))
        return;
    for (const char* input : {a.input, a.symbols})
        if (input != nullptr && same_file(a.output, input))
            fail(std::string("cannot write ") + a.output + ": it is the file " + input + " that is read");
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
    CommandLine line = read_arguments(argc, argv, arguments);
    switch (line.kind) {
    case CommandLine::help: print_usage(stdout); return 0;
    case CommandLine::version: std::printf("mirkdis %s\n", MIRK_VERSION); return 0;
    case CommandLine::wrong: usage(line.message, true);
    case CommandLine::bad_value: usage(line.message, false);
    case CommandLine::run: break;
    }
    refuse_output_over_input(arguments);
    install_signal_cleanup();
    Image image;
    read_inputs(arguments, image);
    write_output(arguments, image);
    return 0;
}
