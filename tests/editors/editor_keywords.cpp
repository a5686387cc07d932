// Checks the highlighting files under editors/ against the keyword table:
// every keyword is in the Vim syntax file and in the VS Code grammar, as a
// mnemonic or as a directive, and neither file names a word that is not a
// keyword. Both files list the same registers, and the functions and
// operators of the operator table.
//
//   editor_keywords <editors/vim/syntax/mirk.vim> <editors/vscode/syntaxes/mirk.tmLanguage.json>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "expr/expr.h"
#include "expr/operators.h"
#include "source/source.h"

using Words = std::set<std::string>;

// The keywords that are directives; every other keyword is a mnemonic.
static const Words directives = {
    "END",
    "ORG",
    "EQU",
    "LOCAL",
    "ENDL",
    "DB",
    "DM",
    "DW",
    "DP",
    "DS",
    "PRE",
    "PRE_ON",
    "PRE_OFF",
    "PRE_PUSH",
    "PRE_POP",
    "SCOPE_ON",
    "SCOPE_OFF",
    "INCLUDE",
    "MACRO",
    "ENDM",
    "IF",
    "ELSE",
    "ENDIF",
    "IFDEF",
    "IFNDEF",
    "REPT",
    "ENDR",
    "INCBIN",
    "ALIGN",
    "ERROR",
    "WARNING",
    "ASSERT",
};

// The register names of the operands, internal RAM included.
static const Words registers(std::begin(register_names), std::end(register_names));

static bool read_file(const char* path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The words of the "syn keyword GROUP word ..." lines, by group.
static std::map<std::string, Words> vim_keywords(const std::string& text)
{
    std::map<std::string, Words> groups;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string syn, keyword, group, word;
        if (!(words >> syn >> keyword >> group) || syn != "syn" || keyword != "keyword")
            continue;
        while (words >> word)
            groups[group].insert(word);
    }
    return groups;
}

// The alternatives of the "(?:A|B|...)" in the "match" of the repository
// entry whose "name" is scope.
static Words grammar_words(const std::string& text, const std::string& scope)
{
    Words words;
    size_t at = text.find("\"name\": \"" + scope + "\"");
    if (at == std::string::npos)
        return words;
    size_t match = text.find("\"match\":", at);
    size_t open = text.find("(?:", match);
    size_t close = text.find(')', open);
    if (match == std::string::npos || open == std::string::npos || close == std::string::npos)
        return words;
    std::string list = text.substr(open + 3, close - open - 3);
    std::istringstream parts(list);
    std::string word;
    while (std::getline(parts, word, '|'))
        words.insert(word);
    return words;
}

// The quoted pattern of the "syn match GROUP "..."" line.
static std::string vim_match(const std::string& text, const std::string& group)
{
    std::string head = "syn match " + group + " \"";
    size_t at = text.find(head);
    if (at == std::string::npos)
        return "";
    size_t open = at + head.size();
    size_t close = text.find("\"\n", open);
    return close == std::string::npos ? "" : text.substr(open, close - open);
}

// The alternatives of a pattern of literal spellings, split where the
// pattern has alternation (in Vim "\|", in the grammar a bare "|"), each
// with its backslash escapes taken off.
static Words alternatives(const std::string& pattern, bool vim)
{
    Words words;
    std::string word;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        bool escaped = c == '\\' && i + 1 < pattern.size();
        if (escaped && vim && pattern[i + 1] == '|') {
            words.insert(word);
            word.clear();
            ++i;
        } else if (escaped) {
            word += pattern[++i];
        } else if (c == '|' && !vim) {
            words.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.insert(word);
    return words;
}

// The "match" of the grammar's repository entry whose "name" is scope,
// with the JSON escapes taken off.
static std::string grammar_match(const std::string& text, const std::string& scope)
{
    size_t at = text.find("\"name\": \"" + scope + "\"");
    size_t match = text.find("\"match\": \"", at);
    if (at == std::string::npos || match == std::string::npos)
        return "";
    std::string pattern;
    for (size_t i = match + 10; i < text.size() && text[i] != '"'; ++i)
        pattern += text[i] == '\\' ? text[++i] : text[i];
    return pattern;
}

// The text between "\%(" (or "(?:") and the next ")" of a pattern.
static std::string group_of(const std::string& pattern, const std::string& open)
{
    size_t first = pattern.find(open);
    if (first == std::string::npos)
        return "";
    first += open.size();
    size_t close = pattern.find(')', first);
    return close == std::string::npos ? "" : pattern.substr(first, close - first - (open[0] == '\\' ? 1 : 0));
}

static std::string joined(const Words& words)
{
    std::string out;
    for (const std::string& word : words)
        out += " " + word;
    return out;
}

// Reports the words that one side has and the other lacks; true when the
// two sets are equal.
static bool same(const char* what, const Words& expected, const Words& found)
{
    Words missing, extra;
    for (const std::string& word : expected)
        if (!found.count(word))
            missing.insert(word);
    for (const std::string& word : found)
        if (!expected.count(word))
            extra.insert(word);
    if (!missing.empty())
        std::printf("%s lacks:%s\n", what, joined(missing).c_str());
    if (!extra.empty())
        std::printf("%s has words that are not expected there:%s\n", what, joined(extra).c_str());
    return missing.empty() && extra.empty();
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: editor_keywords <mirk.vim> <mirk.tmLanguage.json>\n");
        return 2;
    }
    std::string vim, grammar;
    if (!read_file(argv[1], vim) || !read_file(argv[2], grammar)) {
        std::printf("cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }

    Words mnemonics, table_directives;
    for (int id = 0; id < keyword_count; ++id)
        (directives.count(keyword_names[id]) ? table_directives : mnemonics).insert(keyword_names[id]);

    bool ok = same("the directives of the keyword table", directives, table_directives);
    std::map<std::string, Words> groups = vim_keywords(vim);
    ok &= same("mirk.vim mirkMnemonic", mnemonics, groups["mirkMnemonic"]);
    ok &= same("mirk.vim mirkDirective", directives, groups["mirkDirective"]);
    ok &= same("mirk.vim mirkRegister", registers, groups["mirkRegister"]);
    ok &= same("the grammar's mnemonics", mnemonics, grammar_words(grammar, "keyword.other.mnemonic.mirk"));
    ok &= same("the grammar's directives", directives, grammar_words(grammar, "keyword.control.directive.mirk"));
    ok &= same("the grammar's registers", registers, grammar_words(grammar, "variable.language.register.mirk"));

    // The functions are the rows spelled as words; the operators the rest.
    Words functions, operator_spellings;
    for (const Operator& op : operators)
        (is_function(op) ? functions : operator_spellings).insert(op.spelling);
    ok &= same("mirk.vim mirkFunction", functions, alternatives(group_of(vim_match(vim, "mirkFunction"), "\\%("), true));
    ok &= same("mirk.vim mirkOperator", operator_spellings, alternatives(vim_match(vim, "mirkOperator"), true));
    ok &= same("the grammar's functions", functions, grammar_words(grammar, "support.function.mirk"));
    ok &= same("the grammar's operators", operator_spellings,
               alternatives(grammar_match(grammar, "keyword.operator.mirk"), false));
    if (ok)
        std::printf("%zu mnemonics, %zu directives, %zu registers, %zu functions and %zu operators in both files\n",
                    mnemonics.size(), directives.size(), registers.size(), functions.size(), operator_spellings.size());
    return ok ? 0 : 1;
}
