// Error and warning reporting, and the checks after writes to the output files.
#include <cstdio>

#include "driver/driver.h"

namespace {

struct ErrorInfo {
    bool warning;
    const char* message;
};

// Indexed by code; code 27 is a format that takes the suspicious label's name.
constexpr ErrorInfo error_table[error_code_count] = {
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
    /* 45 */ {false, ""},
    /* 46 */ {false, ""},
    /* 47 */ {false, ""},
    /* 48 */ {false, ""},
    /* 49 */ {false, ""},
    /* 50 */ {false, "DS count over 100000H"},
    /* 51 */ {false, "Too many LOCAL blocks"},
};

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

void report_line_error()
{
    if (line_err == ErrorCode::none)
        return;
    bool warning = is_warning(line_err);
    if (!warning)
        fatal_seen = 1;
    if (warning && !opt_W)
        return;

    const char* name = cur_file != nullptr ? cur_file->name : "";
    long number = cur_file != nullptr ? cur_file->line_count : 0;
    const char* message = error_message(line_err);
    const char* label = "";
    if (line_err == ErrorCode::equ_undefinable && suspicious_equ != nullptr)
        label = suspicious_equ->name;

    // The report line is "file TAB number TAB message".
    auto write_report = [&](FILE* out) {
        std::fprintf(out, "%s\t%ld\t", name, number);
        if (line_err == ErrorCode::equ_undefinable)
            std::fprintf(out, message, label);
        else
            std::fputs(message, out);
        std::fputc('\n', out);
    };
    // The blanks and the carriage return wipe out the running line count.
    std::fputs("                 \r", stdout);
    write_report(stdout);
    if (opt_L) {
        write_report(listing_file);
        check_listing_io();
    }
}

void output_io_error(bool listing)
{
    // A listing that could not be written whole is not put in place.
    if (listing)
        listing_place.keep_on_abort = false;
    // As printf formats, so that "%%" prints a single percent sign.
    std::printf(listing ? "\n %% Listing File I/O Error" : "\n %% Object File I/O Error");
    std::printf("\n Assemble aborted.\n");
    abort_run();
}

// Called for every byte written: the program has a single thread, so the
// error flag is read without taking the stream's lock.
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
