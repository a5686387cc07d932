// Fields, words and blocks of source lines, and label lookup in the last
// run's tables.
#include "lsp/language.h"

#include <algorithm>
#include <cstring>

#include "source/source.h"
#include "symbols/symbols.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool blank(char c) { return c == ' ' || c == '\t'; }
bool label_char(char c) { return label_char_class[static_cast<unsigned char>(upper(c))] != 0; }

}  // namespace

LineFields fields_of(std::string_view line)
{
    LineFields f;
    size_t i = 0;
    if (line.empty() || line[0] == ';')
        return f;
    if (!blank(line[0])) {
        while (i < line.size() && label_char(line[i]))
            ++i;
        if (i == 0 || i >= line.size() || line[i] != ':')
            return f;
        f.label_column = 0;
        for (size_t k = 0; k < i; ++k)
            f.label += upper(line[k]);
        ++i;
    }
    while (i < line.size() && blank(line[i]))
        ++i;
    if (i >= line.size() || line[i] == ';')
        return f;
    f.operation_column = static_cast<long>(i);
    // The operation as the line loop reads it, with its keyword.
    std::string text(line.substr(i));
    char word[line_buffer_size];
    text.resize(std::min(text.size(), static_cast<size_t>(max_line_length)));
    size_t n = read_operation(text.c_str(), word, f.keyword);
    f.operation.assign(word, std::strlen(word));
    i += n;
    while (i < line.size() && blank(line[i]))
        ++i;
    if (i < line.size() && line[i] != ';')
        f.operand_column = static_cast<long>(i);
    return f;
}

std::vector<Word> words_of(std::string_view line)
{
    std::vector<Word> words;
    char quote = 0;
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            ++i;
            continue;
        }
        if (c == ';')
            break;
        // A qualified name: dots and '!' before it, '!' inside it.
        size_t start = i;
        size_t k = i;
        while (k < line.size() && line[k] == '.')
            ++k;
        if (k < line.size() && line[k] == '!' && (k > i || k + 1 < line.size()))
            ++k;
        size_t body = k;
        while (k < line.size() && (label_char(line[k]) || (line[k] == '!' && k > body)))
            ++k;
        if (k == body || (start > 0 && label_char(line[start - 1]))) {
            i = k > i ? k : i + 1;
            continue;
        }
        Word w{start, k, {}};
        for (size_t m = start; m < k; ++m)
            w.text += upper(line[m]);
        words.push_back(std::move(w));
        i = k;
    }
    return words;
}

bool word_at(std::string_view line, size_t column, Word& word)
{
    for (Word& w : words_of(line)) {
        if (column >= w.start && column <= w.end) {
            word = std::move(w);
            return true;
        }
    }
    return false;
}

std::vector<std::string> BlockMap::path(long line) const
{
    std::vector<std::string> owners;
    if (line < 0 || static_cast<size_t>(line) >= block_of_line.size())
        return owners;
    for (int b = block_of_line[static_cast<size_t>(line)]; b >= 0; b = blocks[static_cast<size_t>(b)].parent)
        owners.insert(owners.begin(), blocks[static_cast<size_t>(b)].owner);
    return owners;
}

BlockMap map_blocks(const LineIndex& lines)
{
    BlockMap map;
    int open = -1;
    long count = static_cast<long>(lines.line_count());
    map.block_of_line.resize(static_cast<size_t>(count), -1);
    for (long n = 0; n < count; ++n) {
        LineFields f = fields_of(lines.line(n));
        if (f.keyword == kw_local && !f.label.empty()) {
            map.blocks.push_back({f.label, n, count - 1, open});
            open = static_cast<int>(map.blocks.size()) - 1;
            // The LOCAL line defines its label in the block around it.
            map.block_of_line[static_cast<size_t>(n)] = map.blocks.back().parent;
            continue;
        }
        map.block_of_line[static_cast<size_t>(n)] = open;
        if (f.keyword == kw_endl && open >= 0) {
            map.blocks[static_cast<size_t>(open)].end = n;
            open = map.blocks[static_cast<size_t>(open)].parent;
        }
    }
    return map;
}

namespace {

// Sets the block stack to the blocks of path that the tables hold, as it
// stands at a line inside them; returns the level reached.
int enter_blocks(const std::vector<std::string>& path)
{
    block_stack[1] = root_label;
    int level = 1;
    for (const std::string& owner : path) {
        if (level >= max_block_levels)
            break;
        LabelRecord* record = lookup_in_table(block_stack[level]->child, owner.c_str(), owner.size());
        if (record == nullptr || record->child == nullptr)
            break;
        block_stack[++level] = record;
    }
    local_level = level;
    return level;
}

}  // namespace

const LabelRecord* resolve_label(const std::string& name, const std::vector<std::string>& path)
{
    if (root_label == nullptr || name.empty() || name.size() >= static_cast<size_t>(line_buffer_size))
        return nullptr;
    int saved_scope = scope_on;
    scope_on = 0;
    label_def_lookup = 0;
    int level = enter_blocks(path);
    int32_t value = 0;
    LabelTable* table = nullptr;
    const LabelRecord* found = nullptr;
    if (find_label(name.c_str(), value, table) == ErrorCode::none)
        found = found_label;
    bool plain = name.find('!') == std::string::npos && name[0] != '.';
    for (int l = level - 1; found == nullptr && plain && l >= 1; --l)
        found = lookup_in_table(block_stack[l]->child, name.c_str(), name.size());
    scope_on = saved_scope;
    local_level = 1;
    return found;
}

std::vector<const LabelTable*> visible_tables(const std::vector<std::string>& path)
{
    std::vector<const LabelTable*> tables;
    if (root_label == nullptr)
        return tables;
    int level = enter_blocks(path);
    for (int l = level; l >= 1; --l)
        tables.push_back(block_stack[l]->child);
    local_level = 1;
    return tables;
}

bool is_equ_line(std::string_view line) { return fields_of(line).keyword == kw_equ; }
