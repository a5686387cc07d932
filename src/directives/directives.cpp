// The directives: END, ORG, EQU, the LOCAL blocks, the data list, DS, the
// prebyte and scope switches, and INCLUDE with its chain of open files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "directives/directives.h"
#include "report/report.h"
#include "expr/expr.h"
#include "output/output.h"
#include "source/source.h"
#include "source/text.h"
#include "symbols/symbols.h"

namespace {

// PRE accepts the prebytes 21h..27h and 30h..37h.
constexpr int32_t pre_low_first = 0x21, pre_low_last = 0x27;
constexpr int32_t pre_high_first = 0x30, pre_high_last = 0x37;

// The generated names of unnamed blocks have five hexadecimal digits, so a
// pass names at most FFFFFh of them.
constexpr unsigned most_unnamed_blocks = 0xFFFFF;

// A DS reserves at most the whole address space.
constexpr int32_t most_ds_bytes = 0x100000;

// Files open at once, the main file included, that INCLUDE lines of macro
// expansions may reach: such an INCLUDE may name a file already open, and
// only this bound ends a chain of them that would never end.
constexpr int most_open_files = 256;

bool ended_at_comma() { return line[col - 1] == ','; }

// Reads the one expression of ORG and EQU; a comma after it is error 8.
[[nodiscard]] ErrorCode read_single_value(int32_t& value)
{
    char field[line_buffer_size];
    size_t length = next_field_upper_trimmed(col, field);
    if (ended_at_comma())
        return ErrorCode::bad_separator;
    return evaluate(field, length, value);
}

// The generated name of an unnamed block, "n%05X" of the counter: a
// lower-case n and five upper-case hexadecimal digits, which the counter
// always fits.
void block_name(unsigned counter, char* name)
{
    static_assert(most_unnamed_blocks <= 0xFFFFF);
    name[0] = 'n';
    put_hex_digits<5>(name + 1, counter);
    name[6] = '\0';
}

// Reads the next operand field in upper case into field (at least
// line_buffer_size characters) and evaluates it.
[[nodiscard]] ErrorCode read_value(char* field, int32_t& value)
{
    size_t length = next_field_upper_trimmed(col, field);
    return evaluate(field, length, value);
}

// Emits the string element s, which starts with its opening quote. A
// doubled quote stands for one quote; an empty string is one byte 0.
[[nodiscard]] ErrorCode emit_string(const char* s)
{
    int i = 1;
    int emitted = 0;
    for (;;) {
        char c = s[i];
        if (c == '\0' || c == end_marker)
            return ErrorCode::quote_unmatched;
        if (c == '\'') {
            if (s[i + 1] != '\'') {
                ++i;
                break;
            }
            i += 2;
        } else {
            ++i;
        }
        emit_byte(static_cast<unsigned char>(c));
        ++emitted;
    }
    if (emitted == 0)
        emit_byte(0);
    return s[i] == '\0' ? ErrorCode::none : ErrorCode::bad_separator;
}

bool is_prebyte(int32_t v)
{
    return (v >= pre_low_first && v <= pre_low_last) || (v >= pre_high_first && v <= pre_high_last);
}

// True when the file open in candidate is one of the files of the chain
// from cur_file up to the main file.
bool already_open(const SourceFile* candidate)
{
    for (const SourceFile* f = cur_file; f != nullptr; f = f->parent)
        if (f->identity == candidate->identity)
            return true;
    return false;
}

// The number of files in the chain from cur_file up to the main file.
int open_file_count()
{
    int count = 0;
    for (const SourceFile* f = cur_file; f != nullptr; f = f->parent)
        ++count;
    return count;
}

// Whether reading the file open in candidate from the INCLUDE line would
// never end. A file line that includes a file of its own chain includes
// it again in every round. A line of a macro expansion stands in no file:
// its INCLUDE may open a file of the chain and still end (the same file
// twice from one expansion), so only the depth of the chain bounds it.
bool included_recursively(const SourceFile* candidate)
{
    if (macro_depth > 0)
        return open_file_count() >= most_open_files;
    return already_open(candidate);
}

// Releases the file of an INCLUDE that the run ends at.
void release_new_file()
{
    if (new_file != nullptr)
        release_source_file(new_file);
    new_file = nullptr;
}

}  // namespace

ErrorCode do_end()
{
    ErrorCode e = ErrorCode::none;
    if (cur_file->parent != nullptr) {
        if (cur_file->saved_local_level != local_level)
            e = ErrorCode::local_endl_mismatch;
        else if (cur_file->saved_pre_push_depth != pre_push_depth)
            e = ErrorCode::pre_push_pop_mismatch;
        if (ErrorCode ifs = close_ifs(cur_file->saved_if_depth); ifs != ErrorCode::none)
            e = ifs;
        new_file = cur_file->parent;
        if (macro_depth > 0)
            keep_call_file_names(cur_file);
        release_source_file(cur_file);
        cur_file = new_file;
        return e;
    }
    end_reached = 1;
    if (local_level != 1)
        e = ErrorCode::local_not_closed;
    if (pre_push_depth != 1)
        e = ErrorCode::pre_push_not_closed;
    if (ErrorCode ifs = close_ifs(0); ifs != ErrorCode::none)
        e = ifs;
    return e;
}

ErrorCode do_org()
{
    int32_t value = 0;
    if (ErrorCode e = read_single_value(value); e != ErrorCode::none)
        return e;
    if (expr_undefined)
        return ErrorCode::location_wandered;
    if (!org_seen) {
        loc = org_start = value;
        org_seen = 1;
        loc_wraps = 0;
        return ErrorCode::none;
    }
    if (value < loc)
        return ErrorCode::location_wandered;
    advance_loc(static_cast<uint32_t>(value) - static_cast<uint32_t>(loc));
    return ErrorCode::org_already_set;
}

ErrorCode do_equ()
{
    int32_t value = 0;
    if (ErrorCode e = read_single_value(value); e != ErrorCode::none)
        return e;
    if (!label_on_line)
        return ErrorCode::no_label_before_equ;
    // A label that the label pass never saw has no record to receive a
    // value; its references report it in the code pass.
    if (cur_label == nullptr)
        return ErrorCode::none;
    if (expr_undefined || expr_self_ref) {
        cur_label->value = undefined_value;
        equ_pending = 1;
        suspicious_equ = cur_label;
        return ErrorCode::none;
    }
    if (pass == Pass::labels) {
        cur_label->value = value;
    } else if (cur_label->value == undefined_value) {
        cur_label->value = value;
        // A value that is itself the undefined marker leaves the label as
        // undefined as before: it is no progress, so that a chain that
        // depends on it ends the EQU passes instead of repeating them.
        // Each label counts as progress once: when the passes read
        // different lines (an INCLUDE cancelled in one pass and read in
        // the next), a label can lose its value again and be filled in
        // again, and counting that as progress would repeat the EQU passes
        // for ever. Labels are made in pass 1 only, so there are at most
        // as many EQU passes with progress as there are labels.
        if (value != undefined_value && pass == Pass::equ && filled_in_equ_pass.insert(cur_label).second)
            equ_changed = 1;
    }
    return ErrorCode::none;
}

ErrorCode do_local()
{
    ErrorCode e = ErrorCode::none;
    if (!label_on_line) {
        if (local_auto_counter >= most_unnamed_blocks)
            return ErrorCode::too_many_blocks;
        ++local_auto_counter;
        char name[16];
        block_name(local_auto_counter, name);
        int32_t value = 0;
        LabelTable* table = nullptr;
        ErrorCode found = find_label(name, value, table);
        if (pass == Pass::labels) {
            if (found == ErrorCode::label_not_found) {
                define_label(name, loc);
            } else {
                // The name is taken: the block opens on the existing
                // label, keeping its table.
                e = found == ErrorCode::none ? ErrorCode::duplicate_label : found;
                if (found == ErrorCode::none)
                    cur_label = found_label;
            }
        } else {
            e = found;
            cur_label = found == ErrorCode::none ? found_label : nullptr;
        }
    }
    if (local_level >= max_block_levels)
        return ErrorCode::local_too_deep;
    LabelRecord* owner = cur_label != nullptr ? cur_label : &lost_block_owner;
    ++local_level;
    block_stack[local_level] = owner;
    if (pass == Pass::labels && owner->child == nullptr && owner != &lost_block_owner) {
        owner->child = new_label_table();
        if (owner->child == nullptr)
            cannot_create_block(owner->name);
    }
    return e;
}

ErrorCode do_endl()
{
    if (local_level <= 1)
        return ErrorCode::endl_without_local;
    --local_level;
    return ErrorCode::none;
}

void data_list()
{
    char field[line_buffer_size];
    for (;;) {
        size_t length = next_field_upper_trimmed(col, field);
        if (field[0] == '\'') {
            if (ErrorCode e = emit_string(field); e != ErrorCode::none)
                line_err = e;
        } else {
            int32_t value = 0;
            if (ErrorCode e = evaluate(field, length, value); e != ErrorCode::none) {
                line_err = e;
            } else {
                check_value_fits(value, base_opcode > 3 ? 24 : base_opcode > 1 ? 16
                                                                               : 8);
                emit_bytes(base_opcode, low_byte(value), mid_byte(value), high_byte(value));
                if (base_opcode == 1) {
                    if (!is_prebyte(value))
                        line_err = ErrorCode::prebyte;
                    else if (auto_prebyte)
                        line_err = ErrorCode::pre_while_auto;
                    if (is_prebyte(value))
                        prebyte_end = static_cast<uint32_t>(loc);
                }
            }
        }
        if (!ended_at_comma() || line_err != ErrorCode::none)
            return;
        ++col;
    }
}

ErrorCode do_ds()
{
    char field[line_buffer_size];
    int32_t count = 0;
    int32_t fill = 0;
    if (ErrorCode e = read_value(field, count); e != ErrorCode::none)
        return e;
    if (expr_undefined)
        return ErrorCode::location_wandered;
    if (ended_at_comma()) {
        ++col;
        size_t length = next_field_upper_trimmed(col, field);
        if (ended_at_comma())
            return ErrorCode::bad_separator;
        if (ErrorCode e = evaluate(field, length, fill); e != ErrorCode::none)
            return e;
    }
    if (count == 0)
        return ErrorCode::no_effective_code;
    if (count < 0)
        return ErrorCode::none;
    if (count > most_ds_bytes)
        return ErrorCode::ds_too_large;
    // Where no byte reaches a file, emitting only moves loc; moving it at
    // once keeps a large reservation from taking a pass of its own.
    if (!emitted_bytes_written()) {
        advance_loc(static_cast<uint32_t>(count));
        return ErrorCode::none;
    }
    for (int32_t i = 0; i < count; ++i)
        emit_byte(low_byte(fill));
    return ErrorCode::none;
}

ErrorCode do_pre_on()
{
    auto_prebyte = 1;
    return ErrorCode::none;
}
ErrorCode do_pre_off()
{
    auto_prebyte = 0;
    return ErrorCode::none;
}

ErrorCode do_pre_push()
{
    if (pre_push_depth > max_pre_push)
        return ErrorCode::pre_push_too_deep;
    pre_push_stack[pre_push_depth] = static_cast<uint8_t>(auto_prebyte);
    ++pre_push_depth;
    return ErrorCode::none;
}

ErrorCode do_pre_pop()
{
    auto_prebyte = 0;
    if (pre_push_depth <= 1)
        return ErrorCode::pre_pop_without_push;
    --pre_push_depth;
    auto_prebyte = pre_push_stack[pre_push_depth];
    return ErrorCode::none;
}

ErrorCode do_scope_on()
{
    scope_on = 1;
    return ErrorCode::none;
}
ErrorCode do_scope_off()
{
    scope_on = 0;
    return ErrorCode::none;
}

ErrorCode do_include()
{
    // The file name: the field without the blanks at its ends.
    char field[line_buffer_size];
    next_field(col, field);
    size_t first = 0;
    size_t last = std::strlen(field);
    trim(field, first, last);
    field[last] = '\0';
    const char* name = field + first;

    // The file that an output is to replace is refused by its name, before
    // it is opened: it need not exist yet, and is left as it is; a file
    // found beside the includer or in a -I folder is checked by the name it
    // was found under.
    if (names_output_file(name))
        include_is_output(name);
    new_file = new_source_file(name, cur_file);
    if (names_output_file(new_file->name)) {
        release_new_file();
        include_is_output(name);
    }
    // A file that is already being read would include itself again in
    // every round and never reach its END; an output file written
    // directly would grow while it is read.
    if (included_recursively(new_file)) {
        release_new_file();
        include_recursive(name);
    }
    if (is_output_file(new_file)) {
        release_new_file();
        include_is_output(name);
    }
    new_file->parent = cur_file;
    new_file->saved_local_level = local_level;
    new_file->saved_pre_push_depth = pre_push_depth;
    new_file->saved_if_depth = if_depth;
    new_file->rept_level = rept_depth;
    new_file->include_column = field_column(LineField::operand);

    // The arguments are evaluated where the INCLUDE line stands, so that
    // @k still reads the arguments of the including file.
    ErrorCode e = ErrorCode::none;
    while (ended_at_comma() && e == ErrorCode::none) {
        ++col;
        int32_t value = 0;
        if (e = read_value(field, value); e != ErrorCode::none)
            break;
        if (expr_undefined)
            e = ErrorCode::include_arg_undefined;
        if (new_file->next_arg > max_include_args)
            e = ErrorCode::too_many_arguments;
        else
            new_file->args[new_file->next_arg - 1] = value;
        ++new_file->next_arg;
    }

    if (e != ErrorCode::none) {
        release_source_file(new_file);
        new_file = nullptr;
        return e;
    }
    cur_file = new_file;
    return ErrorCode::none;
}
