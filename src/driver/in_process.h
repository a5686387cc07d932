// mirk run inside another program (the language server): a document
// assembled by the same passes from texts the caller holds, with nothing
// written, every report collected, and a fatal report returning to the
// caller.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "state.h"

// The texts of the documents open in the editor, by normal_file_name.
using DocumentTexts = std::unordered_map<std::string, std::string>;

// A note after a report: where it points and what it says.
struct ReportNote {
    std::string file;  // normal_file_name of the place, empty for none
    long line;         // 1-based, 0 for a -D argument
    int column;        // 1-based, 0 for none
    std::string text;
};

// One report of the run, as the GNU form gives it.
struct CollectedReport {
    ErrorCode code;  // none for a fatal message
    bool warning;
    std::string file;  // normal_file_name of the place, empty for one named by the program
    long line;
    int column;
    std::string text;
    std::vector<ReportNote> notes;
};

// What a run assembles: the main file by name, the texts open in the
// editor (the main file's among them, or else it is read from the disk),
// and the -I, -D and -X of the command line.
struct AssemblyRequest {
    std::string path;
    const DocumentTexts* documents = nullptr;
    std::vector<std::string> include_folders;
    std::vector<std::string> defines;  // each NAME or NAME=expression
    bool extra_warnings = false;
};

struct AssemblyResult {
    std::vector<CollectedReport> reports;
    bool aborted = false;  // a fatal report ended the run
    // The address and bytes that the listing shows for each line of the
    // code pass, by file (normal_file_name) and line: the listing lines'
    // text before the source, one for each listing line. The lines of a
    // macro expansion belong to the line that called the macro.
    std::unordered_map<std::string, std::vector<std::vector<std::string>>> listing;
};

// Assembles a document as mirk does with -Q -W --messages=gnu, without a
// listing or object file. The shared state is reset before the run; the
// labels and macros that it defines stay until the next run or
// release_assembly, for the queries of the editor.
AssemblyResult assemble_document(const AssemblyRequest& request);

// Frees what the last run left: its labels, macros and open files.
void release_assembly();
