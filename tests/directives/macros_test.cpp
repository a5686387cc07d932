// The text search and replacement behind macro expansion, and what the
// definition reader takes as the end of a body.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "directives/directives.h"
#include "output/output.h"
#include "driver/driver.h"
#include "source/source.h"
#include "symbols/symbols.h"
#include "temp_folder.h"

namespace {

class Macro : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        init_char_tables();
        register_keywords();
        create_root_label();
    }
};

// The 1-based position of the first occurrence of pattern in the whole of
// text, or -1, from kmp_find.
int position_of(const char* text, const char* pattern)
{
    int found = kmp_find(text, static_cast<int>(std::strlen(text)), 0, pattern, static_cast<int>(std::strlen(pattern)));
    return found < 0 ? -1 : found + 1;
}

TEST_F(Macro, KmpFindGivesTheFirstMatchOneBased)
{
    struct Case {
        const char* text;
        const char* pattern;
        int position;
    };
    const Case cases[] = {
        {"MV A, P", "P", 7},
        {"P", "P", 1},
        {"XOR X", "X", 1},
        {"ABABABC", "ABABC", 3},  // a partial match falls back
        {"AABAABAAAB", "AAAB", 7},
        {"ABC", "ABD", -1},
        {"PQ", "PQR", -1},  // pattern longer than the text
        {"", "P", -1},
        {"p", "P", -1},  // case counts
        {"LDAB 1, PARAM2", "PARAM2", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        EXPECT_EQ(position_of(c.text, c.pattern), c.position);
    }
}

// Every text of up to 8 characters over A and B against every pattern of
// up to 4: the search must fall back correctly after any partial match.
TEST_F(Macro, KmpFindAgreesWithAPlainSearch)
{
    auto all_words = [](int max_length) {
        std::vector<std::string> words{""};
        for (size_t i = 0; i < words.size(); ++i)
            if (static_cast<int>(words[i].size()) < max_length) {
                words.push_back(words[i] + 'A');
                words.push_back(words[i] + 'B');
            }
        return words;
    };
    // The 1-based position of the first place where pattern stands in text.
    auto plain_find = [](const std::string& text, const std::string& pattern) {
        for (size_t i = 0; i + pattern.size() <= text.size(); ++i)
            if (text.compare(i, pattern.size(), pattern) == 0)
                return static_cast<int>(i) + 1;
        return -1;
    };
    const std::vector<std::string> texts = all_words(8);
    for (const std::string& pattern : all_words(4)) {
        if (pattern.empty())
            continue;
        for (const std::string& text : texts)
            ASSERT_EQ(position_of(text.c_str(), pattern.c_str()), plain_find(text, pattern))
                << text << " / " << pattern;
    }
}

TEST_F(Macro, KmpNextTable)
{
    struct Case {
        const char* pattern;
        std::vector<int> next;  // entries 1..m
    };
    const Case cases[] = {
        {"ABABC", {0, 1, 1, 2, 3}},
        {"AAAA", {0, 1, 2, 3}},
        {"ABCD", {0, 1, 1, 1}},
        {"X", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        int next[260] = {};
        kmp_next_table(c.pattern, static_cast<int>(std::strlen(c.pattern)), next);
        for (size_t i = 0; i < c.next.size(); ++i)
            EXPECT_EQ(next[i + 1], c.next[i]) << "entry " << i + 1;
    }
}

TEST_F(Macro, ReplaceAt)
{
    struct Case {
        const char* before;
        int start, length;
        const char* text;
        const char* after;
    };
    const Case cases[] = {
        {" MV A, P", 7, 1, "10h", " MV A, 10h"},
        {"P,Q", 0, 1, "X", "X,Q"},
        {"ABCDEF", 2, 2, "", "ABEF"},
        {"AB", 2, 0, "CD", "ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        std::snprintf(line, sizeof line, "%s", c.before);
        line_err = ErrorCode::none;
        int length = static_cast<int>(std::strlen(line));
        EXPECT_TRUE(replace_at(c.start, c.length, c.text, static_cast<int>(std::strlen(c.text)), length));
        EXPECT_STREQ(line, c.after);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.after)));
        EXPECT_EQ(line_err, ErrorCode::none);
    }
}

// A line that would grow past 254 characters is refused whole.
TEST_F(Macro, ReplaceAtRefusesAnOverlongLine)
{
    std::string base(250, 'A');
    base += "P";
    std::snprintf(line, sizeof line, "%s", base.c_str());
    line_err = ErrorCode::none;
    int length = 251;
    EXPECT_TRUE(replace_at(250, 1, "1234", 4, length));  // 254 characters: fits
    EXPECT_EQ(line_err, ErrorCode::none);
    EXPECT_EQ(std::strlen(line), 254u);
    EXPECT_EQ(length, 254);

    std::snprintf(line, sizeof line, "%s", base.c_str());
    length = 251;
    EXPECT_FALSE(replace_at(250, 1, "12345", 5, length));  // 255 characters
    EXPECT_EQ(line_err, ErrorCode::too_complex);
    EXPECT_STREQ(line, base.c_str());
    EXPECT_EQ(length, 251);
}

TEST_F(Macro, SubstituteParams)
{
    struct Case {
        std::vector<const char*> params;
        std::vector<const char*> args;
        const char* body;
        const char* expanded;
    };
    const Case cases[] = {
        {{"P", "Q"}, {"10h", "20h"}, " ADD A, Q ; P", " ADD A, 20h ; 10h"},
        // Inside longer words, quotes and comments alike.
        {{"X"}, {"5"}, "LX: DB 'X' ; XOR X", "L5: DB '5' ; 5OR 5"},
        // Case-sensitive.
        {{"p"}, {"1"}, " DB p,P", " DB 1,P"},
        // The inserted text is not searched again for the same parameter.
        {{"P"}, {"PP"}, "P P", "PP PP"},
        // Later parameters search the text inserted for earlier ones.
        {{"A", "B"}, {"B", "C"}, "A", "C"},
        // A missing argument is the empty text.
        {{"P", "Q"}, {"1"}, "P+Q", "1+"},
        {{"LONGNAME"}, {"x"}, "LONGNAMELONGNAME", "xx"},
        // The first character alone, or the first two, are no match.
        {{"CNT"}, {"9"}, " LOCAL ; DEC CNT", " LOCAL ; DEC 9"},
        {{"AB"}, {"x"}, "CA", "CA"},
        {{"AB"}, {"x"}, "AAB", "Ax"},
        // A partial match that falls back inside the name.
        {{"AAB"}, {"-"}, "AAAB AAB", "A- -"},
        {{"ABAC"}, {"."}, "ABABAC", "AB."},
        // The search goes on right after the inserted text.
        {{"AA"}, {"A"}, "AAAA", "AA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        MacroRecord m{};
        m.param_count = static_cast<uint8_t>(c.params.size());
        for (size_t i = 0; i < c.params.size(); ++i) {
            std::snprintf(m.params[i], sizeof m.params[i], "%s", c.params[i]);
            m.param_lengths[i] = static_cast<uint8_t>(std::strlen(c.params[i]));
        }
        // Bind the arguments as a call line does.
        std::string call = "M";
        for (size_t i = 0; i < c.args.size(); ++i)
            call += std::string(i == 0 ? " " : ",") + c.args[i];
        std::snprintf(line, sizeof line, "%s%c", call.c_str(), end_marker);
        col = 2;
        start_macro_call(&m);
        macro_depth = 0;
        list_show_as_comment(false);
        ASSERT_EQ(macro_calls[1].arg_count, static_cast<int>(c.args.size()));

        std::snprintf(line, sizeof line, "%s", c.body);
        line_err = ErrorCode::none;
        substitute_params(macro_calls[1], 0, static_cast<int>(std::strlen(line)));
        EXPECT_STREQ(line, c.expanded);
        EXPECT_EQ(line_err, ErrorCode::none);
    }
}

// Binds the arguments of the call line "M args" to m, as the driver does,
// as the outermost call; no expansion is left running.
void bind_call(MacroRecord& m, const std::string& args)
{
    std::snprintf(line, sizeof line, "M %s%c", args.c_str(), end_marker);
    col = 2;
    start_macro_call(&m);
    macro_depth = 0;
    list_show_as_comment(false);
}

// An expanded line may reach 254 characters; an occurrence that would make
// it longer is left, with the ones before it replaced, and no later
// parameter is replaced.
TEST_F(Macro, SubstitutionStopsAtTheLineLimit)
{
    const std::string a246(246, 'A');
    const std::string a248(248, 'A');
    struct Case {
        std::string args;
        std::string body;
        std::string expanded;
        ErrorCode err;
    };
    const Case cases[] = {
        {"12345,z", "Q" + a248 + "P", "z" + a248 + "12345", ErrorCode::none},
        {"123456,z", "Q" + a248 + "P", "Q" + a248 + "P", ErrorCode::too_complex},
        {"1234,z", "P" + a246 + "P", "1234" + a246 + "1234", ErrorCode::none},
        {"12345,z", "P" + a246 + "PQ", "12345" + a246 + "PQ", ErrorCode::too_complex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        MacroRecord m{};
        m.param_count = 2;
        std::snprintf(m.params[0], sizeof m.params[0], "P");
        std::snprintf(m.params[1], sizeof m.params[1], "Q");
        m.param_lengths[0] = m.param_lengths[1] = 1;
        bind_call(m, c.args);
        std::snprintf(line, sizeof line, "%s", c.body.c_str());
        line_err = ErrorCode::none;
        substitute_params(macro_calls[1], 0, static_cast<int>(std::strlen(line)));
        EXPECT_EQ(std::string(line), c.expanded);
        EXPECT_EQ(line_err, c.err);
    }
}

// Defines a macro in pass 1 from a MACRO line and its body lines (the ENDM
// line is added); the definition's code is left in line_err.
void define_from_text(const std::string& header, const std::string& body)
{
    FILE* file = temp_file();
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "%s ENDM\n", body.c_str());
    std::rewind(file);
    SourceFile source{};
    source.file = file;
    cur_file = &source;
    pass = Pass::labels;
    std::snprintf(line, sizeof line, "%s%c", header.c_str(), end_marker);
    col = 7;
    line_err = ErrorCode::none;
    define_macro();
    std::fclose(file);
    cur_file = nullptr;
}

// Names that share their first characters with a macro name, or all of
// it, name no macro; a run started afresh knows none of the old ones.
TEST_F(Macro, FindMacroMatchesWholeNamesOnly)
{
    reset_macro_state();
    const char* defined[] = {"SAVE", "SAVX", "S1", "MAC15CHARACTERS"};
    for (const char* name : defined) {
        define_from_text(std::string(" MACRO ") + name, "");
        ASSERT_EQ(line_err, ErrorCode::none) << name;
    }
    for (const char* name : defined) {
        MacroRecord* m = find_macro(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_STREQ(m->name, name);
    }
    const char* others[] = {"SAV", "SAVEX", "SA", "S", "", "S2", "save", "MAC15CHARACTER", "MAC15CHARACTERSX", "NOP"};
    for (const char* name : others)
        EXPECT_EQ(find_macro(name), nullptr) << name;

    reset_macro_state();
    for (const char* name : defined)
        EXPECT_EQ(find_macro(name), nullptr) << name;
}

// Each call expands with its own arguments, whichever macro ran before.
TEST_F(Macro, SuccessiveCallsExpandTheirOwnArguments)
{
    reset_macro_state();
    define_from_text(" MACRO TWO, P, Q", " DB P,Q\n");
    define_from_text(" MACRO ONE, P", " DW P\n DW P+P\n");
    MacroRecord* two = find_macro("TWO");
    MacroRecord* one = find_macro("ONE");
    ASSERT_NE(two, nullptr);
    ASSERT_NE(one, nullptr);
    struct Case {
        MacroRecord* macro;
        std::string args;
        std::vector<std::string> expanded;
        ErrorCode first_line_err;
    };
    const Case cases[] = {
        {two, "LONGARG,1", {" DB LONGARG,1"}, ErrorCode::none},
        {one, "7", {" DW 7", " DW 7+7"}, ErrorCode::none},
        {two, "x", {" DB x,"}, ErrorCode::missing_macro_param},
        {two, "2,3", {" DB 2,3"}, ErrorCode::none},
        {one, "P", {" DW P", " DW P+P"}, ErrorCode::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::snprintf(line, sizeof line, "M %s%c", c.args.c_str(), end_marker);
        col = 2;
        start_macro_call(c.macro);
        for (size_t i = 0; i < c.expanded.size(); ++i) {
            line_err = ErrorCode::none;
            size_t length = 0;
            ASSERT_TRUE(macro_feed_line(length));
            EXPECT_STREQ(line, c.expanded[i].c_str());
            EXPECT_EQ(length, std::strlen(line));
            EXPECT_EQ(line_err, i == 0 ? c.first_line_err : ErrorCode::none);
        }
        size_t length = 0;
        EXPECT_FALSE(macro_feed_line(length));
        EXPECT_EQ(macro_depth, 0);
    }
}

// A name that stands in a body line only once an earlier parameter has
// been replaced is replaced as well; one that comes from a later
// parameter's argument is not.
TEST_F(Macro, ExpandedLinesAreSearchedAfterEachReplacement)
{
    struct Case {
        const char* header;
        const char* body;
        const char* args;
        const char* expanded;
    };
    const Case cases[] = {
        {" MACRO M1, A, B", " DW A", "B,7", " DW 7"},
        {" MACRO M2, A, B, C", " DW B", "1,C,9", " DW 9"},
        {" MACRO M3, A, B", " DW B", "x,A", " DW A"},
        {" MACRO M7, A, B", " DW B,A", "B,1", " DW 1,1"},
        {" MACRO M4, X, AB", " DW AX", "B,7", " DW 7"},  // across the inserted text
        {" MACRO M5, P", " DW X", "1", " DW X"},
        {" MACRO M6, P, Q", "", "1,2", ""},
    };
    reset_macro_state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        define_from_text(c.header, std::string(c.body) + "\n");
        ASSERT_EQ(line_err, ErrorCode::none);
        MacroRecord* m = macro_list;
        std::snprintf(line, sizeof line, "M %s%c", c.args, end_marker);
        col = 2;
        start_macro_call(m);
        line_err = ErrorCode::none;
        size_t length = 0;
        ASSERT_TRUE(macro_feed_line(length));
        EXPECT_STREQ(line, c.expanded);
        // The length handed back is that of the line after the replacements.
        EXPECT_EQ(length, std::strlen(line));
        EXPECT_EQ(line_err, ErrorCode::none);
        EXPECT_FALSE(macro_feed_line(length));
    }
}

// Puts the line text into line as the driver holds it and starts the
// call of the macro its operation names, with col on the separator after
// the operation.
ErrorCode call_from_line(const char* text)
{
    std::snprintf(line, sizeof line, "%s%c", text, end_marker);
    int start = 0;
    while (line[start] == ' ')
        ++start;
    int end = start;
    char name[line_buffer_size];
    while (line[end] != ' ' && line[end] != end_marker) {
        name[end - start] = line[end];
        ++end;
    }
    name[end - start] = '\0';
    col = end + 1;
    MacroRecord* m = find_macro(name);
    EXPECT_NE(m, nullptr) << name;
    return m != nullptr ? start_macro_call(m) : ErrorCode::none;
}

// The lines that the expansion feed gives until no expansion is left, and
// the depth of the expansion that gave each.
std::vector<std::string> feed_all(std::vector<int>& depths)
{
    std::vector<std::string> lines;
    while (macro_depth > 0) {
        size_t length = 0;
        int depth = macro_depth;
        if (!macro_feed_line(length))
            continue;
        lines.emplace_back(line, length);
        depths.push_back(depth);
        if (lines.back().find("INNER") != std::string::npos) {
            EXPECT_EQ(call_from_line(lines.back().c_str()), ErrorCode::none);
        }
    }
    return lines;
}

// A call inside an expansion runs to its end before the expansion that
// made it goes on; each keeps its own arguments, and each records the
// file and line that the reports of its lines name.
TEST_F(Macro, NestedCallsExpandInsideTheCallingExpansion)
{
    reset_macro_state();
    define_from_text(" MACRO INNER, P", " DB P\n");
    define_from_text(" MACRO OUTER, P, Q", " DB P\n INNER Q\n INNER P+Q\n DW P\n");
    char name[] = "m.asm";
    SourceFile source{};
    source.name = name;
    source.line_count = 7;
    cur_file = &source;
    ASSERT_EQ(call_from_line(" OUTER 5, 9"), ErrorCode::none);
    ASSERT_EQ(macro_depth, 1);
    std::vector<int> depths;
    const std::vector<std::string> expected = {" DB 5", " INNER 9", " DB 9", " INNER 5+9", " DB 5+9", " DW 5"};
    EXPECT_EQ(feed_all(depths), expected);
    EXPECT_EQ(depths, (std::vector<int>{1, 1, 2, 1, 2, 1}));
    for (int depth = 1; depth <= 2; ++depth) {
        EXPECT_STREQ(macro_calls[depth].call_file, "m.asm");
        EXPECT_EQ(macro_calls[depth].call_line, 7);
    }
    cur_file = nullptr;
}

// The 33rd call inside one another starts nothing: it ends every
// expansion and the REPT blocks started in them, and names its macro.
TEST_F(Macro, CallPastTheDeepestLevelEndsEveryExpansion)
{
    MacroRecord m{};
    std::snprintf(m.name, sizeof m.name, "AGAIN");
    rept_depth = 1;
    for (int depth = 1; depth <= max_macro_depth; ++depth) {
        std::snprintf(line, sizeof line, "M%c", end_marker);
        col = 2;
        ASSERT_EQ(start_macro_call(&m), ErrorCode::none) << depth;
        ASSERT_EQ(macro_depth, depth);
        rept_depth = 2;  // a REPT block runs inside the expansions
    }
    std::snprintf(line, sizeof line, "M%c", end_marker);
    col = 2;
    EXPECT_EQ(start_macro_call(&m), ErrorCode::macro_too_deep);
    EXPECT_EQ(too_deep_macro, &m);
    EXPECT_EQ(macro_depth, 0);
    EXPECT_EQ(rept_depth, 1);
}

// A body keeps every line, however many.
TEST_F(Macro, LongBodiesAreKeptWhole)
{
    reset_macro_state();
    std::string body;
    for (int i = 0; i < 1000; ++i)
        body += " DB " + std::to_string(i) + "\n";
    define_from_text(" MACRO LONG", body);
    ASSERT_EQ(line_err, ErrorCode::none);
    MacroRecord* m = find_macro("LONG");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->line_count, 1000u);
    EXPECT_STREQ(m->lines[0].text, " DB 0");
    EXPECT_STREQ(m->lines[999].text, " DB 999");
    EXPECT_EQ(m->lines[999].length, 7);
}

// Arguments: case and quotes kept, blanks around them trimmed, a comment
// ends them, the 17th is counted but not kept, and a long one is whole.
TEST_F(Macro, CallArguments)
{
    struct Case {
        const char* call;
        std::vector<std::string> args;
        int count;
    };
    const std::string long_arg(120, '7');
    const std::string long_call = "M " + long_arg + ",x";
    const Case cases[] = {
        {"M  a , 'b,c' ,D", {"a", "'b,c'", "D"}, 3},
        {"M 1 ; 2, 3", {"1"}, 1},
        {"M;1", {}, 0},
        {"M", {}, 0},
        {"M ,1", {}, 0},  // an empty argument ends the list
        {"M 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"},
         17},
        {long_call.c_str(), {long_arg, "x"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        MacroRecord m{};
        std::snprintf(line, sizeof line, "%s%c", c.call, end_marker);
        col = 2;
        start_macro_call(&m);
        EXPECT_EQ(macro_depth, 1);
        EXPECT_EQ(list_comment_mode, 1);
        const MacroCall& call = macro_calls[1];
        EXPECT_EQ(call.arg_count, c.count);
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_STREQ(call.args[i], c.args[i].c_str()) << "argument " << i;
        for (size_t i = c.args.size(); i < max_macro_args; ++i) {
            if (call.args[i] != nullptr) {
                EXPECT_STREQ(call.args[i], "") << "argument " << i;
            }
        }
        macro_depth = 0;
    }
}

// Which body line ends a definition: its operation word must be ENDM,
// where a line that starts with a letter begins with a label up to ':'.
TEST_F(Macro, EndOfDefinition)
{
    struct Case {
        const char* body_line;
        bool ends;
    };
    const Case cases[] = {
        {" ENDM", true},
        {"\tendm", true},
        {" ENDM ; done", true},
        {"L: ENDM", true},
        {"L:ENDM", true},
        {"ENDM", false},  // column 1: taken as a label field
        {" ENDM;done", false},
        {" ENDMX", false},
        {"L ENDM", false},   // a letter and no colon: the whole line is the label
        {"1: ENDM", false},  // starts with a digit: the word is "1:"
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body_line);
        reset_macro_state();
        FILE* file = temp_file();
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "%s\n ENDM\n", c.body_line);
        std::rewind(file);
        SourceFile source{};
        source.file = file;
        cur_file = &source;
        total_lines = 0;
        pass = Pass::labels;
        std::snprintf(line, sizeof line, " MACRO M%c", end_marker);
        col = 7;
        line_err = ErrorCode::none;
        EXPECT_EQ(define_macro(), ErrorCode::none);
        EXPECT_EQ(line_err, ErrorCode::none);
        MacroRecord* m = find_macro("M");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->line_count, c.ends ? 0 : 1);
        EXPECT_EQ(source.line_count, c.ends ? 1 : 2);
        if (!c.ends) {
            EXPECT_STREQ(m->lines[0].text, c.body_line);
        }
        std::fclose(file);
        cur_file = nullptr;
    }
}

// Names and parameter lists that are refused, and a refused definition
// is not recorded.
TEST_F(Macro, DefinitionHeader)
{
    std::string many = " MACRO M17";
    for (int i = 0; i < 17; ++i)
        many += ",P" + std::to_string(i);
    struct Case {
        std::string header;
        ErrorCode err;
        const char* name;
        int params;
    };
    const Case cases[] = {
        {" MACRO LDAB, P, Q", ErrorCode::none, "LDAB", 2},
        {" MACRO ldab2,p ; comment", ErrorCode::none, "LDAB2", 1},
        {" MACRO NOARGS", ErrorCode::none, "NOARGS", 0},
        {" MACRO MAC15CHARACTERS", ErrorCode::none, "MAC15CHARACTERS", 0},
        {" MACRO MAC16CHARACTERSX", ErrorCode::macro_name, "MAC16CHARACTERSX", 0},
        {" MACRO MV", ErrorCode::macro_name, "MV", 0},
        {" MACRO db", ErrorCode::macro_name, "DB", 0},
        {" MACRO TWO WORDS", ErrorCode::macro_name, "TWO WORDS", 0},
        {" MACRO", ErrorCode::macro_name, "", 0},
        {many, ErrorCode::macro_name, "M17", 0},
        {" MACRO LONGP,PARAMETER16CHARS", ErrorCode::macro_name, "LONGP", 0},
        {" MACRO OKP,PARAMETER15CHAR", ErrorCode::none, "OKP", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        reset_macro_state();
        FILE* file = temp_file();
        ASSERT_NE(file, nullptr);
        std::fprintf(file, " NOP\n ENDM\n");
        std::rewind(file);
        SourceFile source{};
        source.file = file;
        cur_file = &source;
        pass = Pass::labels;
        std::snprintf(line, sizeof line, "%s%c", c.header.c_str(), end_marker);
        col = 7;
        line_err = ErrorCode::none;
        EXPECT_EQ(define_macro(), c.err);
        MacroRecord* m = find_macro(c.name);
        if (c.err == ErrorCode::none) {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->param_count, c.params);
            EXPECT_EQ(m->line_count, 1);
        } else {
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(macro_list, nullptr);
            // The body is left for the line loop to read.
            EXPECT_EQ(source.line_count, 0);
        }
        std::fclose(file);
        cur_file = nullptr;
    }
}

}  // namespace
