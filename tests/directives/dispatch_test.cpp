// Statement dispatch: the class, base opcode and single opcode of every
// keyword, and the check that nothing follows an operation without
// operands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "directives/directives.h"
#include "encode/encoders.h"
#include "output/output.h"
#include "source/source.h"
#include "temp_folder.h"

namespace {

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        init_char_tables();
        register_keywords();
        pass = Pass::labels;
        set_line("");
    }
    // line holds the operands after the operation; col on the separator.
    static void set_line(const char* operands)
    {
        std::snprintf(line, sizeof line, "%s%c", operands, end_marker);
        col = 1;
        line_err = ErrorCode::none;
    }
};

constexpr int unchanged = -1;  // base_opcode keeps what it held
constexpr int none = -1;       // no byte emitted by the classification

struct Row {
    const char* name;
    int cls;
    int base;
    int single;
};

// Typed from the dispatch table: every instruction mnemonic and the data
// directives, whose classification runs no action.
const Row rows[] = {
    // clang-format off
    {"MV", 0, unchanged, none},     {"MVW", 1, unchanged, none},    {"MVP", 2, unchanged, none},
    {"MVL", 3, unchanged, none},    {"MVLD", 7, unchanged, none},   {"EX", 8, unchanged, none},
    {"EXW", 9, unchanged, none},    {"EXP", 10, unchanged, none},   {"EXL", 11, unchanged, none},
    {"SWAP", 41, 0xEE, none},       {"ADD", 16, 0x40, none},        {"SUB", 16, 0x48, none},
    {"ADC", 16, 0x50, none},        {"SBC", 16, 0x58, none},        {"AND", 17, 0x70, none},
    {"OR", 17, 0x78, none},         {"XOR", 17, 0x68, none},        {"CMP", 20, 0x60, none},
    {"TEST", 20, 0x64, none},       {"ADCL", 22, 0x50, none},       {"SBCL", 22, 0x58, none},
    {"DADL", 22, 0xC0, none},       {"DSBL", 22, 0xD0, none},       {"INC", 42, 0x6C, none},
    {"DEC", 42, 0x7C, none},        {"ROR", 43, 0xE4, none},        {"ROL", 43, 0xE6, none},
    {"SHR", 43, 0xF4, none},        {"SHL", 43, 0xF6, none},        {"DSRL", 44, 0xFB, none},
    {"DSLL", 44, 0xEB, none},       {"PMDF", 30, unchanged, none},  {"CMPW", 31, unchanged, none},
    {"CMPP", 32, unchanged, none},  {"JP", 45, unchanged, none},    {"JPF", 46, unchanged, none},
    {"JPZ", 47, unchanged, none},   {"JPNZ", 48, unchanged, none},  {"JPC", 49, unchanged, none},
    {"JPNC", 50, unchanged, none},  {"CALL", 51, unchanged, none},  {"CALLF", 52, unchanged, none},
    {"PUSHS", 53, unchanged, none}, {"PUSHU", 54, unchanged, none}, {"POPS", 55, unchanged, none},
    {"POPU", 56, unchanged, none},  {"JR", 59, unchanged, none},    {"JRZ", 61, unchanged, none},
    {"JRNZ", 63, unchanged, none},  {"JRC", 65, unchanged, none},   {"JRNC", 67, unchanged, none},
    {"RET", 69, unchanged, 0x06},   {"RETF", 69, unchanged, 0x07},  {"RETI", 69, unchanged, 0x01},
    {"WAIT", 69, unchanged, 0xEF},  {"NOP", 69, unchanged, 0x00},   {"TCP", 69, unchanged, 0xCE},
    {"HALT", 69, unchanged, 0xDE},  {"OFF", 69, unchanged, 0xDF},   {"IR", 69, unchanged, 0xFE},
    {"RESET", 69, unchanged, 0xFF}, {"SC", 69, unchanged, 0x97},    {"RC", 69, unchanged, 0x9F},
    {"DB", 68, 0x00, none},         {"DM", 68, 0x00, none},         {"PRE", 68, 0x01, none},
    {"DW", 68, 0x02, none},         {"DP", 68, 0x04, none},         {"ADDB", 70, 0x40, none},
    {"ADDW", 71, 0x40, none},       {"ADDP", 72, 0x40, none},       {"SUBB", 70, 0x48, none},
    {"SUBW", 71, 0x48, none},       {"SUBP", 72, 0x48, none},
    // clang-format on
};

TEST_F(Dispatch, EveryInstructionGetsItsClassBaseAndOpcode)
{
    // The code pass with a listing, so that the bytes can be read back.
    pass = Pass::code;
    write_listing = 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        listing_file = temp_file();
        line[0] = '\0';
        list_source_line(line, 0);
        base_opcode = 0x5A;
        loc = 0;
        EXPECT_EQ(static_cast<int>(statement_class(keyword_id(r.name))), r.cls);
        EXPECT_EQ(base_opcode, r.base == unchanged ? 0x5A : r.base);
        EXPECT_EQ(loc, r.single == none ? 0 : 1);
        if (r.single != none) {
            char text[16] = {};
            // The line goes out when it ends.
            list_flush_line();
            std::rewind(listing_file);
            ASSERT_EQ(std::fread(text, 1, 9, listing_file), 9u);
            char expected[16];
            std::snprintf(expected, sizeof expected, "000000 %02X", r.single);
            EXPECT_STREQ(text, expected);
        }
        std::fclose(listing_file);
        listing_file = nullptr;
    }
}

TEST_F(Dispatch, NoKeywordIsClass255AndUndefined)
{
    for (const char* op : {"MOV", "mv", "", "NOP,1", "M", "MVX"}) {
        SCOPED_TRACE(op);
        loc = 0;
        set_line("");
        base_opcode = 0x5A;
        EXPECT_EQ(static_cast<int>(statement_class(keyword_id(op))), 255);
        EXPECT_EQ(base_opcode, 0x5A);
        dispatch_statement(keyword_id(op));
        EXPECT_EQ(line_err, ErrorCode::undefined_instruction);
        EXPECT_EQ(loc, 0);
    }
}

TEST_F(Dispatch, IdsOutsideTheKeywordsAreUndefined)
{
    // -1 is what the lookup gives a text that is no keyword; an id past
    // the last keyword has no row.
    for (int id : {-1, int{keyword_count}, 1000}) {
        SCOPED_TRACE(id);
        loc = 0;
        set_line("");
        base_opcode = 0x5A;
        EXPECT_EQ(static_cast<int>(statement_class(id)), 255);
        dispatch_statement(id);
        EXPECT_EQ(line_err, ErrorCode::undefined_instruction);
        EXPECT_EQ(base_opcode, 0x5A);
        EXPECT_EQ(loc, 0);
    }
    // A known id runs like its name: NOP emits 00h and checks its operands.
    set_line(" A");
    dispatch_statement(kw_nop);
    EXPECT_EQ(loc, 1);
    EXPECT_EQ(line_err, ErrorCode::bad_separator);
}

TEST_F(Dispatch, EndmOutsideADefinition)
{
    EXPECT_EQ(static_cast<int>(statement_class(kw_endm)), 60);
    EXPECT_EQ(line_err, ErrorCode::endm_without_macro);
    set_line(" X");
    dispatch_statement(kw_endm);
    EXPECT_EQ(line_err, ErrorCode::endm_without_macro);
}

TEST_F(Dispatch, NothingMayFollowAnOperationWithoutOperands)
{
    struct Case {
        const char* operands;  // the text after NOP
        ErrorCode error;
    };
    const Case cases[] = {
        {"", ErrorCode::none},
        {" ", ErrorCode::none},
        {" \t ", ErrorCode::none},
        {" ;comment, with a comma", ErrorCode::none},
        {";", ErrorCode::none},
        {" A", ErrorCode::bad_separator},
        {" ,1", ErrorCode::bad_separator},
        {" ,", ErrorCode::bad_separator},
        {" ''", ErrorCode::bad_separator},
        {" ';'", ErrorCode::bad_separator},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands);
        set_line(c.operands);
        loc = 0;
        dispatch_statement(kw_nop);
        EXPECT_EQ(line_err, c.error);
        // The opcode is emitted before the operands are looked at.
        EXPECT_EQ(loc, 1);
    }
}

TEST_F(Dispatch, OperandCheckReplacesAnEarlierCode)
{
    set_line(" X");
    line_err = ErrorCode::local_not_closed;
    no_operand_check();
    EXPECT_EQ(line_err, ErrorCode::bad_separator);

    set_line(" ; fine");
    line_err = ErrorCode::local_not_closed;
    no_operand_check();
    EXPECT_EQ(line_err, ErrorCode::local_not_closed);
}

TEST_F(Dispatch, EndWithAnOperandEndsThePassAndIsABadSeparator)
{
    SourceFile main_file = {};
    main_file.next_arg = 1;
    main_file.saved_local_level = 1;
    main_file.saved_pre_push_depth = 1;
    cur_file = &main_file;
    local_level = 1;
    pre_push_depth = 1;
    set_line(" 5");
    dispatch_statement(kw_end);
    EXPECT_EQ(end_reached, 1);
    EXPECT_EQ(line_err, ErrorCode::bad_separator);
    cur_file = nullptr;
}

}  // namespace
