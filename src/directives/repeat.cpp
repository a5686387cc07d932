// Repeat blocks: REPT count reads the lines up to its ENDR, from where the
// REPT line came (the file, a macro expansion or an outer REPT block), and
// the line loop then assembles them count times, with @@ standing for the
// number of the repetition, 0 first.
#include <cstdio>
#include <cstring>
#include <string>

#include "directives/directives.h"
#include "driver/driver.h"
#include "expr/expr.h"
#include "output/output.h"
#include "source/source.h"

namespace {

// Where the lines of a REPT body come from: the same place as the REPT
// line, so that a block inside a macro body or inside another block takes
// its lines from there.
enum class BodySource : uint8_t { file,
                                  macro,
                                  rept };

BodySource body_source()
{
    if (rept_feeds_next_line())
        return BodySource::rept;
    return macro_expanding ? BodySource::macro : BodySource::file;
}

// Puts the next line of the body into line and gives it to the listing;
// false when the source has no more lines.
bool read_body_line(BodySource source)
{
    switch (source) {
    case BodySource::file: return read_definition_line();
    case BodySource::macro:
        if (!macro_feed_line())
            return false;
        break;
    case BodySource::rept: {
        // The lines of an inner block as written: their @@ is the inner
        // block's number.
        ReptFrame& outer = rept_frames[rept_depth];
        if (outer.next_line >= outer.lines.size())
            return false;
        const std::string& text = outer.lines[outer.next_line++];
        std::memcpy(line, text.c_str(), text.size() + 1);
        break;
    }
    }
    list_line_text(std::strlen(line));
    return true;
}

// The operation word of line, as the MACRO reader finds its ENDM.
bool operation_is(const char* keyword)
{
    char word[line_buffer_size];
    operation_word(line, word);
    return std::strcmp(word, keyword) == 0;
}

// Replaces every @@ in the length characters of line by the number of
// the repetition.
void put_repetition_number(int length, int32_t iteration)
{
    char number[16];
    int digits = std::snprintf(number, sizeof number, "%d", static_cast<int>(iteration));
    int pos = 0;
    for (const char* at; (at = std::strstr(line + pos, "@@")) != nullptr;) {
        int found = static_cast<int>(at - line);
        if (!replace_at(found, 2, number, digits, length))
            return;
        pos = found + digits;
    }
}

}  // namespace

void do_rept()
{
    BodySource source = body_source();
    char field[line_buffer_size];
    size_t length = next_field_upper_trimmed(col, field);
    int32_t count = 0;
    if (line[col - 1] == ',')
        line_err = ErrorCode::bad_separator;
    else if (ErrorCode e = evaluate(field, length, count); e != ErrorCode::none)
        line_err = e;
    else if (expr_undefined)
        line_err = ErrorCode::operand_not_defined;
    else if (count < 0 || count > max_rept_count)
        line_err = ErrorCode::bad_rept_count;
    else if (rept_depth >= max_rept_levels)
        line_err = ErrorCode::rept_too_deep;
    bool usable = line_err == ErrorCode::none;

    // The REPT line is finished where it stands, with its error, before
    // the body is read; the body and the ENDR are listed as comments.
    list_comment_mode = 1;
    list_flush_line();
    report_line_error();
    line_err = ErrorCode::none;

    ReptFrame& frame = rept_frames[usable ? rept_depth + 1 : 0];
    frame.lines.clear();
    int nesting = 0;
    int body_lines = 0;
    bool closed = false;
    while (read_body_line(source)) {
        if (operation_is("ENDR")) {
            if (nesting == 0) {
                closed = true;
                break;
            }
            --nesting;
        } else if (operation_is("REPT")) {
            ++nesting;
        }
        if (usable && body_lines < max_rept_lines)
            frame.lines.emplace_back(line);
        ++body_lines;
        list_flush_line();
    }
    if (!closed) {
        // The end of the file has set error 18 and ends the pass.
        if (source != BodySource::file)
            line_err = ErrorCode::rept_not_closed;
        line[0] = '\0';
    } else if (body_lines > max_rept_lines) {
        line_err = ErrorCode::rept_too_long;
    } else if (usable && count > 0 && !frame.lines.empty()) {
        frame.count = count;
        frame.iteration = 0;
        frame.next_line = 0;
        ++rept_depth;
    }
    if (!usable)
        frame.lines.clear();
    // The closing line stays in line, ended like every line the driver reads.
    size_t end = std::strlen(line);
    line[end] = end_marker;
    line[end + 1] = '\0';
    col = static_cast<int>(end) + 1;
}

bool rept_feed_line()
{
    ReptFrame& frame = rept_frames[rept_depth];
    if (frame.next_line >= frame.lines.size()) {
        if (++frame.iteration >= frame.count) {
            --rept_depth;
            return false;
        }
        frame.next_line = 0;
    }
    const std::string& text = frame.lines[frame.next_line++];
    std::memcpy(line, text.c_str(), text.size() + 1);
    if (text.find("@@") != std::string::npos)
        put_repetition_number(static_cast<int>(text.size()), frame.iteration);
    return true;
}
