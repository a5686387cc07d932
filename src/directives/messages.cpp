// ERROR, WARNING and ASSERT, the source's own messages, and the reader of
// the quoted texts that they and INCBIN take.
#include <string>

#include "directives/directives.h"
#include "expr/expr.h"
#include "source/source.h"
#include "source/text.h"

namespace {

bool ends_field(char c) { return c == ',' || c == ';' || c == end_marker || c == '\0'; }

// The message of code with the quoted text of the line, in the code pass.
ErrorCode message_line(ErrorCode code)
{
    if (pass != Pass::code)
        return ErrorCode::none;
    if (ErrorCode e = read_quoted_text(message_text); e != ErrorCode::none)
        return e;
    if (line[col - 1] == ',')
        return ErrorCode::bad_separator;
    return code;
}

}  // namespace

ErrorCode read_quoted_text(std::string& text)
{
    int i = col - 1;
    while (is_blank(line[i]))
        ++i;
    const char quote = line[i];
    if (quote != '\'' && quote != '"') {
        col = i + 1;
        return ends_field(quote) ? ErrorCode::missing_operand : ErrorCode::text_not_quoted;
    }
    text.clear();
    for (++i;; ++i) {
        char c = line[i];
        if (c == end_marker || c == '\0') {
            col = i + 1;
            return quote == '"' ? ErrorCode::double_quote_unmatched : ErrorCode::quote_unmatched;
        }
        if (c == quote) {
            if (line[i + 1] != quote)
                break;
            ++i;
        }
        text += c;
    }
    ++i;
    while (is_blank(line[i]))
        ++i;
    col = i + 1;
    return ends_field(line[i]) ? ErrorCode::none : ErrorCode::bad_separator;
}

ErrorCode do_error() { return message_line(ErrorCode::user_error); }

ErrorCode do_warning() { return message_line(ErrorCode::user_warning); }

ErrorCode do_assert()
{
    if (pass != Pass::code)
        return ErrorCode::none;
    char field[line_buffer_size];
    size_t length = next_field_upper_trimmed(col, field);
    int32_t value = 0;
    if (ErrorCode e = evaluate(field, length, value); e != ErrorCode::none)
        return e;
    if (line[col - 1] != ',')
        return value != 0 ? ErrorCode::none : ErrorCode::assert_failed;
    ++col;
    ErrorCode e = message_line(ErrorCode::assert_failed_text);
    if (e != ErrorCode::assert_failed_text)
        return e;
    return value != 0 ? ErrorCode::none : e;
}
