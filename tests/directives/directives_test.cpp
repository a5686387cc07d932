// The data list, DS, ORG and EQU as the line loop runs them, and the LOCAL
// blocks in the corners where a generated name is taken or missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "directives/line_test.h"

namespace {

using Directive = LineTest;

// Each line starts at address 0 in a code pass; the listing shows what it
// emitted, and the code is what the line reports.
TEST_F(Directive, DataListAndDsInTheCodePass)
{
    struct Case {
        const char* text;
        bool auto_on;
        std::string listing;
        ErrorCode err;
    };
    const std::string t = "\t";
    const Case cases[] = {
        {" DB 'AB',0", false, "000000 41 42 00 " + fills(3) + t + " DB 'AB',0\n", ErrorCode::none},
        {" DB 'it''s'", false, "000000 69 74 27 73 " + fills(2) + t + " DB 'it''s'\n", ErrorCode::none},
        {" DB ''", false, "000000 00 " + fills(5) + t + " DB ''\n", ErrorCode::none},
        {" DB ''''", false, "000000 27 " + fills(5) + t + " DB ''''\n", ErrorCode::none},
        {" DB 'a,b'", false, "000000 61 2C 62 " + fills(3) + t + " DB 'a,b'\n", ErrorCode::none},
        {" DB 'a;b' ; c", false, "000000 61 3B 62 " + fills(3) + t + " DB 'a;b' ; c\n", ErrorCode::none},
        {" DW 'AB'", false, "000000 41 42 " + fills(4) + t + " DW 'AB'\n", ErrorCode::none},
        {" DW 1234H", false, "000000 34 12 " + fills(4) + t + " DW 1234H\n", ErrorCode::none},
        {" DP 12345H", false, "000000 45 23 01 " + fills(3) + t + " DP 12345H\n", ErrorCode::none},
        {" DM 0ffh", false, "000000 FF " + fills(5) + t + " DM 0ffh\n", ErrorCode::none},
        // -1 is FFFFFh by the 20-bit rule.
        {" DB -1", false, "000000 FF " + fills(5) + t + " DB -1\n", ErrorCode::none},
        {" DW -1", false, "000000 FF FF " + fills(4) + t + " DW -1\n", ErrorCode::none},
        {" DP -1", false, "000000 FF FF 0F " + fills(3) + t + " DP -1\n", ErrorCode::none},
        {" DB 1,2,3,4,5,6,7", false,
         "000000 01 02 03 04 05 06 \t DB 1,2,3,4,5,6,7\n000006 07 " + fills(5) + "\t\n", ErrorCode::none},
        // The list stops at the first element that stores a code.
        {" DB 1,2,3+,4", false, "000000 01 02 " + fills(4) + t + " DB 1,2,3+,4\n", ErrorCode::missing_operator},
        {" DB 'abc", false, "000000 61 62 63 " + fills(3) + t + " DB 'abc\n", ErrorCode::quote_unmatched},
        {" DB 'AB'X,1", false, "000000 41 42 " + fills(4) + t + " DB 'AB'X,1\n", ErrorCode::bad_separator},
        {" DB", false, "000000 " + fills(6) + t + " DB\n", ErrorCode::missing_operand},
        {" DB 1,", false, "000000 01 " + fills(5) + t + " DB 1,\n", ErrorCode::missing_operand},
        {" PRE 21H,27H,30H,37H", false, "000000 21 27 30 37 " + fills(2) + t + " PRE 21H,27H,30H,37H\n", ErrorCode::none},
        {" PRE 28H,30H", false, "000000 28 " + fills(5) + t + " PRE 28H,30H\n", ErrorCode::prebyte},
        {" PRE 20H", false, "000000 20 " + fills(5) + t + " PRE 20H\n", ErrorCode::prebyte},
        {" PRE 38H", false, "000000 38 " + fills(5) + t + " PRE 38H\n", ErrorCode::prebyte},
        {" PRE 130H", false, "000000 30 " + fills(5) + t + " PRE 130H\n", ErrorCode::prebyte},
        {" PRE 'A'", false, "000000 41 " + fills(5) + t + " PRE 'A'\n", ErrorCode::none},
        {" PRE 30H,31H", true, "000000 30 " + fills(5) + t + " PRE 30H,31H\n", ErrorCode::pre_while_auto},
        {" PRE 28H", true, "000000 28 " + fills(5) + t + " PRE 28H\n", ErrorCode::prebyte},
        {" DS 3,0FFH", false, "000000 FF FF FF " + fills(3) + t + " DS 3,0FFH\n", ErrorCode::none},
        {" DS 2", false, "000000 00 00 " + fills(4) + t + " DS 2\n", ErrorCode::none},
        {" DS 2,'A'", false, "000000 41 41 " + fills(4) + t + " DS 2,'A'\n", ErrorCode::none},
        {" DS 1,1234H", false, "000000 34 " + fills(5) + t + " DS 1,1234H\n", ErrorCode::none},
        {" DS 0", false, "000000 " + fills(6) + t + " DS 0\n", ErrorCode::no_effective_code},
        {" DS -200000H", false, "000000 " + fills(6) + t + " DS -200000H\n", ErrorCode::none},
        {" DS 1,2,3", false, "000000 " + fills(6) + t + " DS 1,2,3\n", ErrorCode::bad_separator},
        {" DS 0,1,2", false, "000000 " + fills(6) + t + " DS 0,1,2\n", ErrorCode::bad_separator},
        {" DS 2,", false, "000000 " + fills(6) + t + " DS 2,\n", ErrorCode::missing_operand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        start_listing();
        loc = 0;
        auto_prebyte = c.auto_on ? 1 : 0;
        EXPECT_EQ(run_line(c.text), c.err);
        EXPECT_EQ(listed(), c.listing);
    }
}

// With -E the code pass lists no bytes: DS only moves loc, by any count
// it accepts.
TEST_F(Directive, DsWritesNothingWhereNoByteIsListed)
{
    start_listing();
    errors_only_listing = 1;
    loc = 0x10;
    EXPECT_EQ(run_line(" DS 80000H,0AAH"), ErrorCode::none);
    EXPECT_EQ(loc, 0x80010);
    EXPECT_EQ(listed(), "");
}

// Pass 1: what ORG, DS and EQU do with labels that are not defined yet,
// and where loc ends.
TEST_F(Directive, UndefinedLabelsInPassOne)
{
    struct Case {
        const char* first;  // run before, from loc 0 (may be empty)
        const char* text;
        int32_t loc_after;
        ErrorCode err;
    };
    const Case cases[] = {
        {"", " ORG 1000H", 0x1000, ErrorCode::none},
        {"", " ORG LATER", 0, ErrorCode::location_wandered},
        {"", " ORG 1000H,1", 0, ErrorCode::bad_separator},
        {" ORG 1000H", " ORG 0FFFH", 0x1000, ErrorCode::location_wandered},
        {" ORG 1000H", " ORG 1000H", 0x1000, ErrorCode::org_already_set},
        {" ORG 1000H", " ORG 2000H", 0x2000, ErrorCode::org_already_set},
        {"", " DS LATER", 0, ErrorCode::location_wandered},
        {"", " DS 3,LATER", 3, ErrorCode::none},
        // The count goes through the 20-bit rule: -1 reserves FFFFFh bytes.
        {"", " DS -1", 0xFFFFF, ErrorCode::none},
        // At most the whole address space; a larger count reserves nothing.
        {"", " DS 100000H", 0x100000, ErrorCode::none},
        {"", " DS 100001H,0AAH", 0, ErrorCode::ds_too_large},
        {"", " DS 7FFFFFFFH,0AAH", 0, ErrorCode::ds_too_large},
        {" ORG 1000H", " DS 200000H", 0x1000, ErrorCode::ds_too_large},
        {"", " EQU 5", 0, ErrorCode::no_label_before_equ},
        {"", "X: EQU 5,6", 0, ErrorCode::bad_separator},
        {"", "X: EQU 1+", 0, ErrorCode::missing_operator},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reset_all_state();
        init_char_tables();
        register_keywords();
        create_root_label();
        pass = Pass::labels;
        if (c.first[0] != '\0') {
            ASSERT_EQ(run_line(c.first), ErrorCode::none);
        }
        EXPECT_EQ(run_line(c.text), c.err);
        EXPECT_EQ(loc, c.loc_after);
    }
}

// A label that an EQU pass fills in with the undefined marker itself is
// no progress: the pass must not count it as a label that got its value.
TEST_F(Directive, EquPassProgress)
{
    struct Case {
        const char* text;
        int32_t value;
        int changed;
        int pending;
    };
    const Case cases[] = {
        {"X: EQU 5", 5, 1, 0},
        // 0FFEFFFFFH is negative; the 20-bit rule makes it FFFFFFFFh.
        {"X: EQU 0FFEFFFFFH", -1, 0, 0},
        {"X: EQU Y", -1, 0, 1},
        {"X: EQU X+1", -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pass = Pass::labels;
        ASSERT_EQ(run_line("X: EQU LATER"), ErrorCode::none);
        ASSERT_EQ(cur_label->value, undefined_value);
        LabelRecord* x = cur_label;
        pass = Pass::equ;
        equ_changed = equ_pending = 0;
        EXPECT_EQ(run_line(c.text), ErrorCode::none);
        EXPECT_EQ(x->value, c.value);
        EXPECT_EQ(equ_changed, c.changed);
        EXPECT_EQ(equ_pending, c.pending);
        // A fresh label table for the next case.
        reset_label_state();
        create_root_label();
    }
}

// A label counts as progress once in a run; a new run, started with the
// directives' reset, counts it again.
TEST_F(Directive, EquProgressIsCountedOncePerRun)
{
    pass = Pass::labels;
    ASSERT_EQ(run_line("X: EQU LATER"), ErrorCode::none);
    LabelRecord* x = cur_label;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        for (int round = 0; round < 2; ++round) {
            x->value = undefined_value;
            pass = Pass::equ;
            equ_changed = 0;
            EXPECT_EQ(run_line("X: EQU 5"), ErrorCode::none);
            EXPECT_EQ(x->value, 5);
            EXPECT_EQ(equ_changed, round == 0 ? 1 : 0) << "round " << round;
        }
        reset_directive_state();
    }
}

TEST_F(Directive, EquKeepsAValueFixedInPassOne)
{
    pass = Pass::labels;
    ASSERT_EQ(run_line("X: EQU 7"), ErrorCode::none);
    LabelRecord* x = cur_label;
    pass = Pass::equ;
    EXPECT_EQ(run_line("X: EQU 9"), ErrorCode::none);
    EXPECT_EQ(x->value, 7);
    EXPECT_EQ(equ_changed, 0);
}

// The generated block names, and the blocks at their limits.
TEST_F(Directive, LocalBlocks)
{
    pass = Pass::labels;
    ASSERT_EQ(run_line(" LOCAL"), ErrorCode::none);
    EXPECT_EQ(local_level, 2);
    ASSERT_NE(block_stack[2], nullptr);
    EXPECT_STREQ(block_stack[2]->name, "n00001");
    ASSERT_EQ(run_line(" ENDL"), ErrorCode::none);
    ASSERT_EQ(run_line(" LOCAL"), ErrorCode::none);
    EXPECT_STREQ(block_stack[2]->name, "n00002");
    ASSERT_EQ(run_line(" ENDL"), ErrorCode::none);
    EXPECT_EQ(run_line(" ENDL"), ErrorCode::endl_without_local);
    EXPECT_EQ(local_level, 1);

    // Levels 2 to 16 open; the next one is refused and the level stays.
    for (int level = 2; level <= 16; ++level)
        ASSERT_EQ(run_line(" LOCAL"), ErrorCode::none);
    EXPECT_EQ(local_level, 16);
    EXPECT_EQ(run_line(" LOCAL"), ErrorCode::local_too_deep);
    EXPECT_EQ(local_level, 16);
    // Labels still go into the innermost open block.
    EXPECT_EQ(run_line("IN16:"), ErrorCode::none);
    EXPECT_NE(lookup_in_table(block_stack[16]->child, "IN16", 4), nullptr);

    // Operand text after LOCAL is refused after the block has opened.
    local_level = 1;
    EXPECT_EQ(run_line(" LOCAL 5"), ErrorCode::bad_separator);
    EXPECT_EQ(local_level, 2);
}

// The counter of unnamed blocks is 16 bits wide: after FFFFh it gives
// n00000, and a name that is already taken is a duplicate. The block still
// opens on the label that has the name, its table kept, so the lines that
// follow can define labels in it.
// The counter never goes round, so only a counter set back finds its
// name taken.
TEST_F(Directive, GeneratedNameTaken)
{
    pass = Pass::labels;
    local_auto_counter = 0xFFFF;
    ASSERT_EQ(run_line(" LOCAL"), ErrorCode::none);
    EXPECT_STREQ(block_stack[2]->name, "n10000");
    ASSERT_EQ(run_line("INNER:"), ErrorCode::none);
    ASSERT_EQ(run_line(" ENDL"), ErrorCode::none);

    local_auto_counter = 0xFFFF;
    LabelTable* kept = block_stack[2]->child;
    EXPECT_EQ(run_line(" LOCAL"), ErrorCode::duplicate_label);
    EXPECT_EQ(local_level, 2);
    EXPECT_EQ(block_stack[2]->child, kept);
    EXPECT_NE(lookup_in_table(kept, "INNER", 5), nullptr);
    EXPECT_EQ(run_line("OTHER:"), ErrorCode::none);
    EXPECT_NE(lookup_in_table(kept, "OTHER", 5), nullptr);
}

// The names use all five digits; the block after the FFFFFh-th is refused
// on its LOCAL line and opens nothing.
TEST_F(Directive, GeneratedNamesEndAtFiveDigits)
{
    pass = Pass::labels;
    local_auto_counter = 0xFFFFE;
    ASSERT_EQ(run_line(" LOCAL"), ErrorCode::none);
    EXPECT_STREQ(block_stack[2]->name, "nFFFFF");
    ASSERT_EQ(run_line(" ENDL"), ErrorCode::none);
    EXPECT_EQ(run_line(" LOCAL"), ErrorCode::too_many_blocks);
    EXPECT_EQ(local_level, 1);
    EXPECT_EQ(run_line(" LOCAL"), ErrorCode::too_many_blocks);
    // A block with a label needs no generated name.
    EXPECT_EQ(run_line("NAMED: LOCAL"), ErrorCode::none);
    EXPECT_EQ(local_level, 2);
}

// In a later pass a generated name that pass 1 never made (the passes
// read different lines) is not found; the block opens without a table,
// lookups inside it find nothing, and ENDL closes it.
TEST_F(Directive, GeneratedNameMissingInLaterPass)
{
    pass = Pass::labels;
    ASSERT_EQ(run_line("OUTER:"), ErrorCode::none);
    pass = Pass::code;
    cur_label = nullptr;
    found_label = nullptr;
    EXPECT_EQ(run_line(" LOCAL"), ErrorCode::label_not_found);
    EXPECT_EQ(local_level, 2);
    EXPECT_EQ(run_line(" DB OUTER"), ErrorCode::label_not_found);
    EXPECT_EQ(run_line(" DB !OUTER"), ErrorCode::none);
    EXPECT_EQ(run_line(" ENDL"), ErrorCode::none);
    EXPECT_EQ(local_level, 1);
}

TEST_F(Directive, PrePushAndPop)
{
    pass = Pass::labels;
    // Saved values come back in reverse order.
    ASSERT_EQ(run_line(" PRE_ON"), ErrorCode::none);
    ASSERT_EQ(run_line(" PRE_PUSH"), ErrorCode::none);
    ASSERT_EQ(run_line(" PRE_OFF"), ErrorCode::none);
    ASSERT_EQ(run_line(" PRE_PUSH"), ErrorCode::none);
    ASSERT_EQ(run_line(" PRE_ON"), ErrorCode::none);
    ASSERT_EQ(run_line(" PRE_POP"), ErrorCode::none);
    EXPECT_EQ(auto_prebyte, 0);
    ASSERT_EQ(run_line(" PRE_POP"), ErrorCode::none);
    EXPECT_EQ(auto_prebyte, 1);
    // Without a saved value PRE_POP turns the automatic prebytes off.
    EXPECT_EQ(run_line(" PRE_POP"), ErrorCode::pre_pop_without_push);
    EXPECT_EQ(auto_prebyte, 0);
    EXPECT_EQ(pre_push_depth, 1);

    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(run_line(" PRE_PUSH"), ErrorCode::none);
    EXPECT_EQ(run_line(" PRE_PUSH"), ErrorCode::pre_push_too_deep);
    EXPECT_EQ(pre_push_depth, 17);
    EXPECT_EQ(run_line(" PRE_PUSH 1"), ErrorCode::bad_separator);
    EXPECT_EQ(run_line(" PRE_ON ,"), ErrorCode::bad_separator);
    // A comma does not end the operation field.
    EXPECT_EQ(run_line(" PRE_ON,"), ErrorCode::undefined_instruction);
    EXPECT_EQ(run_line(" SCOPE_ON ; scope"), ErrorCode::none);
    EXPECT_EQ(scope_on, 1);
    EXPECT_EQ(run_line(" SCOPE_OFF"), ErrorCode::none);
    EXPECT_EQ(scope_on, 0);
}

}  // namespace
