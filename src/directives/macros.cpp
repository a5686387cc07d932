// Macros: the MACRO definition reader, the macro list, the call that binds
// the arguments, and the feed that hands the body lines to the line loop
// with every parameter name replaced by its argument. A call inside an
// expansion starts an expansion of its own on top of it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "directives/directives.h"
#include "report/report.h"
#include "output/output.h"
#include "source/source.h"
#include "source/text.h"

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Steps col over the character that ended the field read last, but never
// past the end of the line.
void step_over_field_end()
{
    if (line[col - 1] != '\0')
        ++col;
}

// The field read last was ended by a comment.
bool field_ended_by_comment() { return col >= 2 && line[col - 2] == ';'; }

// Stores the length characters of text as the argument in slot of call.
void store_argument(MacroCall& call, int slot, const char* text, size_t length)
{
    char* buffer = call.args[slot];
    if (length + 1 > call.arg_capacity[slot]) {
        size_t capacity = call.arg_capacity[slot] < 80 ? 80 : call.arg_capacity[slot];
        while (capacity < length + 1)
            capacity *= 2;
        buffer = static_cast<char*>(std::realloc(buffer, capacity));
        if (buffer == nullptr)
            out_of_memory();
        call.args[slot] = buffer;
        call.arg_capacity[slot] = capacity;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    call.arg_length[slot] = length;
}

}  // namespace

void operation_word(const char* text, char* word)
{
    const char* p = text;
    if (is_letter(*p)) {
        const char* colon = std::strchr(p, ':');
        p = colon != nullptr ? colon + 1 : p + std::strlen(p);
    }
    while (is_blank(*p))
        ++p;
    int n = 0;
    while (*p != '\0' && !is_blank(*p))
        word[n++] = upper_case(*p++);
    word[n] = '\0';
}

namespace {

// Reads one body line of a definition into line, as the line loop reads
// a line of the file, and gives it to the listing. False at the end of
// the file, where the line loop's reader has set error 18 and ended the
// pass.
bool read_body_line()
{
    int length = read_file_line();
    list_source_line(line, length < 0 ? 0 : static_cast<size_t>(length));
    if (length < 0)
        return false;
    after_line_read(static_cast<size_t>(length));
    return true;
}

// The first parameter of m whose name stands in line, m's param_count when
// none does.
int first_param_in_line(const MacroRecord* m)
{
    int length = static_cast<int>(std::strlen(line));
    int i = 0;
    while (i < m->param_count &&
           kmp_find(line, length, 0, m->params[i], m->param_lengths[i]) < 0)
        ++i;
    return i;
}

// The word of label characters around the name found at start in line,
// of length characters, in upper case; empty when the name stands alone.
void word_around(int start, int length, char* word)
{
    int first = start;
    while (first > 0 && label_char_class[static_cast<unsigned char>(upper_case(line[first - 1]))])
        --first;
    int last = start + length;
    while (label_char_class[static_cast<unsigned char>(upper_case(line[last]))])
        ++last;
    if (last - first == length)
        last = first;
    for (int i = first; i < last; ++i)
        word[i - first] = upper_case(line[i]);
    word[last - first] = '\0';
}

// With -X, for the body line of m in line: warning 62 when a parameter
// name stands inside a keyword (LO in LOCAL), warning 67 when it stands
// inside another longer word (COL in COLS), each once for the line and
// reported at once (the definition is read once, and the calls it spoils
// may stop the run before the code pass).
void check_params_in_words(const MacroRecord* m)
{
    int length = static_cast<int>(std::strlen(line));
    bool in_keyword = false;
    bool in_word = false;
    for (int i = 0; i < m->param_count; ++i) {
        int name_length = m->param_lengths[i];
        for (int pos = 0, found; (found = kmp_find(line, length, pos, m->params[i], name_length)) >= 0;
             pos = found + name_length) {
            char word[line_buffer_size];
            word_around(found, name_length, word);
            if (word[0] == '\0')
                continue;
            if (keyword_id(word) >= 0)
                in_keyword = true;
            else
                in_word = true;
        }
    }
    if (in_keyword)
        report_warning_now(ErrorCode::param_in_keyword);
    if (in_word)
        report_warning_now(ErrorCode::param_in_word);
}

// Keeps the body line in line as the next line of m. A body that memory
// cannot hold ends the run; false when the record can count no more
// lines.
bool keep_body_line(MacroRecord* m)
{
    if (m->line_count == m->line_room) {
        constexpr uint32_t most_lines = UINT32_MAX / 2;
        if (m->line_room >= most_lines)
            return false;
        uint32_t room = m->line_room < 16 ? 16 : m->line_room * 2;
        auto* grown = static_cast<MacroLine*>(std::realloc(m->lines, sizeof(MacroLine) * room));
        if (grown == nullptr)
            cannot_make_macro(m->name);
        m->lines = grown;
        m->line_room = room;
    }
    MacroLine& kept = m->lines[m->line_count++];
    kept.text = copy_text(line);
    kept.length = static_cast<uint16_t>(std::strlen(line));
    kept.first_param = static_cast<uint8_t>(first_param_in_line(m));
    return true;
}

// Ends every expansion under way, and the REPT blocks that they started.
void end_all_expansions()
{
    if (macro_depth == 0)
        return;
    if (rept_depth > macro_calls[1].rept_base)
        rept_depth = macro_calls[1].rept_base;
    macro_depth = 0;
}

}  // namespace

void line_operation_word(char* word)
{
    operation_word(line, word);
    size_t n = std::strlen(word);
    if (n > 0 && word[n - 1] == end_marker)
        word[n - 1] = '\0';
}

MacroRecord* new_macro()
{
    auto* m = static_cast<MacroRecord*>(std::calloc(1, sizeof(MacroRecord)));
    return m;
}

void release_macros()
{
    for (MacroRecord* m = macro_list; m != nullptr;) {
        MacroRecord* next = m->next;
        for (uint32_t i = 0; i < m->line_count; ++i)
            std::free(m->lines[i].text);
        std::free(m->lines);
        std::free(m);
        m = next;
    }
    reset_macro_state();
}

MacroRecord* find_macro(const char* name)
{
    // The first character turns away most macros before the whole names
    // are compared.
    for (MacroRecord* m = macro_list; m != nullptr; m = m->next)
        if (m->name[0] == name[0] && std::strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}

void kmp_next_table(const char* pattern, int m, int* next)
{
    // 1-based: pattern character k is pattern[k - 1].
    next[1] = 0;
    int i = 1;
    int j = 0;
    while (i < m) {
        if (j == 0 || pattern[j - 1] == pattern[i - 1]) {
            ++i;
            ++j;
            next[i] = j;
        } else {
            j = next[j];
        }
    }
}

int kmp_find(const char* text, int n, int from, const char* pattern, int m)
{
    // The table is made at the first mismatch after a partial match: most
    // searches end without one.
    int next[max_macro_name + 2];
    bool next_made = false;
    int matched = 0;  // pattern characters matched up to text[j - 1]
    for (int j = from; j < n; ++j) {
        if (matched == 0) {
            // No match under way: the next one starts at the next first
            // character of the pattern, and most body lines hold none.
            if (text[j] != pattern[0]) {
                const void* first = std::memchr(text + j, pattern[0], static_cast<size_t>(n - j));
                if (first == nullptr)
                    return -1;
                j = static_cast<int>(static_cast<const char*>(first) - text);
            }
        } else {
            // After a mismatch the table tells how much of the match stands.
            if (pattern[matched] != text[j]) {
                if (!next_made) {
                    kmp_next_table(pattern, m, next);
                    next_made = true;
                }
                while (matched > 0 && pattern[matched] != text[j])
                    matched = next[matched + 1] - 1;
                if (matched == 0 && pattern[0] != text[j])
                    continue;
            }
        }
        if (++matched == m)
            return j + 1 - m;
    }
    return -1;
}

bool replace_at(int start, int length, const char* text, int text_length, int& line_length)
{
    int kept = line_length - length;
    if (kept + text_length > max_line_length) {
        line_err = ErrorCode::too_complex;
        return false;
    }
    std::memmove(line + start + text_length, line + start + length, static_cast<size_t>(line_length - start - length + 1));
    std::memcpy(line + start, text, static_cast<size_t>(text_length));
    line_length = kept + text_length;
    return true;
}

int substitute_params(const MacroCall& call, int first, int length)
{
    const MacroRecord* m = call.macro;
    const int count = m->param_count;
    for (int i = first; i < count; ++i) {
        const char* name = m->params[i];
        const int name_length = m->param_lengths[i];
        // A slot that has never held an argument has the length 0.
        const char* argument = call.args[i] != nullptr ? call.args[i] : "";
        const int argument_length = static_cast<int>(call.arg_length[i]);
        int pos = 0;
        for (int found; (found = kmp_find(line, length, pos, name, name_length)) >= 0;) {
            // A replacement that does not fit ends the substitution.
            if (!replace_at(found, name_length, argument, argument_length, length))
                return length;
            pos = found + argument_length;
        }
    }
    return length;
}

ErrorCode define_macro()
{
    // MACRO inside an expansion or a REPT block would read its body from
    // the file.
    if (macro_depth > 0)
        return ErrorCode::macro_in_macro;
    if (rept_depth > 0)
        return ErrorCode::macro_in_rept;
    list_show_as_comment(true);
    list_flush_line();

    char name[line_buffer_size];
    next_field_upper_trimmed(col, name);
    step_over_field_end();

    char params[max_macro_params][max_macro_name + 1];
    int param_count = 0;
    bool params_fit = true;
    char field[line_buffer_size];
    while (!field_ended_by_comment()) {
        next_field(col, field);
        size_t first = 0;
        size_t last = std::strlen(field);
        trim(field, first, last);
        step_over_field_end();
        if (first == last)
            break;
        if (param_count >= max_macro_params || last - first > static_cast<size_t>(max_macro_name)) {
            params_fit = false;
        } else {
            std::memcpy(params[param_count], field + first, last - first);
            params[param_count][last - first] = '\0';
        }
        ++param_count;
    }

    MacroRecord* m = nullptr;
    if (pass == Pass::labels) {
        if (name[0] == '\0' || std::strlen(name) > static_cast<size_t>(max_macro_name) ||
            std::strchr(name, ' ') != nullptr || name_is_taken_by_keyword(name) || !params_fit)
            return ErrorCode::macro_name;
        if (find_macro(name) != nullptr)
            return ErrorCode::duplicate_macro;
        m = new_macro();
        if (m == nullptr)
            cannot_make_macro(name);
        std::memcpy(m->name, name, std::strlen(name) + 1);
        m->param_count = static_cast<uint8_t>(param_count);
        SourcePlace place = line_place();
        m->def_file = place.file;
        m->def_line = place.line;
        for (int i = 0; i < param_count; ++i) {
            size_t length = std::strlen(params[i]);
            std::memcpy(m->params[i], params[i], length + 1);
            m->param_lengths[i] = static_cast<uint8_t>(length);
        }
        m->next = macro_list;
        macro_list = m;
    }

    // The body's lines give their codes through line_err, where the line
    // reader sets error 18 at the end of the file. A body of more lines
    // than the record can count is error 41; its later lines are read and
    // listed but not kept.
    bool keeping = m != nullptr;
    for (;;) {
        if (!read_body_line())
            break;
        char word[line_buffer_size];
        operation_word(line, word);
        if (std::strcmp(word, "ENDM") == 0)
            break;
        if (keeping && !keep_body_line(m)) {
            keeping = false;
            line_err = ErrorCode::macro_too_long;
        }
        list_flush_line();
        if (m != nullptr && warn_extra)
            check_params_in_words(m);
    }
    // The closing line stays in line, ended like every line the driver reads.
    size_t length = std::strlen(line);
    line[length] = end_marker;
    line[length + 1] = '\0';
    col = static_cast<int>(length) + 1;
    return ErrorCode::none;
}

// Kept out of the line loop, whose other lines are many more.
[[gnu::noinline]] ErrorCode start_macro_call(MacroRecord* m)
{
    // A call past the deepest level ends every expansion under way, so
    // that a macro that calls itself (once or more on each level) stops
    // at the first call too many.
    if (macro_depth >= max_macro_depth) {
        too_deep_macro = m;
        end_all_expansions();
        return ErrorCode::macro_too_deep;
    }
    if (macro_depth == 0)
        nested_macro_lines = 0;
    else if ((nested_macro_lines += m->line_count) > max_nested_macro_lines) {
        too_deep_macro = m;
        end_all_expansions();
        return ErrorCode::macro_expansion_too_long;
    }
    MacroCall& call = macro_calls[macro_depth + 1];
    call.macro = m;
    call.next_line = 0;
    call.rept_base = rept_depth;
    call.call_file = cur_file != nullptr ? cur_file->name : "";
    call.call_line = cur_file != nullptr ? cur_file->line_count : 0;
    // col is on the end of the operation field, which is the macro's name.
    if (keep_places) {
        call.call_place = line_place();
        call.call_column = col - static_cast<int>(std::strlen(m->name));
    }
    list_show_as_comment(true);
    // Calls store their arguments from slot 0 on, so the slots that have
    // a buffer are the first ones.
    for (int i = 0; i < max_macro_args && call.args[i] != nullptr; ++i) {
        call.args[i][0] = '\0';
        call.arg_length[i] = 0;
    }

    char field[line_buffer_size];
    int count = 0;
    while (!field_ended_by_comment()) {
        next_field(col, field);
        size_t first = 0;
        size_t last = std::strlen(field);
        trim(field, first, last);
        step_over_field_end();
        if (first == last)
            break;
        if (count < max_macro_args)
            store_argument(call, count, field + first, last - first);
        ++count;
        if (count > max_macro_args)
            break;
    }
    call.arg_count = count;
    ++macro_depth;
    return ErrorCode::none;
}

void keep_call_file_names(const SourceFile* file)
{
    char* kept = nullptr;
    for (int depth = 1; depth <= macro_depth; ++depth) {
        if (macro_calls[depth].call_file != file->name)
            continue;
        if (kept == nullptr) {
            kept = copy_text(file->name);
            kept_call_files.push_back(kept);
        }
        macro_calls[depth].call_file = kept;
    }
}

bool macro_feed_line(size_t& length)
{
    // An expansion ends when the line after its last body line is asked
    // for, so that the last body line is still part of it: a call there
    // is a call inside the expansion.
    MacroCall& call = macro_calls[macro_depth];
    const MacroRecord* m = call.macro;
    const uint32_t index = call.next_line;
    if (index >= m->line_count) {
        --macro_depth;
        return false;
    }
    call.next_line = index + 1;
    const MacroLine& body = m->lines[index];
    std::memcpy(line, body.text, body.length + size_t{1});
    // Until a parameter is replaced, the line is the body line as written.
    length = static_cast<size_t>(substitute_params(call, body.first_param, body.length));
    line_fed_from = LineSource::macro;
    if (index == 0 && m->param_count != call.arg_count) {
        line_err = ErrorCode::missing_macro_param;
        blame_argument_count(m, call.arg_count);
    }
    return true;
}
