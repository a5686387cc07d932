// A run of the passes inside another program. The program's own ways out
// are turned into returns: the reports of the GNU form are collected
// rather than written, and abort_run throws once the outputs are settled,
// which assemble_document catches. Everything a run allocates is freed
// before the next one, so that any number of runs in one process give the
// same results in the same memory.
#include "driver/in_process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "directives/directives.h"
#include "driver/driver.h"
#include "source/source.h"
#include "symbols/symbols.h"

namespace {

// What abort_run throws in a run of assemble_document.
struct RunAborted {};

[[noreturn]] void throw_aborted() { throw RunAborted{}; }

// The run under way: where its reports and listing lines go, and the
// kept texts of its -I and -D arguments.
AssemblyResult* collecting = nullptr;
std::vector<std::string> kept_arguments;
std::string kept_source_name;

std::string place_name(const char* file) { return file != nullptr ? normal_file_name(file) : std::string(); }

void collect_report(const GnuReport& report)
{
    if (std::strcmp(report.kind, "note") == 0) {
        if (!collecting->reports.empty())
            collecting->reports.back().notes.push_back(
                {place_name(report.place.file), report.place.line, report.column, report.text});
        return;
    }
    collecting->reports.push_back({report.code, std::strcmp(report.kind, "warning") == 0, place_name(report.place.file), report.place.line, report.column, report.text, {}});
}

// The listing line of text, of length characters up to its line feed:
// its address and bytes, kept for the file line it belongs to (the
// outermost macro call for an expanded line). A line that shows no
// address (a branch not taken) is left out.
void collect_listing_line(const char* text, size_t length)
{
    if (define_being_read != nullptr || length == 0 || text[0] == listing_columns.skipped_mark)
        return;
    SourcePlace place = macro_depth > 0 ? macro_calls[1].call_place : line_place();
    if (place.file == nullptr || place.line <= 0)
        return;
    const void* tab = std::memchr(text, listing_columns.source_tab, length);
    size_t shown = tab != nullptr ? static_cast<size_t>(static_cast<const char*>(tab) - text) : length;
    while (shown > 0 && text[shown - 1] == ' ')
        --shown;
    auto& lines = collecting->listing[normal_file_name(place.file)];
    auto index = static_cast<size_t>(place.line);
    if (lines.size() <= index)
        lines.resize(index + 1);
    lines[index].emplace_back(text, shown);
}

// The stream that the console text goes to: nobody reads it. Standard
// error, which the caller's own messages go to, where the system has no
// null device.
FILE* null_console()
{
    static FILE* stream = open_null_output();
    return stream != nullptr ? stream : stderr;
}

}  // namespace

void release_assembly()
{
    // A run that ended at a fault leaves its chain of files open; they
    // are closed without the check that they did not change.
    while (cur_file != nullptr) {
        SourceFile* parent = cur_file->parent;
        if (cur_file->file != nullptr)
            std::fclose(cur_file->file);
        cur_file->file = nullptr;
        release_source_file(cur_file);
        cur_file = parent;
    }
    new_file = nullptr;
    if (listing_file != nullptr && listing_file != stdout)
        std::fclose(listing_file);
    listing_file = nullptr;
    release_label_tables();
    release_macros();
}

AssemblyResult assemble_document(const AssemblyRequest& request)
{
    release_assembly();
    reset_all_state();

    AssemblyResult result;
    collecting = &result;
    report_sink = collect_report;
    abort_handler = throw_aborted;
    listing_line_sink = collect_listing_line;

    // The options of "mirk -Q -W --messages=gnu", with a listing that
    // goes nowhere but to collect_listing_line.
    quiet_run = 1;
    messages_gnu = 1;
    // Definitions and calls are looked up after the run.
    keep_places = 1;
    show_warnings = 1;
    warn_extra = request.extra_warnings ? 1 : 0;
    console = null_console();
    kept_source_name = request.path;
    source_name = kept_source_name.data();
    kept_arguments.clear();
    kept_arguments.reserve(request.include_folders.size() + request.defines.size());
    for (const std::string& folder : request.include_folders)
        include_folders.push_back(kept_arguments.emplace_back(folder).c_str());
    for (const std::string& define : request.defines)
        define_arguments.push_back(kept_arguments.emplace_back("-D" + define).c_str());
    open_documents = request.documents;
    listing_file = open_null_output();
    write_listing = listing_file != nullptr;
    if (listing_file != nullptr)
        std::setvbuf(listing_file, nullptr, _IOFBF, 1 << 12);

    try {
        initialise_assembler();
        run_passes();
    } catch (const RunAborted&) {
        result.aborted = true;
    } catch (const std::exception&) {
        // Memory ran out: the run ends as mirk's would.
        result.aborted = true;
        result.reports.push_back({ErrorCode::none, false, {}, 0, 0, "Out of memory", {}});
    }

    open_documents = nullptr;
    report_sink = nullptr;
    abort_handler = nullptr;
    listing_line_sink = nullptr;
    collecting = nullptr;
    return result;
}
