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

// Prints a line of a fatal message, format taking name, on the console
// and, so that the listing of a stopped run says why it stops, in the
// listing while it is open and sound. The first such line ends the
// listing line under way. Nothing here allocates: the message of an
// exhausted memory comes this way too.
void say(const char* format, const char* name = "")
{
    std::fprintf(console, format, name);
    if (listing_file == nullptr || stream_failed(listing_file))
        return;
    list_write_pending();
    std::fprintf(listing_file, format, name);
}

[[noreturn]] void end_aborted()
{
    say(aborted_line);
    abort_run();
}

// Prints the message of format (taking name) and the aborted line, and
// aborts.
[[noreturn]] void abort_with(const char* format, const char* name)
{
    say(format, name);
    end_aborted();
}

// Prints the out-of-memory line, then format with name, and aborts:
// a table, record or block that could not be made names its owner.
[[noreturn]] void no_room_for(const char* format, const char* name)
{
    say(out_of_memory_line);
    say(format, name);
    abort_run();
}

}  // namespace

void abort_run()
{
    std::fflush(console);
    abandon_outputs();
    std::exit(1);
}

void out_of_memory()
{
    say(out_of_memory_line);
    abort_run();
}

namespace {

// A source that could not be opened: the message for name, the places
// tried when there were more than the name itself, and the aborted line.
[[noreturn]] void source_not_opened(const char* format, const char* name, const std::vector<std::string>& places)
{
    say(format, name);
    if (places.size() > 1)
        for (const std::string& place : places)
            say("   tried: %s\n", place.c_str());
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

void cannot_create(const char* name) { abort_with(" File cannot create. (%s)\n", name); }

void include_is_output(const char* name) { abort_with(" File is an output file. (%s)\n", name); }

void include_recursive(const char* name) { abort_with(" File included recursively. (%s)\n", name); }

void cannot_create_block(const char* owner) { no_room_for("Cannot create local block(%s)\n", owner); }

void cannot_make_label(const char* name) { no_room_for("Cannot make label(%s)\n", name); }

void cannot_make_macro(const char* name) { no_room_for("Cannot make macro(%s)\n", name); }

void source_changed(const char* name)
{
    listing_place.keep_on_abort = false;
    abort_with(" File changed during the run. (%s)\n", name);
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
    say(listing ? "\n %% Listing File I/O Error\n" : "\n %% Object File I/O Error\n");
    end_aborted();
}

void side_output_io_error(const char* name)
{
    say("\n %% File I/O Error. (%s)\n", name);
    end_aborted();
}

void output_needs_name(const char* option) { abort_with(" Output needs a name. (%s)\n", option); }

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
