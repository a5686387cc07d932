// The error and warning reports of a line, and the -X notes.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "report/report.h"

namespace {

struct ErrorInfo {
    bool warning;
    const char* message;
};

// Indexed by code; code 27 is a format that takes the suspicious label's
// name, codes 78 and 80 one that takes the name of the macro whose call
// went too far,
// and any other message with a %s takes message_text there.
constexpr ErrorInfo error_table[] = {
    /*  0 */ {false, ""},
    /*  1 */ {false, "Prebyte error"},
    /*  2 */ {false, "Division by zero"},
    /*  3 */ {false, "Operator error"},
    /*  4 */ {false, "Unevaluetable operand"},
    /*  5 */ {false, "Bad internal RAM addressing"},
    /*  6 */ {false, "Bad external MEMORY addressing"},
    /*  7 */ {false, "Undefined instruction"},
    /*  8 */ {false, "Bad separater"},
    /*  9 */ {false, "Branch too far"},
    /* 10 */ {false, "Label format error"},
    /* 11 */ {false, "Label not found"},
    /* 12 */ {false, ""},
    /* 13 */ {false, "Duplicate label"},
    /* 14 */ {false, "\"LOCAL\" not closed"},
    /* 15 */ {false, "No label before EQU"},
    /* 16 */ {false, "LOCAL nesting too deep"},
    /* 17 */ {false, "ENDL used without LOCAL"},
    /* 18 */ {false, "EOF comes before END"},
    /* 19 */ {false, "' unmatch"},
    /* 20 */ {false, "No label before LOCAL"},
    /* 21 */ {false, "Missing operand"},
    /* 22 */ {false, "Missing operator"},
    /* 23 */ {false, "Numeric format error"},
    /* 24 */ {false, "Missing numeric"},
    /* 25 */ {false, "Too complex operand"},
    /* 26 */ {false, "Location counter wandered"},
    /* 27 */ {false, "EQU undefinable(suspicious label is \"%s\")"},
    /* 28 */ {true, "Warning: Location counter already set"},
    /* 29 */ {true, "Warning: Used PRE while auto-prebyte is active"},
    /* 30 */ {false, "Too many arguments"},
    /* 31 */ {false, "Bad argument number"},
    /* 32 */ {true, "Warning: No effective code"},
    /* 33 */ {true, "Warning: LOCAL and ENDL not match in included file"},
    /* 34 */ {true, "Warning: INCLUDE argument isn't defined yet\n"},
    /* 35 */ {false, "PRE_PUSH nesting too deep"},
    /* 36 */ {false, "PRE_POP used without PRE_PUSH"},
    /* 37 */ {false, "PRE_PUSH not closed"},
    /* 38 */ {true, "Warning: PRE_PUSH and PRE_POP not match"},
    /* 39 */ {false, "Macro name error"},
    /* 40 */ {false, "Dupulicate macro"},
    /* 41 */ {false, "Too many lines in macro"},
    /* 42 */ {false, "ENDM without MACRO"},
    /* 43 */ {false, "Missing macro parameter"},
    /* 44 */ {false, "Cannot use macro in macro"},
    /* 45 */ {false, "ELSE or ENDIF without IF"},
    /* 46 */ {false, "ELSE used twice"},
    /* 47 */ {false, "\"IF\" not closed"},
    /* 48 */ {false, "IF nesting too deep"},
    /* 49 */ {false, "Operand not defined yet"},
    /* 50 */ {false, "DS count over 100000H"},
    /* 51 */ {false, "Too many LOCAL blocks"},
    /* 52 */ {false, "Bad REPT count"},
    /* 53 */ {false, "ENDR without REPT"},
    /* 54 */ {false, "REPT nesting too deep"},
    /* 55 */ {false, "Too many lines in REPT"},
    /* 56 */ {false, "\"REPT\" not closed"},
    /* 57 */ {false, "Cannot define macro in REPT"},
    /* 58 */ {true, "Warning: (n) without prebyte is (BP+n)"},
    /* 59 */ {true, "Warning: Value cut to fit"},
    /* 60 */ {true, "Warning: Label is a register name"},
    /* 61 */ {true, "Warning: Line longer than 254 characters"},
    /* 62 */ {true, "Warning: Macro parameter replaced in a keyword"},
    /* 63 */ {true, "Warning: NUL or 1AH byte ends the line"},
    /* 64 */ {true, "Warning: Code past FFFFFH"},
    /* 65 */ {true, "Warning: PRE before an instruction with its own prebyte"},
    /* 66 */ {false, "%s"},
    /* 67 */ {true, "Warning: %s"},
    /* 68 */ {false, "Assertion failed"},
    /* 69 */ {false, "Assertion failed: %s"},
    /* 70 */ {false, "Text not in quotes"},
    /* 71 */ {false, "\" unmatch"},
    /* 72 */ {false, "Bad ALIGN value"},
    /* 73 */ {false, "INCBIN file not found (%s)"},
    /* 74 */ {false, "INCBIN file cannot be read (%s)"},
    /* 75 */ {false, "INCBIN offset past the end of the file (%s)"},
    /* 76 */ {false, "INCBIN length past the end of the file (%s)"},
    /* 77 */ {false, "INCBIN of more than 100000H bytes (%s)"},
    /* 78 */ {false, "Macro nesting too deep(macro is \"%s\")"},
    /* 79 */ {true, "Warning: Macro parameter replaced in a longer word"},
    /* 80 */ {false, "Macro expansion too long(macro is \"%s\")"},
    /* 81 */ {false, "DEFINED needs a label name"},
};
// A row left out would shift every later message onto the wrong code.
static_assert(sizeof error_table / sizeof error_table[0] == error_code_count, "one row for each ErrorCode");

}  // namespace

const char* error_message(ErrorCode code)
{
    auto index = static_cast<unsigned>(code);
    return index < error_code_count ? error_table[index].message : "";
}

bool is_warning(ErrorCode code)
{
    auto index = static_cast<unsigned>(code);
    return index < error_code_count && error_table[index].warning;
}

namespace {

// The -D argument that made record, or none when a source line made it.
const char* define_of(const LabelRecord* record)
{
    for (size_t i = 0; i < define_labels.size() && record != nullptr; ++i)
        if (define_labels[i] == record)
            return define_arguments[i];
    return nullptr;
}

// Writes the report line of code at line number of the current file to
// the console (with --messages=gnu, to standard error in the form editors
// read) and the listing. A -D argument is named in place of the file, with
// line 0.
void write_report(ErrorCode code, long number)
{
    bool warning = is_warning(code);
    const char* name = define_being_read != nullptr ? define_being_read : cur_file != nullptr ? cur_file->name
                                                                                              : "";
    if (define_being_read != nullptr)
        number = 0;
    const char* message = error_message(code);
    char text[2 * line_buffer_size];
    const char* define = code == ErrorCode::duplicate_label ? define_of(found_label) : nullptr;
    if (code == ErrorCode::equ_undefinable)
        std::snprintf(text, sizeof text, message, suspicious_equ != nullptr ? suspicious_equ->name : "");
    else if (code == ErrorCode::macro_too_deep || code == ErrorCode::macro_expansion_too_long)
        std::snprintf(text, sizeof text, message, too_deep_macro != nullptr ? too_deep_macro->name : "");
    else if (std::strstr(message, "%s") != nullptr)
        std::snprintf(text, sizeof text, message, message_text.c_str());
    else if (define != nullptr)
        std::snprintf(text, sizeof text, "%s (also %s)", message, define);
    else
        std::snprintf(text, sizeof text, "%s", message);

    // The report line is "file TAB number TAB message".
    auto write_to = [&](FILE* out) { std::fprintf(out, "%s\t%ld\t%s\n", name, number, text); };
    if (messages_gnu) {
        // One line "file:line: kind: text": the kind stands in for the
        // text's own "Warning: ", and no line feed of the text ends it
        // early. What the console printed so far comes first.
        constexpr char warning_prefix[] = "Warning: ";
        const char* shown = text;
        if (warning && std::strncmp(shown, warning_prefix, sizeof warning_prefix - 1) == 0)
            shown += sizeof warning_prefix - 1;
        size_t length = std::strcspn(shown, "\n");
        std::fflush(console);
        std::fprintf(stderr, "%s:%ld: %s: %.*s\n", name, number, warning ? "warning" : "error", static_cast<int>(length), shown);
    } else {
        // The blanks and the carriage return wipe out the running line count.
        std::fputs("                 \r", console);
        write_to(console);
    }
    if (write_listing) {
        write_to(listing_file);
        check_listing_io();
    }
}

}  // namespace

void report_line_error()
{
    if (line_err == ErrorCode::none)
        return;
    bool warning = is_warning(line_err);
    // With -Werror every warning is shown, and fails the run.
    if (!warning || warnings_fail)
        fatal_seen = 1;
    // The source's own WARNING lines are shown with -X too.
    if (warning && !show_warnings && !(line_err == ErrorCode::user_warning && warn_extra))
        return;
    write_report(line_err, cur_file != nullptr ? cur_file->line_count : 0);
}

void note_extra_warning(ErrorCode code)
{
    if (!warn_extra || pass != Pass::code || extra_warning != ErrorCode::none)
        return;
    extra_warning = code;
    extra_warning_line = cur_file != nullptr ? cur_file->line_count : 0;
}

void report_warning_now(ErrorCode code)
{
    if (!warn_extra)
        return;
    if (warnings_fail)
        fatal_seen = 1;
    write_report(code, cur_file != nullptr ? cur_file->line_count : 0);
}

void report_extra_warning()
{
    // -X alone shows them: they are asked for by name.
    if (warnings_fail)
        fatal_seen = 1;
    write_report(extra_warning, extra_warning_line);
    extra_warning = ErrorCode::none;
}
