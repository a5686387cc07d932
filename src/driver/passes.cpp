// The pass loop, the source line loop and the end of the run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <initializer_list>
#include <string>
#include <vector>

#include "directives/directives.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "expr/expr.h"
#include "output/output.h"
#include "source/source.h"
#include "source/text.h"
#include "symbols/symbols.h"

namespace {

void close_source_chain()
{
    while (cur_file != nullptr) {
        SourceFile* parent = cur_file->parent;
        release_source_file(cur_file);
        cur_file = parent;
    }
}

// The -D arguments, each assembled at the start of every pass as the line
// "NAME: EQU expression" would be, or "NAME: EQU 1" without "=", before
// the first line of the main file. Their reports name the argument.
void assemble_defines()
{
    LabelRecord* saved_label = cur_label;
    for (const char* argument : define_arguments) {
        const char* text = argument + 2;
        const char* equals = std::strchr(text, '=');
        size_t name_length = equals != nullptr ? static_cast<size_t>(equals - text) : std::strlen(text);
        const char* expression = equals != nullptr ? equals + 1 : "1";
        line_err = ErrorCode::none;
        culprit.code = ErrorCode::none;
        label_on_line = 0;
        col = 1;
        cur_label = nullptr;
        // The line and its report are named by the argument.
        define_being_read = argument;
        // The name is the whole label field: any character that a label
        // cannot hold makes it a format error, as it would in a label.
        bool name_ok = name_length > 0;
        for (size_t i = 0; i < name_length && name_ok; ++i) {
            name_ok = label_char_class[static_cast<unsigned char>(upper_case(text[i]))] != 0;
        }
        if (name_ok) {
            int written = std::snprintf(line, sizeof line, "%.*s: EQU %s", static_cast<int>(name_length), text, expression);
            size_t length = written < 0 ? 0 : static_cast<size_t>(written);
            if (length > static_cast<size_t>(max_line_length))
                length = max_line_length;
            line[length] = end_marker;
            line[length + 1] = '\0';
            process_line();
        } else {
            line_err = ErrorCode::label_format;
        }
        // One entry for each argument, none for one that defined nothing.
        if (pass == Pass::labels)
            define_labels.push_back(cur_label);
        if (line_err != ErrorCode::none)
            report_line_error();
        define_being_read = nullptr;
    }
    cur_label = saved_label;
}

// The files written whole after a successful run, each asked for by its
// name.
void write_side_outputs()
{
    if (FILE* file = side_outputs[side_dependencies].file; file != nullptr)
        write_dependency_rule(file, object_name, files_read, source_from_stdin ? nullptr : source_name);
    if (FILE* file = side_outputs[side_symbols].file; file != nullptr)
        write_symbol_file(file, root_label->child);
    if (FILE* file = side_outputs[side_bnida].file; file != nullptr)
        write_bnida_file(file, root_label->child, call_targets);
}

}  // namespace

void initialise_assembler()
{
    pass = Pass::labels;
    create_root_label();
    init_char_tables();
    register_keywords();
}

// Every pass reads the main file from its first line with the location
// counter at 0; the labels, the directives and the macros are set for a
// new pass by their owners, which keep the labels and macros defined.
void start_pass()
{
    close_source_chain();
    org_seen = 0;
    loc = 0;
    org_start = 0;
    loc_wraps = 0;

    cur_file = new_source_file(source_name);
    // From here on the listing holds what the run found, and a failed run
    // puts it in place.
    listing_place.keep_on_abort = true;

    ++pass_serial;
    prebyte_end = no_prebyte_end;
    total_lines = 0;
    end_reached = 0;
    equ_changed = 0;
    equ_pending = 0;
    start_pass_labels();
    start_pass_directives();
    start_pass_conditional();
    start_pass_rept();
    start_pass_macros();
    reset_expr_state();
    reset_encode_state();
    assemble_defines();
}

// Fills line with the next line of the pass and returns the length of its
// text up to its first NUL. An empty line, from the file or from an
// expansion, is skipped: counted when it comes from the file, never
// listed. A code the expansion feed set for a skipped line stays for the
// line that is taken instead.
size_t read_source_line()
{
    for (;;) {
        // A REPT block or a macro expansion, whichever is innermost, gives
        // the next line; once it is done, the one outside it does.
        if (rept_depth > 0 && rept_feeds_next_line()) {
            if (rept_feed_line() && (line[0] != '\0' || line_err != ErrorCode::none))
                return std::strlen(line);
            continue;
        }
        if (macro_depth > 0) {
            // Expanded lines are not counted. An empty one is skipped, unless
            // it carries the call's error: skipping it would pass the error
            // on to the next line, which would then go unassembled.
            if (size_t length; macro_feed_line(length)) {
                if (line[0] != '\0' || line_err != ErrorCode::none)
                    return length;
                continue;
            }
            // An expansion has ended: the one that called it, or a REPT
            // block, may give the next line.
            if ((macro_depth | rept_depth) != 0)
                continue;
        }
        line_fed_from = LineSource::file;
        int length = read_file_line();
        if (length < 0)
            return 0;
        if (length > 0)
            return static_cast<size_t>(length);
    }
}

namespace {

// Defines the label field name of the line in the label pass, or finds
// its record in a later pass, and makes it the line's label.
void define_line_label(const char* name)
{
    label_on_line = 1;
    label_def_lookup = 1;
    int32_t value = 0;
    LabelTable* table = nullptr;
    ErrorCode found = find_label(name, value, table);
    if (pass == Pass::labels) {
        // A plain name of label characters: the search finds it or not.
        if (found == ErrorCode::none) {
            line_err = ErrorCode::duplicate_label;
            blame(line_err, name, 1);
        } else {
            define_label(name, loc);
            cur_label->read_in_pass = pass_serial;
        }
    } else {
        // A label that the label pass never defined (its lines were
        // not read then) has no record: the line gets none, rather than
        // the record of the last label looked up.
        cur_label = found == ErrorCode::none ? found_label : nullptr;
        if (cur_label != nullptr)
            cur_label->read_in_pass = pass_serial;
        if (warn_extra && is_register_name(name))
            note_extra_warning(ErrorCode::register_label);
    }
    label_def_lookup = 0;
}

}  // namespace

// The fields are read through col, so the label and the blanks before the
// operation are stepped over where they stand rather than cut from line.
void process_line()
{
    // A line of a branch not taken is read up to its operation, which may
    // end the branch, and defines nothing.
    // Most lines are read neither into a REPT block nor in a branch not
    // taken: one test finds that both are off.
    bool skipping = false;
    if ((rept_collecting | if_skip_from) != 0) {
        if (rept_collecting && collect_rept_line())
            return;
        skipping = if_skip_from != 0;
        if (skipping && skipping_macro_body) {
            skip_macro_body_line();
            return;
        }
    }
    if (line[0] == ';') {
        if (skipping)
            list_show_as_skipped();
        return;
    }

    int start = 0;
    if (line[0] != ' ' && line[0] != '\t') {
        // The label field: label characters up to a colon, in upper case.
        char name[line_buffer_size];
        int n = 0;
        for (;;) {
            char c = upper_case(line[n]);
            if (!label_char_class[static_cast<unsigned char>(c)])
                break;
            name[n++] = c;
        }
        name[n] = '\0';
        if (line[n] != ':' || n == 0 || n > max_label_length) {
            if (skipping) {
                list_show_as_skipped();
            } else {
                line_err = ErrorCode::label_format;
                blame_label_field(n);
            }
            return;
        }
        start = n + 1;
        if (!skipping)
            define_line_label(name);
        if (line_err != ErrorCode::none)
            return;
    }

    // The line ends with the end marker, so only leading blanks need a skip.
    const char* text = line + start;
    while (is_blank(*text))
        ++text;
    if (text[0] == end_marker || text[0] == ';' || text[0] == '\0') {
        if (skipping)
            list_show_as_skipped();
        return;
    }

    // The operation field, up to a separator, in upper case.
    char op[line_buffer_size];
    int id = -1;
    size_t n = read_operation(text, op, id);
    col = static_cast<int>(static_cast<size_t>(text - line) + n) + 1;
    if (skipping && skip_statement(id))
        return;

    // MACRO refuses a name that is a keyword, save those that yield to a
    // macro, and the keywords are fixed at start-up: an operation that is
    // any other keyword names no macro, so only the rest are looked for
    // among the macros.
    if (id < 0 || yields_to_macro(id)) {
        if (MacroRecord* m = find_macro(op); m != nullptr) {
            line_err = start_macro_call(m);
            return;
        }
    }
    dispatch_statement(id);
}

void print_summary(FILE* out)
{
    std::fprintf(out, "\n  No fatal error.  ");
    std::fprintf(out, "Code: %s", address_text(org_start).text);
    std::fprintf(out, " - %s [ ", address_text(static_cast<int32_t>(static_cast<uint32_t>(loc) - 1u)).text);
    uint64_t size = static_cast<uint64_t>(loc_wraps) << 32 | code_offset();
    std::fprintf(out, "%8llu byte(s)]\n", static_cast<unsigned long long>(size));
}

void assemble_lines()
{
    do {
        line_err = ErrorCode::none;
        culprit.code = ErrorCode::none;
        // The end marker stops every scanner; a NUL inside the line
        // ends what they see of it, and what the listing shows.
        size_t length = read_source_line();
        after_line_read(length);
        list_source_line(line, length);
        line[length] = end_marker;
        line[length + 1] = '\0';
        label_on_line = 0;
        col = 1;
        if (line_err == ErrorCode::none)
            process_line();
        list_flush_line();
        list_show_as_comment(false);
        // Most lines have nothing to report.
        if (line_err != ErrorCode::none || extra_warning != ErrorCode::none) {
            report_line_error();
            if (extra_warning != ErrorCode::none)
                report_extra_warning();
        }
    } while (!end_reached);
}

void run_passes()
{
    for (;;) {
        start_pass();
        assemble_lines();

        if (!quiet_run)
            std::fprintf(console, "    %ld line(s)\n", total_lines);
        if (!fatal_seen) {
            Pass ending = pass;
            if (ending == Pass::labels || ending == Pass::equ) {
                if (!equ_pending) {
                    if (!quiet_run)
                        std::fprintf(console, " [ PASS2 ]\n");
                    pass = Pass::code;
                } else if (ending == Pass::labels) {
                    if (!quiet_run)
                        std::fprintf(console, " [ EQU define ]\n");
                    pass = Pass::equ;
                } else if (!equ_changed) {
                    // Named with the main file and the line of its END.
                    line_err = ErrorCode::equ_undefinable;
                    report_line_error();
                }
                if (pass == Pass::code && write_object)
                    write_object_header();
            } else {
                pass = Pass::done;
            }
        }
        if (fatal_seen || pass == Pass::done)
            break;
    }

    if (fatal_seen) {
        fatal_errors_seen();
    }
    print_summary(console);
    if (write_object)
        write_object_trailer();
    if (list_symbols && write_listing) {
        std::fprintf(listing_file, "\n - Symbols -\n\n");
        check_listing_io();
        write_symbol_list(root_label->child);
    }
    if (write_listing) {
        print_summary(listing_file);
        check_listing_io();
    }
    write_side_outputs();
    finish_outputs();
    close_source_chain();
}

int mirk_main(int argc, char** argv)
{
    // Any allocation that fails ends the run with the out-of-memory message.
    std::set_new_handler([] { out_of_memory(); });
    reset_all_state();
    if (answer_help_or_version(argc, argv)) {
        std::fflush(stdout);
        return 0;
    }
    install_signal_cleanup();
    choose_console(argc, argv);
    if (!quiet_requested(argc, argv))
        print_banner();
    read_command_line(argc, argv);
    initialise_assembler();
    if (!quiet_run)
        std::fprintf(console, " [ PASS1 ]\n");
    run_passes();
    std::fflush(console);
    std::fflush(stdout);
    return 0;
}
