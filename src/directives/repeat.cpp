// Repeat blocks: REPT count has the line loop read the lines up to its
// ENDR, from where the REPT line came (the file, a macro expansion or an
// outer REPT block), and record them; the loop then assembles them count
// times, with @@ standing for the number of the repetition, 0 first.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "directives/directives.h"
#include "report/report.h"
#include "expr/expr.h"
#include "output/output.h"
#include "source/source.h"

namespace {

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

// The frame that the body being read goes into: the next one, or the
// spare frame 0 for a block that is not run.
ReptFrame& collected_frame() { return rept_frames[rept_collection.usable ? rept_collection.level + 1 : 0]; }

// The ENDR of the body: the block starts with the next line, unless it
// is not to be run.
void end_collection()
{
    rept_collecting = 0;
    ReptFrame& frame = collected_frame();
    if (rept_collection.body_lines > max_rept_lines) {
        line_err = ErrorCode::rept_too_long;
    } else if (rept_collection.usable && rept_collection.count > 0 && !frame.lines.empty()) {
        frame.count = rept_collection.count;
        frame.iteration = 0;
        frame.next_line = 0;
        ++rept_depth;
        return;
    }
    frame.lines.clear();
}

// How often the body of a block of count repetitions runs in all: count
// times the counts of the blocks running around it. Bounding it keeps
// nested blocks from multiplying into a run that never ends.
int64_t repetitions_with_outer(int32_t count)
{
    int64_t total = count;
    for (int level = 1; level <= rept_depth && total <= max_rept_count; ++level)
        total *= rept_frames[level].count;
    return total;
}

}  // namespace

ErrorCode do_rept()
{
    char field[line_buffer_size];
    size_t length = next_field_upper_trimmed(col, field);
    int32_t count = 0;
    ErrorCode e = ErrorCode::none;
    if (line[col - 1] == ',')
        e = ErrorCode::bad_separator;
    else if (e = evaluate(field, length, count); e != ErrorCode::none)
        ;
    else if (expr_undefined)
        e = ErrorCode::operand_not_defined;
    else if (count < 0 || count > max_rept_count || repetitions_with_outer(count) > max_rept_count)
        e = ErrorCode::bad_rept_count;
    else if (rept_depth >= max_rept_levels)
        e = ErrorCode::rept_too_deep;

    // The REPT line, its body and the ENDR are listed as comments; the
    // body is read even when the block is not run, so that its lines are
    // not assembled.
    list_show_as_comment(true);
    rept_collecting = 1;
    rept_collection = {count, 0, 0, e == ErrorCode::none, static_cast<uint8_t>(current_line_source()), rept_depth, macro_depth};
    collected_frame().lines.clear();
    if (keep_places)
        collected_frame().place = line_place();
    return e;
}

bool collect_rept_line()
{
    if (current_line_source() != static_cast<LineSource>(rept_collection.source) ||
        rept_depth != rept_collection.level || macro_depth != rept_collection.macro_level) {
        // The expansion or block that held the REPT has ended.
        rept_collecting = 0;
        collected_frame().lines.clear();
        line_err = ErrorCode::rept_not_closed;
        report_line_error();
        line_err = ErrorCode::none;
        return false;
    }
    list_show_as_comment(true);
    char word[line_buffer_size];
    line_operation_word(word);
    if (std::strcmp(word, "ENDR") == 0) {
        if (rept_collection.nesting == 0) {
            end_collection();
            return true;
        }
        --rept_collection.nesting;
    } else if (std::strcmp(word, "REPT") == 0) {
        ++rept_collection.nesting;
    }
    if (rept_collection.usable && rept_collection.body_lines < max_rept_lines) {
        // The line as read, without the end marker the line loop added.
        size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == end_marker)
            --n;
        collected_frame().lines.emplace_back(line, n);
    }
    ++rept_collection.body_lines;
    return true;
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
    line_fed_from = LineSource::rept;
    if (keep_places)
        rept_line_place = {frame.place.file, frame.place.line + static_cast<long>(frame.next_line)};
    std::memcpy(line, text.c_str(), text.size() + 1);
    // The lines of an inner block being read keep their @@, which stands
    // for the inner block's number.
    if (!rept_collecting && text.find("@@") != std::string::npos)
        put_repetition_number(static_cast<int>(text.size()), frame.iteration);
    return true;
}
