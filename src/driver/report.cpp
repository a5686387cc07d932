// Error and warning reporting, and the checks after writes to the output files.
#include <cstdint>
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
    /* 45 */ {false, "ELSE or ENDIF without IF"},
    /* 46 */ {false, "ELSE used twice"},
    /* 47 */ {false, "\"IF\" not closed"},
    /* 48 */ {false, "IF nesting too deep"},
    /* 49 */ {false, "Operand not defined yet"},
    /* 50 */ {false, ""},
    /* 51 */ {false, ""},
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

namespace {

// Writes the report line of code, named with the current file and line
// number, to the console and the listing.
void write_report(ErrorCode code, long number)
{
    const char* name = cur_file != nullptr ? cur_file->name : "";
    const char* message = error_message(code);
    const char* label = "";
    if (code == ErrorCode::equ_undefinable && suspicious_equ != nullptr)
        label = suspicious_equ->name;

    // The report line is "file TAB number TAB message".
    auto write_to = [&](FILE* out) {
        std::fprintf(out, "%s\t%ld\t", name, number);
        if (code == ErrorCode::equ_undefinable)
            std::fprintf(out, message, label);
        else
            std::fputs(message, out);
        std::fputc('\n', out);
    };
    // The blanks and the carriage return wipe out the running line count.
    std::fputs("                 \r", stdout);
    write_to(stdout);
    if (opt_L) {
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
    if (!warning)
        fatal_seen = 1;
    if (warning && !opt_W)
        return;
    write_report(line_err, cur_file != nullptr ? cur_file->line_count : 0);
}

void note_extra_warning(ErrorCode code)
{
    if (!opt_X || pass != Pass::code || extra_warning != ErrorCode::none)
        return;
    extra_warning = code;
    extra_warning_line = cur_file != nullptr ? cur_file->line_count : 0;
}

void note_value_cut(int32_t value, int bits)
{
    // The evaluator gives a negative result 100000h more, so that the top
    // half of the 20-bit range stands for the negative numbers too.
    int64_t v = value;
    if (bits < 20 && v >= 0x80000 && v <= 0xFFFFF)
        v -= 0x100000;
    int64_t room = int64_t{1} << bits;
    if (v >= room || v < -room / 2)
        note_extra_warning(ErrorCode::value_cut);
}

void report_warning_now(ErrorCode code)
{
    if (opt_X)
        write_report(code, cur_file != nullptr ? cur_file->line_count : 0);
}

void report_extra_warning()
{
    // -X alone shows them: they are asked for by name.
    write_report(extra_warning, extra_warning_line);
    extra_warning = ErrorCode::none;
}

void output_io_error(bool listing)
{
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
