// Macros: the MACRO definition reader, the macro list, the call that binds
// the arguments, and the feed that hands the body lines to the line loop
// with every parameter name replaced by its argument.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "directives/directives.h"
#include "driver/driver.h"
#include "output/output.h"
#include "source/source.h"

namespace {

// The failure table of kmp_find holds patterns of up to this length
// without an allocation.
constexpr int kmp_table_size = 256;

// Capacity of each argument buffer in macro_args; a buffer grows to the
// longest argument it has held and is then reused by every later call.
size_t arg_capacity[max_macro_args];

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

void store_argument(int slot, const char* text)
{
    size_t length = std::strlen(text);
    if (length + 1 > arg_capacity[slot]) {
        size_t capacity = arg_capacity[slot] < 80 ? 80 : arg_capacity[slot];
        while (capacity < length + 1)
            capacity *= 2;
        char* grown = static_cast<char*>(std::realloc(macro_args[slot], capacity));
        if (grown == nullptr)
            out_of_memory();
        macro_args[slot] = grown;
        arg_capacity[slot] = capacity;
    }
    std::memcpy(macro_args[slot], text, length + 1);
}

const char* argument_text(int slot)
{
    return slot < max_macro_args && macro_args[slot] != nullptr ? macro_args[slot] : "";
}

// Whether line still fits its buffer (max_line_length characters) when
// length characters of it give way to inserted ones; a longer line is
// refused whole rather than cut.
bool fits_after_replace(int length, int inserted)
{
    return std::strlen(line) - static_cast<size_t>(length) + static_cast<size_t>(inserted) <=
           static_cast<size_t>(max_line_length);
}

// The operation word of a body line as the definition reader sees it: a
// line that starts with a letter begins with a label up to its first ':'
// (the whole line when there is none); the word follows after blanks and
// TABs and runs to the next blank or TAB, in upper case.
void operation_word(const char* text, char* word)
{
    const char* p = text;
    if (is_letter(*p)) {
        const char* colon = std::strchr(p, ':');
        p = colon != nullptr ? colon + 1 : p + std::strlen(p);
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    int n = 0;
    while (*p != '\0' && *p != ' ' && *p != '\t') {
        char c = *p++;
        word[n++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    word[n] = '\0';
    trim(word);
}

// Reads one body line of a definition into line, as the line loop reads
// a line, and gives it to the listing. False at the end of the file.
bool read_body_line()
{
    int length = read_source_piece(cur_file, line);
    ++cur_file->line_count;
    ++total_lines;
    if (length < 0) {
        line[0] = '\0';
        list_source_copy[0] = '\0';
        list_line_pending = 1;
        return false;
    }
    strip_line_end(line, length);
    std::memcpy(list_source_copy, line, sizeof list_source_copy);
    list_source_copy[max_line_length] = '\0';
    list_line_pending = 1;
    if (opt_C)
        std::printf("    %ld\r", total_lines);
    return true;
}

char* copy_text(const char* text)
{
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr)
        out_of_memory();
    std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

MacroRecord* new_macro()
{
    auto* m = static_cast<MacroRecord*>(std::calloc(1, sizeof(MacroRecord)));
    if (m == nullptr)
        std::printf("Out of memory\n");
    return m;
}

namespace {

// Every line's operation comes to find_macro. A mark for the first two
// characters of each macro name ever defined turns most operations away
// before the list is walked; a mark left by an earlier run costs only a walk.
bool macro_name_marks[1024];

unsigned name_mark(const char* name)
{
    unsigned first = static_cast<unsigned char>(name[0]);
    unsigned second = first != 0 ? static_cast<unsigned char>(name[1]) : 0;
    return (first * 4u + second) % 1024u;
}

}  // namespace

MacroRecord* find_macro(const char* name)
{
    if (macro_list == nullptr || !macro_name_marks[name_mark(name)])
        return nullptr;
    // The first character turns away most macros before the whole names
    // are compared.
    for (MacroRecord* m = macro_list; m != nullptr; m = m->next)
        if (m->name[0] == name[0] && std::strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}

void define_macro()
{
    // MACRO inside an expansion would read its body from the file.
    if (macro_expanding) {
        line_err = ErrorCode::macro_in_macro;
        return;
    }
    list_comment_mode = 1;
    list_flush_line();

    char name[line_buffer_size];
    next_field_upper(col, name);
    trim(name);
    step_over_field_end();

    char params[max_macro_params][max_macro_name + 1];
    int param_count = 0;
    bool params_fit = true;
    char field[line_buffer_size];
    while (!field_ended_by_comment()) {
        next_field(col, field);
        trim(field);
        step_over_field_end();
        if (field[0] == '\0')
            break;
        if (param_count >= max_macro_params || std::strlen(field) > static_cast<size_t>(max_macro_name))
            params_fit = false;
        else
            std::memcpy(params[param_count], field, std::strlen(field) + 1);
        ++param_count;
    }

    MacroRecord* m = nullptr;
    if (pass == 1) {
        if (name[0] == '\0' || std::strlen(name) > static_cast<size_t>(max_macro_name) ||
            std::strchr(name, ' ') != nullptr || keyword_id(name) != -1 || !params_fit) {
            line_err = ErrorCode::macro_name;
            return;
        }
        if (find_macro(name) != nullptr) {
            line_err = ErrorCode::duplicate_macro;
            return;
        }
        m = new_macro();
        if (m == nullptr) {
            std::printf("Cannot make macro(%s)\n", name);
            abort_run();
        }
        std::memcpy(m->name, name, std::strlen(name) + 1);
        m->param_count = static_cast<uint8_t>(param_count);
        for (int i = 0; i < param_count; ++i)
            std::memcpy(m->params[i], params[i], std::strlen(params[i]) + 1);
        m->next = macro_list;
        macro_list = m;
        macro_name_marks[name_mark(m->name)] = true;
    }

    int count = 0;
    for (;;) {
        if (!read_body_line()) {
            line_err = ErrorCode::eof_before_end;
            end_reached = 1;
            break;
        }
        char word[line_buffer_size];
        operation_word(line, word);
        if (std::strcmp(word, "ENDM") == 0)
            break;
        if (m != nullptr && count < max_macro_lines)
            m->lines[count] = copy_text(line);
        ++count;
        list_flush_line();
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
}

void start_macro_call(MacroRecord* m)
{
    cur_macro = m;
    macro_expanding = 1;
    macro_line_index = 0;
    list_comment_mode = 1;
    macro_arg_count = 0;
    for (int i = 0; i < max_macro_args; ++i)
        if (macro_args[i] != nullptr)
            macro_args[i][0] = '\0';

    char field[line_buffer_size];
    while (!field_ended_by_comment()) {
        next_field(col, field);
        trim(field);
        step_over_field_end();
        if (field[0] == '\0')
            break;
        if (macro_arg_count < max_macro_args)
            store_argument(macro_arg_count, field);
        ++macro_arg_count;
        if (macro_arg_count > max_macro_args)
            break;
    }
}

bool macro_feed_line()
{
    // The expansion ends when the line after the last body line is asked
    // for, so that the last body line is still part of it: a call there is
    // refused like any call inside an expansion.
    if (cur_macro == nullptr || macro_line_index >= cur_macro->line_count) {
        macro_expanding = 0;
        return false;
    }
    std::memcpy(line, cur_macro->lines[macro_line_index], std::strlen(cur_macro->lines[macro_line_index]) + 1);
    ++macro_line_index;
    substitute_params(cur_macro);
    if (macro_line_index == 1 && cur_macro->param_count != macro_arg_count)
        line_err = ErrorCode::missing_macro_param;
    return true;
}

// Replaces every occurrence of each parameter name in line, left to
// right, by its argument; the search goes on after the inserted text.
void substitute_params(MacroRecord* m)
{
    for (int i = 0; i < m->param_count; ++i) {
        const char* p = m->params[i];
        const char* a = argument_text(i);
        int p_length = static_cast<int>(std::strlen(p));
        int a_length = static_cast<int>(std::strlen(a));
        int pos = 0;
        for (;;) {
            int r = kmp_find(line + pos, p);
            if (r == -1)
                break;
            int start = pos + r - 1;
            if (!fits_after_replace(p_length, a_length)) {
                line_err = ErrorCode::too_complex;
                return;
            }
            replace_at(start, p_length, a);
            pos = start + a_length;
        }
    }
}

// Replaces length characters of line from index start by text; when the
// line would grow past its buffer it is left as it is and the line gets
// error 25.
void replace_at(int start, int length, const char* text)
{
    size_t insert = std::strlen(text);
    size_t tail = std::strlen(line) - static_cast<size_t>(start + length);
    if (!fits_after_replace(length, static_cast<int>(insert))) {
        line_err = ErrorCode::too_complex;
        return;
    }
    std::memmove(line + start + insert, line + start + length, tail + 1);
    std::memcpy(line + start, text, insert);
}

// Fills next[1..m] for a pattern of m characters: where the search goes
// on in the pattern after a mismatch at each position.
void kmp_next_table(const char* pattern, int* next)
{
    // 1-based: pattern character k is pattern[k - 1].
    int m = static_cast<int>(std::strlen(pattern));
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

// The 1-based position of the first occurrence of pattern in text, or -1.
int kmp_find(const char* text, const char* pattern)
{
    int n = static_cast<int>(std::strlen(text));
    int m = static_cast<int>(std::strlen(pattern));
    // No match starts before the first occurrence of the pattern's first
    // character, and without one there is none: most body lines hold no
    // parameter at all.
    int start = 1;
    if (m > 0) {
        const void* first = std::memchr(text, pattern[0], static_cast<size_t>(n));
        if (first == nullptr)
            return -1;
        start = static_cast<int>(static_cast<const char*>(first) - text) + 1;
    }
    int small[kmp_table_size + 2];
    std::vector<int> large;
    int* next = small;
    if (m > kmp_table_size) {
        large.resize(static_cast<size_t>(m) + 2);
        next = large.data();
    }
    kmp_next_table(pattern, next);
    int i = 1;
    int j = start;
    while (i <= m && j <= n) {
        if (i == 0 || pattern[i - 1] == text[j - 1]) {
            ++i;
            ++j;
        } else {
            i = next[i];
        }
    }
    return i == m + 1 ? j - m : -1;
}
