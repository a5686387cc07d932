// Macros: the MACRO definition reader, the macro list, the call that binds
// the arguments, and the feed that hands the body lines to the line loop
// with every parameter name replaced by its argument.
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

// Stores the length characters of text as the argument in slot.
void store_argument(int slot, const char* text, size_t length)
{
    if (length + 1 > macro_arg_capacity[slot]) {
        size_t capacity = macro_arg_capacity[slot] < 80 ? 80 : macro_arg_capacity[slot];
        while (capacity < length + 1)
            capacity *= 2;
        char* grown = static_cast<char*>(std::realloc(macro_args[slot], capacity));
        if (grown == nullptr)
            out_of_memory();
        macro_args[slot] = grown;
        macro_arg_capacity[slot] = capacity;
    }
    std::memcpy(macro_args[slot], text, length);
    macro_args[slot][length] = '\0';
    macro_arg_length[slot] = length;
}

// The argument in slot and its length; a slot that has never held one
// gives the empty text.
const char* argument_text(int slot, int& length)
{
    if (macro_args[slot] == nullptr) {
        length = 0;
        return "";
    }
    length = static_cast<int>(macro_arg_length[slot]);
    return macro_args[slot];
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
           kmp_find(line, length, 0, m->params[i], static_cast<int>(std::strlen(m->params[i]))) < 0)
        ++i;
    return i;
}

// Whether the name found at start in line, of length characters, is part
// of a longer word that is a keyword (LO in LOCAL).
bool inside_keyword(int start, int length)
{
    int first = start;
    while (first > 0 && label_char_class[static_cast<unsigned char>(upper_case(line[first - 1]))])
        --first;
    int last = start + length;
    while (label_char_class[static_cast<unsigned char>(upper_case(line[last]))])
        ++last;
    if (last - first == length)
        return false;
    char word[line_buffer_size];
    for (int i = first; i < last; ++i)
        word[i - first] = upper_case(line[i]);
    word[last - first] = '\0';
    return keyword_id(word) >= 0;
}

// With -X, for the body line of m in line: warning 62, reported at once
// (the definition is read once, and the calls it spoils may stop the run
// before the code pass), when a parameter name stands inside a keyword.
void check_params_in_keywords(const MacroRecord* m)
{
    int length = static_cast<int>(std::strlen(line));
    for (int i = 0; i < m->param_count; ++i) {
        int name_length = static_cast<int>(std::strlen(m->params[i]));
        for (int pos = 0, found; (found = kmp_find(line, length, pos, m->params[i], name_length)) >= 0;
             pos = found + name_length) {
            if (inside_keyword(found, name_length)) {
                report_warning_now(ErrorCode::param_in_keyword);
                return;
            }
        }
    }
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

int substitute_params(const MacroRecord* m, int first, int length)
{
    for (int i = first; i < m->param_count; ++i) {
        const char* name = m->params[i];
        int name_length = static_cast<int>(std::strlen(name));
        int argument_length;
        const char* argument = argument_text(i, argument_length);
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
    if (macro_expanding)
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
            std::strchr(name, ' ') != nullptr || keyword_id(name) != -1 || !params_fit)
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
        for (int i = 0; i < param_count; ++i)
            std::memcpy(m->params[i], params[i], std::strlen(params[i]) + 1);
        m->next = macro_list;
        macro_list = m;
    }

    // The body's lines give their codes through line_err, where the line
    // reader sets error 18 at the end of the file.
    int count = 0;
    for (;;) {
        if (!read_body_line())
            break;
        char word[line_buffer_size];
        operation_word(line, word);
        if (std::strcmp(word, "ENDM") == 0)
            break;
        if (m != nullptr && count < max_macro_lines) {
            m->lines[count] = copy_text(line);
            m->line_lengths[count] = static_cast<uint16_t>(std::strlen(line));
            m->first_param[count] = static_cast<uint8_t>(first_param_in_line(m));
        }
        ++count;
        list_flush_line();
        if (m != nullptr && warn_extra)
            check_params_in_keywords(m);
        if (count > max_macro_lines) {
            line_err = ErrorCode::macro_too_long;
            count = max_macro_lines;
        }
    }
    if (m != nullptr)
        m->line_count = static_cast<uint8_t>(count);
    // The closing line stays in line, ended like every line the driver reads.
    size_t length = std::strlen(line);
    line[length] = end_marker;
    line[length + 1] = '\0';
    col = static_cast<int>(length) + 1;
    return ErrorCode::none;
}

void start_macro_call(MacroRecord* m)
{
    // col is on the end of the operation field, which is the macro's name.
    macro_call_place = line_place();
    macro_call_column = col - static_cast<int>(std::strlen(m->name));
    cur_macro = m;
    macro_expanding = 1;
    macro_rept_base = rept_depth;
    macro_line_index = 0;
    list_show_as_comment(true);
    macro_arg_count = 0;
    // Calls store their arguments from slot 0 on, so the slots that have
    // a buffer are the first ones.
    for (int i = 0; i < max_macro_args && macro_args[i] != nullptr; ++i) {
        macro_args[i][0] = '\0';
        macro_arg_length[i] = 0;
    }

    char field[line_buffer_size];
    while (!field_ended_by_comment()) {
        next_field(col, field);
        size_t first = 0;
        size_t last = std::strlen(field);
        trim(field, first, last);
        step_over_field_end();
        if (first == last)
            break;
        if (macro_arg_count < max_macro_args)
            store_argument(macro_arg_count, field + first, last - first);
        ++macro_arg_count;
        if (macro_arg_count > max_macro_args)
            break;
    }
}

bool macro_feed_line(size_t& length)
{
    // The expansion ends when the line after the last body line is asked
    // for, so that the last body line is still part of it: a call there is
    // refused like any call inside an expansion.
    if (cur_macro == nullptr || macro_line_index >= cur_macro->line_count) {
        macro_expanding = 0;
        return false;
    }
    const char* text = cur_macro->lines[macro_line_index];
    size_t text_length = cur_macro->line_lengths[macro_line_index];
    std::memcpy(line, text, text_length + 1);
    // Until a parameter is replaced, the line is the body line as written.
    length = static_cast<size_t>(substitute_params(cur_macro, cur_macro->first_param[macro_line_index], static_cast<int>(text_length)));
    ++macro_line_index;
    macro_line_fed = 1;
    if (macro_line_index == 1 && cur_macro->param_count != macro_arg_count) {
        line_err = ErrorCode::missing_macro_param;
        blame_argument_count(cur_macro, macro_arg_count);
    }
    return true;
}
