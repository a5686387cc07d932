// Conditional assembly: IF, IFDEF and IFNDEF open a level, ELSE turns to
// its other branch, ENDIF closes it; the lines of a branch not taken are
// read (and counted) but not assembled.
#include <cstring>

#include "directives/directives.h"
#include "output/output.h"
#include "report/report.h"
#include "expr/expr.h"
#include "source/source.h"
#include "symbols/symbols.h"

namespace {

// Opens a level whose first branch is taken when taken is true. A level
// past the deepest one is an error, and neither of its branches is taken.
void open_if(bool taken)
{
    ++if_depth;
    if (if_depth > max_if_levels) {
        if (line_err == ErrorCode::none)
            line_err = ErrorCode::if_too_deep;
        if_skip_from = if_depth;
        return;
    }
    if_else_seen[if_depth] = false;
    if (!taken)
        if_skip_from = if_depth;
}

// Reads the one operand of IF, IFDEF or IFNDEF into field; false, with
// line_err set, when a comma follows it.
bool read_condition_operand(char* field, size_t& length)
{
    length = next_field_upper_trimmed(col, field);
    if (line[col - 1] == ',') {
        line_err = ErrorCode::bad_separator;
        return false;
    }
    return true;
}

// IFDEF and IFNDEF: a name counts as defined once its label line has been
// read in this pass, so that every pass takes the same branch.
void open_if_defined(bool wanted)
{
    char field[line_buffer_size];
    size_t length = 0;
    if (!read_condition_operand(field, length)) {
        open_if(false);
        return;
    }
    if (length == 0) {
        line_err = ErrorCode::missing_operand;
        open_if(false);
        return;
    }
    int32_t value = 0;
    LabelTable* table = nullptr;
    ErrorCode found = find_label(field, value, table);
    if (found != ErrorCode::none && found != ErrorCode::label_not_found) {
        line_err = found;
        open_if(false);
        return;
    }
    bool defined = found == ErrorCode::none && found_label->read_in_pass == pass_serial;
    open_if(defined == wanted);
}

// The IF levels that the file being read has opened: an ELSE or ENDIF
// belongs to one of them.
bool level_of_this_file() { return if_depth > cur_file->saved_if_depth; }

}  // namespace

void do_if()
{
    char field[line_buffer_size];
    size_t length = 0;
    if (!read_condition_operand(field, length)) {
        open_if(false);
        return;
    }
    int32_t value = 0;
    bool taken = false;
    if (ErrorCode e = evaluate(field, length, value); e != ErrorCode::none)
        line_err = e;
    else if (expr_undefined)
        line_err = ErrorCode::operand_not_defined;
    else
        taken = value != 0;
    open_if(taken);
}

void do_ifdef() { open_if_defined(true); }

void do_ifndef() { open_if_defined(false); }

void do_else()
{
    if (!level_of_this_file()) {
        line_err = ErrorCode::else_without_if;
        return;
    }
    if (if_depth > max_if_levels)
        return;
    if (if_else_seen[if_depth]) {
        line_err = ErrorCode::second_else;
        return;
    }
    if_else_seen[if_depth] = true;
    if (if_skip_from == if_depth)
        if_skip_from = 0;
    else if (if_skip_from == 0)
        if_skip_from = if_depth;
}

void do_endif()
{
    if (!level_of_this_file()) {
        line_err = ErrorCode::else_without_if;
        return;
    }
    if (if_skip_from == if_depth)
        if_skip_from = 0;
    --if_depth;
}

void check_ifs_closed(int saved_depth)
{
    if (if_depth == saved_depth)
        return;
    line_err = ErrorCode::if_not_closed;
    // The IFs of an INCLUDE file end with it; END is read only while
    // lines are taken, so none of them is skipping.
    if_depth = saved_depth;
    if_skip_from = 0;
}

void skip_macro_body_line()
{
    list_show_as_skipped();
    // The body ends where the MACRO reader would end it.
    char word[line_buffer_size];
    line_operation_word(word);
    if (std::strcmp(word, "ENDM") == 0)
        skipping_macro_body = 0;
}

bool skip_statement(int id)
{
    switch (id) {
    case kw_if:
    case kw_ifdef:
    case kw_ifndef: ++if_depth; break;
    case kw_else:
    case kw_endif:
        // The end of the branch not taken is an ordinary statement.
        if (if_depth == if_skip_from)
            return false;
        if (id == kw_endif)
            --if_depth;
        break;
    case kw_macro: skipping_macro_body = 1; break;
    default: break;
    }
    list_show_as_skipped();
    return true;
}
