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

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool blank(char c) { return c == ' ' || c == '\t'; }
bool text_end(char c) { return c == end_marker || c == '\0'; }
bool ident(char c) { return ident_char_class[static_cast<unsigned char>(upper(c))] != 0; }

// The codes whose report is about the label field or the operation field
// of the line; every other one is about its operands.
constexpr ErrorCode label_field_codes[] = {ErrorCode::label_format, ErrorCode::duplicate_label, ErrorCode::register_label};
constexpr ErrorCode operation_field_codes[] = {
    ErrorCode::undefined_instruction, ErrorCode::no_label_before_equ, ErrorCode::endl_without_local,
    ErrorCode::endm_without_macro,    ErrorCode::macro_in_macro,      ErrorCode::else_without_if,
    ErrorCode::endr_without_rept,
};

LineField field_of(ErrorCode code)
{
    for (ErrorCode c : label_field_codes)
        if (c == code)
            return LineField::label;
    for (ErrorCode c : operation_field_codes)
        if (c == code)
            return LineField::operation;
    return LineField::operand;
}

// Whether the line being assembled is a macro body line, and the text
// that its place shows: the body line as written rather than line, in
// which the parameters have been replaced.
bool from_macro_body() { return macro_depth > 0 && line_fed_from == LineSource::macro && macro_calls[macro_depth].next_line > 0; }
const char* shown_text()
{
    if (!from_macro_body())
        return line;
    const MacroCall& call = macro_calls[macro_depth];
    return call.macro->lines[call.next_line - 1].text;
}

// The columns where the fields of text start, 0 for a field it lacks,
// found as the line loop finds them.
struct FieldColumns {
    int label, operation, operand;
};

FieldColumns field_columns(const char* text)
{
    FieldColumns f{0, 0, 0};
    int i = 0;
    if (text[0] == ';')
        return f;
    if (!blank(text[0]) && !text_end(text[0])) {
        f.label = 1;
        while (label_char_class[static_cast<unsigned char>(upper(text[i]))])
            ++i;
        if (text[i] != ':')
            return f;
        ++i;
    }
    while (blank(text[i]))
        ++i;
    if (text_end(text[i]) || text[i] == ';')
        return f;
    f.operation = i + 1;
    while (!blank(text[i]) && !text_end(text[i]) && text[i] != ';')
        ++i;
    while (blank(text[i]))
        ++i;
    if (!text_end(text[i]) && text[i] != ';')
        f.operand = i + 1;
    return f;
}

int column_in(const char* text, LineField field)
{
    FieldColumns f = field_columns(text);
    int column = field == LineField::label ? f.label : field == LineField::operation ? f.operation : f.operand;
    if (column == 0 && field == LineField::operand)
        column = f.operation;
    return column != 0 ? column : 1;
}

// The column of the first whole word of text that is word, in any case,
// outside quotes and before a comment: looked for after the operation
// field first, so that a label field of the same name is passed over;
// 0 when text holds none.
int column_of_word(const char* text, const char* word, size_t length)
{
    FieldColumns f = field_columns(text);
    for (int from : {f.operand > 0 ? f.operand - 1 : 0, 0}) {
        bool quoted = false;
        for (int i = from; !text_end(text[i]); ++i) {
            if (text[i] == '\'') {
                quoted = !quoted;
                continue;
            }
            if (quoted || (i > 0 && ident(text[i - 1])))
                continue;
            if (text[i] == ';')
                break;
            size_t k = 0;
            while (k < length && upper(text[i + k]) == word[k])
                ++k;
            if (k == length && !ident(text[i + k]))
                return i + 1;
        }
    }
    return 0;
}

// The column, in the body line as written, of the first parameter of the
// macro being expanded whose argument holds word; 0 when none does.
int column_of_parameter(const char* word, size_t length)
{
    const char* body = shown_text();
    const MacroCall& call = macro_calls[macro_depth];
    for (int i = 0; i < call.macro->param_count && i < max_macro_args; ++i) {
        if (call.args[i] == nullptr || column_of_word(call.args[i], word, length) == 0)
            continue;
        if (const char* at = std::strstr(body, call.macro->params[i]); at != nullptr)
            return static_cast<int>(at - body) + 1;
    }
    return 0;
}

// The rules that a label field breaks, each for the character that ended
// its label characters.
constexpr char label_too_long[] = "longer than 16 characters";
constexpr char label_without_colon[] = "no ':' after it";
constexpr char label_bad_character[] = "bad character";
constexpr char label_empty[] = "no name before ':'";

// The text of a report: the message of code (the formatted one of code 27,
// with the -D argument that made the label first for a duplicate) and,
// with gnu, without its own "Warning: " and line feed, followed by the
// culprit. The GNU form names the -D argument in a note instead.
void report_text(ErrorCode code, bool gnu, char* text, size_t size)
{
    const char* message = error_message(code);
    const char* define = code == ErrorCode::duplicate_label && !gnu ? define_of(found_label) : nullptr;
    if (code == ErrorCode::equ_undefinable)
        std::snprintf(text, size, message, suspicious_equ != nullptr ? suspicious_equ->name : "");
    else if (code == ErrorCode::macro_too_deep || code == ErrorCode::macro_expansion_too_long)
        std::snprintf(text, size, message, too_deep_macro != nullptr ? too_deep_macro->name : "");
    else if (std::strstr(message, "%s") != nullptr)
        std::snprintf(text, size, message, message_text.c_str());
    else if (define != nullptr)
        std::snprintf(text, size, "%s (also %s)", message, define);
    else
        std::snprintf(text, size, "%s", message);
    if (!gnu)
        return;
    constexpr char warning_prefix[] = "Warning: ";
    if (is_warning(code) && std::strncmp(text, warning_prefix, sizeof warning_prefix - 1) == 0)
        std::memmove(text, text + sizeof warning_prefix - 1, std::strlen(text) - (sizeof warning_prefix - 1) + 1);
    text[std::strcspn(text, "\n")] = '\0';
    if (culprit.code == code && culprit.text[0] != '\0') {
        size_t used = std::strlen(text);
        std::snprintf(text + used, size - used, " (%s)", culprit.text);
    }
}

// The code of the report whose line write_gnu_line is writing, none for
// a note and a fatal message.
ErrorCode code_being_written = ErrorCode::none;

// The report of code in the GNU form, at line number of the current file
// (or at the macro body line, the call of a macro or the -D argument it
// belongs to), with its notes.
void write_gnu_report(ErrorCode code, long number)
{
    char text[4 * line_buffer_size];
    report_text(code, true, text, sizeof text);
    SourcePlace place = line_place();
    if (define_being_read == nullptr && !from_macro_body() && line_fed_from != LineSource::rept && cur_file != nullptr)
        place.line = number;
    int column = culprit.code == code && culprit.column > 0 ? culprit.column : column_in(shown_text(), field_of(code));
    // The count of arguments is the call's fault.
    int skip = 0;
    if (code == ErrorCode::missing_macro_param && macro_depth > 0) {
        place = macro_calls[macro_depth].call_place;
        column = macro_calls[macro_depth].call_column;
        skip = 1;
    }
    code_being_written = code;
    write_gnu_line(place, column, is_warning(code) ? "warning" : "error", text);
    code_being_written = ErrorCode::none;
    if (code == ErrorCode::duplicate_label && found_label != nullptr && found_label->def_file != nullptr)
        write_gnu_line({found_label->def_file, found_label->def_line}, 1, "note", "first defined here");
    if (define_being_read == nullptr)
        write_context_notes(skip);
}

// Writes the report line of code at line number of the current file to
// the console (with --messages=gnu, to standard error in the form editors
// read) and the listing. A -D argument is named in place of the file, with
// line 0.
void write_report(ErrorCode code, long number)
{
    const char* name = define_being_read != nullptr ? define_being_read : cur_file != nullptr ? cur_file->name
                                                                                              : "";
    if (define_being_read != nullptr)
        number = 0;
    char text[2 * line_buffer_size];
    report_text(code, false, text, sizeof text);

    // The report line is "file TAB number TAB message".
    auto write_to = [&](FILE* out) { std::fprintf(out, "%s\t%ld\t%s\n", name, number, text); };
    if (messages_gnu) {
        write_gnu_report(code, number);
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

int field_column(LineField field) { return column_in(shown_text(), field); }

void blame(ErrorCode code, const char* text, int column)
{
    // A warning's culprit never takes the place of an error's.
    if (culprit.code != ErrorCode::none && !is_warning(culprit.code) && is_warning(code))
        return;
    culprit.code = code;
    culprit.column = column;
    std::snprintf(culprit.text, sizeof culprit.text, "%s", text);
}

void blame_word(ErrorCode code, const char* word, size_t length, const char* about)
{
    char text[sizeof culprit.text];
    int shown = static_cast<int>(length < line_buffer_size ? length : line_buffer_size);
    if (about != nullptr)
        std::snprintf(text, sizeof text, "%.*s: %s", shown, word, about);
    else
        std::snprintf(text, sizeof text, "%.*s", shown, word);
    // A word that an argument of the macro put in the line stands nowhere
    // in the body line as written: the column is then that of the
    // parameter that the argument replaced, or else that of the field.
    int column = column_of_word(shown_text(), word, length);
    if (column == 0 && from_macro_body())
        column = column_of_parameter(word, length);
    blame(code, text, column != 0 ? column : column_in(shown_text(), field_of(code)));
}

void blame_operation(ErrorCode code)
{
    FieldColumns f = field_columns(line);
    int start = f.operation > 0 ? f.operation - 1 : 0;
    int end = start;
    char word[line_buffer_size];
    while (!blank(line[end]) && !text_end(line[end]) && line[end] != ';') {
        word[end - start] = upper(line[end]);
        ++end;
    }
    word[end - start] = '\0';
    blame(code, word, column_in(shown_text(), LineField::operation));
}

void blame_label_field(int stop)
{
    char text[sizeof culprit.text];
    char c = line[stop];
    int shown = stop < line_buffer_size ? stop : line_buffer_size;
    if (c == ':' && stop == 0) {
        blame(ErrorCode::label_format, label_empty, 1);
    } else if (c == ':') {
        std::snprintf(text, sizeof text, "%.*s: %s", shown, line, label_too_long);
        blame(ErrorCode::label_format, text, 1);
    } else if (blank(c) || text_end(c)) {
        std::snprintf(text, sizeof text, "%.*s: %s", shown, line, label_without_colon);
        blame(ErrorCode::label_format, text, 1);
    } else {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            std::snprintf(text, sizeof text, "%s '%c'", label_bad_character, c);
        else
            std::snprintf(text, sizeof text, "%s %02XH", label_bad_character, byte);
        blame(ErrorCode::label_format, text, stop + 1);
    }
}

void blame_value(int32_t value, int bits)
{
    char text[64];
    // A value of the top half of the 20-bit range stands for the negative
    // number that the source wrote.
    if (bits < 20 && value >= 0x80000 && value <= 0xFFFFF)
        std::snprintf(text, sizeof text, "%ld into %d bits", static_cast<long>(value) - 0x100000, bits);
    else if (value < 0)
        std::snprintf(text, sizeof text, "%ld into %d bits", static_cast<long>(value), bits);
    else {
        // Hexadecimal as the source writes it: a leading letter digit after a 0.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(value));
        std::snprintf(text, sizeof text, "%s%sH into %d bits", digits[0] > '9' ? "0" : "", digits, bits);
    }
    blame(ErrorCode::value_cut, text, 0);
}

void blame_argument_count(const MacroRecord* macro, int arguments)
{
    char text[96];
    int parameters = macro->param_count;
    std::snprintf(text, sizeof text, "%s: %d parameter%s, %d argument%s", macro->name, parameters,
                  parameters == 1 ? "" : "s", arguments, arguments == 1 ? "" : "s");
    blame(ErrorCode::missing_macro_param, text, macro_depth > 0 ? macro_calls[macro_depth].call_column : 0);
}

void write_gnu_line(SourcePlace place, int column, const char* kind, const char* text)
{
    if (report_sink != nullptr) {
        report_sink(GnuReport{code_being_written, place, column, kind, text});
        return;
    }
    // What the console printed so far comes first.
    std::fflush(console);
    if (place.file == nullptr)
        std::fprintf(stderr, "mirk: %s: %s\n", kind, text);
    else if (place.line == 0)
        std::fprintf(stderr, "%s:0: %s: %s\n", place.file, kind, text);
    else
        std::fprintf(stderr, "%s:%ld:%d: %s: %s\n", place.file, place.line, column, kind, text);
}

namespace {

// One macro expansion under way: the macro and the place of its call.
struct Expansion {
    const MacroRecord* macro;
    SourcePlace call;
    int column;
};

// Calls note for each expansion under way, innermost first.
template <typename Note>
void for_each_expansion(Note note)
{
    for (int depth = macro_depth; depth > 0; --depth) {
        const MacroCall& call = macro_calls[depth];
        note(Expansion{call.macro, call.call_place, call.call_column});
    }
}

}  // namespace

void write_context_notes(int skip)
{
    int level = 0;
    for_each_expansion([&](const Expansion& e) {
        if (level++ < skip)
            return;
        char text[64];
        std::snprintf(text, sizeof text, "in the expansion of macro %s called here", e.macro->name);
        write_gnu_line(e.call, e.column, "note", text);
    });
    for (const SourceFile* file = cur_file; file != nullptr && file->parent != nullptr; file = file->parent) {
        const SourceFile* includer = file->parent;
        const char* name = includer->lasting_name != nullptr ? includer->lasting_name : includer->name;
        write_gnu_line({name, includer->line_count}, file->include_column, "note", "included from here");
    }
}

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
