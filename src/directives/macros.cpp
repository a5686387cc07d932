// Macros: the MACRO definition reader, the macro list, the call that binds
// the arguments, and the feed that hands the body lines to the line loop
// with every parameter name replaced by its argument.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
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

// The length of the text in each argument buffer, kept with the text so
// that the expansion of every body line need not measure it again.
size_t arg_length[max_macro_args];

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

// The text of field without the blanks and TABs at either end, as trim
// leaves it, and its length; the text stays where it is.
const char* trimmed(const char* field, size_t& length)
{
    while (*field == ' ' || *field == '\t')
        ++field;
    length = std::strlen(field);
    while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\t'))
        --length;
    return field;
}

// Stores the length characters of text as the argument in slot.
void store_argument(int slot, const char* text, size_t length)
{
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
    std::memcpy(macro_args[slot], text, length);
    macro_args[slot][length] = '\0';
    arg_length[slot] = length;
}

const char* argument_text(int slot)
{
    return slot < max_macro_args && macro_args[slot] != nullptr ? macro_args[slot] : "";
}

size_t argument_length(int slot)
{
    return slot < max_macro_args && macro_args[slot] != nullptr ? arg_length[slot] : 0;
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

// Every line's operation comes to find_macro, and nearly none of them names
// a macro. Two filters turn the others away before the list is walked:
// for each first character, a bit for the second character of every macro
// name ever defined that starts with it; and a bit for the hash of each
// whole name. A bit shared by two names, or left by an earlier run, costs
// only the next step.
uint32_t macro_second_chars[256];

constexpr unsigned name_filter_bits = 4096;
uint64_t macro_name_filter[name_filter_bits / 64];

// The bit of macro_second_chars for the character after the first one.
uint32_t second_char_bit(char c) { return uint32_t{1} << (static_cast<unsigned char>(c) % 32); }

unsigned name_hash(const char* name)
{
    unsigned hash = 2166136261u;
    for (const char* p = name; *p != '\0'; ++p)
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    return hash;
}

unsigned name_filter_bit(const char* name)
{
    unsigned hash = name_hash(name);
    return (hash ^ (hash >> 16)) % name_filter_bits;
}

void add_to_name_filters(const char* name)
{
    // A macro name is never empty.
    macro_second_chars[static_cast<unsigned char>(name[0])] |= second_char_bit(name[1]);
    unsigned bit = name_filter_bit(name);
    macro_name_filter[bit / 64] |= uint64_t{1} << (bit % 64);
}

bool in_name_filter(const char* name)
{
    unsigned bit = name_filter_bit(name);
    return (macro_name_filter[bit / 64] >> (bit % 64) & 1) != 0;
}

// The first macro of that name in the list, newest first, for a name whose
// first two characters have passed the first filter. Kept out of
// find_macro, so that the quick refusal does not pay for the registers
// the walk needs.
[[gnu::noinline]] MacroRecord* find_marked_macro(const char* name)
{
    if (!in_name_filter(name))
        return nullptr;
    // The first character turns away most macros before the whole names
    // are compared.
    for (MacroRecord* m = macro_list; m != nullptr; m = m->next)
        if (m->name[0] == name[0] && std::strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}

}  // namespace

MacroRecord* find_macro(const char* name)
{
    // No macro name starts with the end of a name, so an empty name stops
    // here before its second character would be read. A bit left by an
    // earlier run leads to a walk of the list, which may be empty now.
    uint32_t seconds = macro_second_chars[static_cast<unsigned char>(name[0])];
    if (seconds == 0 || (seconds & second_char_bit(name[1])) == 0)
        return nullptr;
    return find_marked_macro(name);
}

namespace {

// Fills next[1..m] for the m characters of pattern: where the search goes
// on in the pattern after a mismatch at each position.
void build_next_table(const char* pattern, int m, int* next)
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

// The 0-based index of the first occurrence of the m characters of pattern
// (m at least 1) in the n characters of text, searching from index from;
// -1 when there is none. next is the pattern's table from build_next_table.
int kmp_search(const char* text, int n, int from, const char* pattern, int m, const int* next)
{
    int matched = 0;  // pattern characters matched up to text[j - 1]
    for (int j = from; j < n; ++j) {
        if (matched == 0) {
            // No match under way: the next one starts at the next first
            // character of the pattern.
            if (text[j] != pattern[0]) {
                const void* first = std::memchr(text + j, pattern[0], static_cast<size_t>(n - j));
                if (first == nullptr)
                    return -1;
                j = static_cast<int>(static_cast<const char*>(first) - text);
            }
        } else {
            // After a mismatch the table tells how much of the match stands.
            while (matched > 0 && pattern[matched] != text[j])
                matched = next[matched + 1] - 1;
            if (matched == 0 && pattern[0] != text[j])
                continue;
        }
        if (++matched == m)
            return j + 1 - m;
    }
    return -1;
}

// A parameter name ready for the search: its length and its table.
struct ParamSearch {
    const char* name;
    int length;
    int next[max_macro_name + 2];
};

void prepare_param(const char* name, ParamSearch& p)
{
    p.name = name;
    // A name fills at most its array.
    p.length = static_cast<int>(strnlen(name, max_macro_name));
    build_next_table(name, p.length, p.next);
}

// A set of parameters of a macro, one bit each, in definition order.
using ParamSet = uint16_t;
static_assert(max_macro_params <= 16);
constexpr ParamSet all_params = 0xFFFF;

// What the definition reader learnt about a body line: its length, and
// the parameters whose names stand in it as written.
struct BodyLine {
    uint8_t length;
    ParamSet names;
};
static_assert(max_line_length <= UINT8_MAX);
using BodyLines = std::array<BodyLine, max_macro_lines>;

}  // namespace

// What the definition reader learnt about a macro it recorded: its body
// lines, and its parameters ready for the search. A record lives to the
// end of the run and does not change after its definition, so its facts
// stay true.
struct MacroFacts {
    BodyLines lines;
    ParamSearch* params;
};

namespace {

// The parameters of a macro, in definition order, and what is known of
// its body lines.
struct MacroParams {
    const MacroRecord* macro;
    int count;
    const ParamSearch* params;
    // The body lines from the macro's facts, or none.
    const BodyLines* body_lines;
    // The prepared parameters of a macro without facts.
    ParamSearch own[max_macro_params];
};

// The parameters of cur_macro.
MacroParams call_params;

void bind_params(const MacroRecord* m, MacroParams& bound)
{
    bound.macro = m;
    bound.count = m->param_count < max_macro_params ? m->param_count : max_macro_params;
    if (const MacroFacts* facts = m->facts; facts != nullptr) {
        bound.params = facts->params;
        bound.body_lines = &facts->lines;
        return;
    }
    for (int i = 0; i < bound.count; ++i)
        prepare_param(m->params[i], bound.own[i]);
    bound.params = bound.own;
    bound.body_lines = nullptr;
}

// Gives m its facts: the body lines it was read with and the parameters
// in bound.
void remember_macro(MacroRecord* m, const BodyLines& lines, const MacroParams& bound)
{
    // Without facts the parameters are prepared for each call, and every
    // body line is measured and searched in full.
    ParamSearch* params = new (std::nothrow) ParamSearch[static_cast<size_t>(bound.count)];
    if (params == nullptr)
        return;
    auto* facts = new (std::nothrow) MacroFacts{lines, params};
    if (facts == nullptr) {
        delete[] params;
        return;
    }
    std::copy(bound.params, bound.params + bound.count, params);
    m->facts = facts;
}

// The first index from pos on where name can start in the length
// characters of line, that is where its first two characters stand (its
// only one, for a name of one character); length when there is none, and
// then there is no occurrence. Most body lines hold no parameter, and most
// of them are turned away here without the search.
size_t next_possible_match(const char* name, size_t pos, size_t length)
{
    for (;;) {
        const void* found = std::memchr(line + pos, name[0], length - pos);
        if (found == nullptr)
            return length;
        pos = static_cast<size_t>(static_cast<const char*>(found) - line);
        // line[length] ends the line, so line[pos + 1] can be read.
        if (name[1] == '\0' || line[pos + 1] == name[1])
            return pos;
        ++pos;
    }
}

// The index of the first occurrence of the parameter p (not empty) from
// index pos on in the length characters of line, or -1.
int find_param(const ParamSearch& p, size_t pos, size_t length)
{
    pos = next_possible_match(p.name, pos, length);
    if (pos == length)
        return -1;
    return kmp_search(line, static_cast<int>(length), static_cast<int>(pos), p.name, p.length, p.next);
}

// Replaces, left to right, every occurrence of the parameter p (not
// empty) in the length characters of line by argument, of argument_length
// characters; the search goes on after the inserted text, and length
// follows the line. False, with the line as it was before the occurrence,
// when a replacement would make the line longer than max_line_length.
bool substitute_param(const ParamSearch& p, const char* argument, size_t argument_length, size_t& length)
{
    int found;
    size_t pos = 0;
    while ((found = find_param(p, pos, length)) >= 0) {
        size_t start = static_cast<size_t>(found);
        size_t name_length = static_cast<size_t>(p.length);
        size_t kept = length - name_length;
        if (kept + argument_length > static_cast<size_t>(max_line_length))
            return false;
        std::memmove(line + start + argument_length, line + start + name_length, length - start - name_length + 1);
        std::memcpy(line + start, argument, argument_length);
        length = kept + argument_length;
        pos = start + argument_length;
    }
    return true;
}

// substitute_params for a line of the given length, when no parameter
// before first stands in it.
void substitute_in_line(const MacroParams& bound, size_t length, int first = 0)
{
    for (int i = first; i < bound.count; ++i) {
        // An empty name, which a definition never stores, replaces nothing.
        if (bound.params[i].name[0] == '\0')
            continue;
        if (!substitute_param(bound.params[i], argument_text(i), argument_length(i), length)) {
            line_err = ErrorCode::too_complex;
            return;
        }
    }
}

// The parameters whose names stand in the length characters of line.
ParamSet names_in_line(const MacroParams& bound, size_t length)
{
    ParamSet names = 0;
    for (int i = 0; i < bound.count; ++i)
        if (bound.params[i].name[0] != '\0' && find_param(bound.params[i], 0, length) >= 0)
            names |= static_cast<ParamSet>(1u << i);
    return names;
}

}  // namespace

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
    if (pass == Pass::labels) {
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
        add_to_name_filters(m->name);
    }

    MacroParams bound;
    BodyLines lines{};
    if (m != nullptr)
        bind_params(m, bound);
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
        if (m != nullptr && count < max_macro_lines) {
            m->lines[count] = copy_text(line);
            size_t length = std::strlen(line);
            lines[count] = {static_cast<uint8_t>(length), names_in_line(bound, length)};
        }
        ++count;
        list_flush_line();
        if (count > max_macro_lines) {
            line_err = ErrorCode::macro_too_long;
            count = max_macro_lines;
        }
    }
    if (m != nullptr) {
        m->line_count = static_cast<uint8_t>(count);
        remember_macro(m, lines, bound);
    }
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
    // Calls store their arguments from slot 0 on, so the slots that have
    // a buffer are the first ones.
    for (int i = 0; i < max_macro_args && macro_args[i] != nullptr; ++i) {
        macro_args[i][0] = '\0';
        arg_length[i] = 0;
    }

    char field[line_buffer_size];
    while (!field_ended_by_comment()) {
        next_field(col, field);
        size_t length;
        const char* text = trimmed(field, length);
        step_over_field_end();
        if (length == 0)
            break;
        if (macro_arg_count < max_macro_args)
            store_argument(macro_arg_count, text, length);
        ++macro_arg_count;
        if (macro_arg_count > max_macro_args)
            break;
    }
    bind_params(m, call_params);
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
    if (call_params.macro != cur_macro)
        bind_params(cur_macro, call_params);
    const char* text = cur_macro->lines[macro_line_index];
    size_t length;
    // Until a parameter is replaced, the line is the body line as written:
    // none before the first that stands in it can be replaced, and a line
    // in which none stands is left as it is.
    ParamSet names = all_params;
    if (const BodyLines* lines = call_params.body_lines; lines != nullptr) {
        const BodyLine& facts = (*lines)[macro_line_index];
        length = facts.length;
        std::memcpy(line, text, length + 1);
        names = facts.names;
    } else {
        length = static_cast<size_t>(stpcpy(line, text) - line);
    }
    ++macro_line_index;
    if (names != 0)
        substitute_in_line(call_params, length, std::countr_zero(names));
    if (macro_line_index == 1 && cur_macro->param_count != macro_arg_count)
        line_err = ErrorCode::missing_macro_param;
    return true;
}

// Replaces every occurrence of each parameter name in line, left to
// right, by its argument; the search goes on after the inserted text.
void substitute_params(MacroRecord* m)
{
    MacroParams bound;
    bind_params(m, bound);
    substitute_in_line(bound, std::strlen(line));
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

void kmp_next_table(const char* pattern, int* next)
{
    build_next_table(pattern, static_cast<int>(std::strlen(pattern)), next);
}

// The 1-based position of the first occurrence of pattern in text, or -1.
int kmp_find(const char* text, const char* pattern)
{
    int m = static_cast<int>(std::strlen(pattern));
    // The empty pattern occurs at the start of every text.
    if (m == 0)
        return 1;
    int small[kmp_table_size + 2];
    std::vector<int> large;
    int* next = small;
    if (m > kmp_table_size) {
        large.resize(static_cast<size_t>(m) + 2);
        next = large.data();
    }
    build_next_table(pattern, m, next);
    int found = kmp_search(text, static_cast<int>(std::strlen(text)), 0, pattern, m, next);
    return found < 0 ? -1 : found + 1;
}
