// The fatal messages, each written here once, and the one exit of an
// aborted run.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/report.h"

namespace {

// The last line of every run that ends at a fault.
constexpr char aborted_line[] = " Assemble aborted.\n";
constexpr char out_of_memory_line[] = "Out of memory\n";

// How a line of a fatal message is given in the GNU form: as the error,
// named by the line being assembled or by the program, or as a note
// after it. The lines that end a run are no report and stay on the
// console.
enum class Said : uint8_t { error_at_line,
                            error_of_program,
                            note,
                            plain };

// Where the error of the fatal report under way stands in the GNU form,
// for its notes.
SourcePlace fatal_place;
int fatal_column;
bool fatal_at_line;

// The line of format (taking name) in the GNU form: its text without the
// line feeds and blanks at its ends.
void say_gnu(const char* format, const char* name, Said said, const char* culprit)
{
    char text[4 * line_buffer_size];
    std::snprintf(text, sizeof text, format, name);
    // The I/O errors start with a percent sign, which says nothing here.
    size_t first = std::strspn(text, "\n %");
    size_t last = std::strlen(text);
    while (last > first && text[last - 1] == '\n')
        --last;
    text[last] = '\0';
    if (culprit != nullptr)
        std::snprintf(text + last, sizeof text - last, " (%s)", culprit);
    if (said != Said::note) {
        fatal_at_line = said == Said::error_at_line && cur_file != nullptr;
        fatal_place = fatal_at_line ? line_place() : SourcePlace{nullptr, 0};
        fatal_column = fatal_at_line ? field_column(LineField::operand) : 0;
    }
    write_gnu_line(fatal_place, fatal_column, said == Said::note ? "note" : "error", text + first);
}

// Prints a line of a fatal message, format taking name, on the console
// (with --messages=gnu, the report's lines on standard error) and, so
// that the listing of a stopped run says why it stops, in the listing
// while it is open and sound. The first such line ends the listing line
// under way. Nothing here allocates: the message of an exhausted memory
// comes this way too.
// The GNU form names culprit after the text, when given: a message that
// names nothing of its own does not name it in the plain form either.
void say(const char* format, const char* name = "", Said said = Said::plain, const char* culprit = nullptr)
{
    if (messages_gnu && said != Said::plain)
        say_gnu(format, name, said, culprit);
    else
        std::fprintf(console, format, name);
    if (listing_file == nullptr || stream_failed(listing_file))
        return;
    list_write_pending();
    std::fprintf(listing_file, format, name);
}

// The notes that end a fatal report of the GNU form at a line: the
// expansions and INCLUDE lines that led to it.
void end_report()
{
    if (messages_gnu && fatal_at_line)
        write_context_notes(0);
    fatal_at_line = false;
}

[[noreturn]] void end_aborted()
{
    end_report();
    say(aborted_line);
    abort_run();
}

// Prints the message of format (taking name) and the aborted line, and
// aborts.
[[noreturn]] void abort_with(const char* format, const char* name, Said said)
{
    say(format, name, said);
    end_aborted();
}

// Prints the out-of-memory line, then format with name, and aborts:
// a table, record or block that could not be made names its owner.
[[noreturn]] void no_room_for(const char* format, const char* name)
{
    say(out_of_memory_line, "", Said::error_at_line);
    say(format, name, Said::note);
    end_report();
    abort_run();
}

}  // namespace

void abort_run()
{
    std::fflush(console);
    abandon_outputs();
    if (abort_handler != nullptr)
        abort_handler();
    std::exit(1);
}

void out_of_memory()
{
    say(out_of_memory_line, "", Said::error_at_line);
    end_report();
    abort_run();
}

namespace {

// A source that could not be opened: the message for name, the places
// tried when there were more than the name itself, and the aborted line.
[[noreturn]] void source_not_opened(const char* format, const char* name, const std::vector<std::string>& places)
{
    // The main file is named by the program, an INCLUDE file by its line.
    say(format, name, Said::error_at_line);
    if (places.size() > 1)
        for (const std::string& place : places)
            say("   tried: %s\n", place.c_str(), Said::note);
    end_aborted();
}

}  // namespace

void file_not_found(const char* name, const std::vector<std::string>& places)
{
    source_not_opened(" File not found. (%s)\n", name, places);
}

void file_not_readable(const char* name, const std::vector<std::string>& places)
{
    source_not_opened(" File cannot be read. (%s)\n", name, places);
}

void too_many_open_files(const char* name, const std::vector<std::string>& places)
{
    source_not_opened(" Too many open files. (%s)\n", name, places);
}

void cannot_create(const char* name) { abort_with(" File cannot create. (%s)\n", name, Said::error_of_program); }

void include_is_output(const char* name) { abort_with(" File is an output file. (%s)\n", name, Said::error_at_line); }

void include_recursive(const char* name) { abort_with(" File included recursively. (%s)\n", name, Said::error_at_line); }

void cannot_create_block(const char* owner) { no_room_for("Cannot create local block(%s)\n", owner); }

void cannot_make_label(const char* name) { no_room_for("Cannot make label(%s)\n", name); }

void cannot_make_macro(const char* name) { no_room_for("Cannot make macro(%s)\n", name); }

void source_changed(const char* name)
{
    listing_place.keep_on_abort = false;
    abort_with(" File changed during the run. (%s)\n", name, Said::error_of_program);
}

void fatal_errors_seen()
{
    // The listing holds the reports already; only the console ends so.
    std::fputs("\n Fatal error occured.\n", console);
    std::fputs(aborted_line, console);
    abort_run();
}

void output_io_error(bool listing)
{
    // A listing that could not be written whole is not put in place.
    if (listing)
        listing_place.keep_on_abort = false;
    say(listing ? "\n %% Listing File I/O Error\n" : "\n %% Object File I/O Error\n", "", Said::error_of_program,
        listing ? listing_name : object_name);
    end_aborted();
}

void side_output_io_error(const char* name)
{
    say("\n %% File I/O Error. (%s)\n", name, Said::error_of_program);
    end_aborted();
}

void output_needs_name(const char* option) { abort_with(" Output needs a name. (%s)\n", option, Said::error_of_program); }

char* copy_text(const char* text)
{
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr)
        out_of_memory();
    std::memcpy(copy, text, length + 1);
    return copy;
}

void check_listing_io()
{
    if (listing_file != nullptr && stream_failed(listing_file))
        output_io_error(true);
}

void check_object_io()
{
    if (object_file != nullptr && stream_failed(object_file))
        output_io_error(false);
}
