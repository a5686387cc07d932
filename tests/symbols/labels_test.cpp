// Label tables, definition order, and find_label with its qualifiers over
// nested blocks. Every test runs with 64 buckets and with a single chain
// (-H) and must give the same results. Each test builds one label tree,
// kept reachable through root_label: records are never freed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "source/source.h"
#include "symbols/symbols.h"

namespace {

// Which table a lookup is expected to report.
enum class Where { none,
                   root,
                   blk,
                   inner };

struct LookupCase {
    int level;       // local_level during the lookup
    int scope;       // scope_on
    int def_lookup;  // label_def_lookup
    const char* name;
    ErrorCode code;
    int32_t value;  // when found
    Where where;    // table the label was found in
};

constexpr ErrorCode ok = ErrorCode::none;
constexpr ErrorCode fmt = ErrorCode::label_format;
constexpr ErrorCode nf = ErrorCode::label_not_found;

const LookupCase lookup_cases[] = {
    // Level 1: plain, rooted and current-table forms all reach the root.
    {1, 0, 0, "X", ok, 0x100, Where::root},
    {1, 0, 0, "!X", ok, 0x100, Where::root},
    {1, 0, 0, ".!X", ok, 0x100, Where::root},
    {1, 1, 0, "X", ok, 0x100, Where::root},
    {1, 0, 0, "Y", nf, 0, Where::none},
    {1, 1, 0, "Y", nf, 0, Where::none},
    {1, 0, 0, "x", nf, 0, Where::none},
    {1, 0, 0, "OR", ok, 0x500, Where::root},
    {1, 0, 0, "RO", ok, 0x501, Where::root},
    // Paths into blocks.
    {1, 0, 0, "BLK!X", ok, 0x210, Where::blk},
    {1, 0, 0, "BLK!Y", ok, 0x220, Where::blk},
    {1, 0, 0, "BLK!Q", nf, 0, Where::none},
    {1, 0, 0, "P!Y", nf, 0, Where::none},
    {1, 0, 0, "Q!Y", nf, 0, Where::none},
    {1, 0, 0, "BLK!INNER", ok, 0x230, Where::blk},
    {1, 0, 0, "BLK!INNER!Z", ok, 0x231, Where::inner},
    {1, 1, 0, "BLK!INNER!X", ok, 0x232, Where::inner},
    {1, 0, 0, "!BLK!INNER!X", ok, 0x232, Where::inner},
    {1, 0, 0, ".!BLK!Y", ok, 0x220, Where::blk},
    {1, 0, 0, "BLK!Z", nf, 0, Where::none},
    {1, 0, 0, "BLK!INNER!Y", nf, 0, Where::none},
    // A '!' with nothing after it ends the path.
    {1, 0, 0, "BLK!", ok, 0x200, Where::root},
    {1, 0, 0, "BLK!INNER!", ok, 0x230, Where::blk},
    {1, 0, 0, "BLK!!X", nf, 0, Where::none},
    {1, 0, 0, "!", nf, 0, Where::none},
    {1, 0, 0, ".!", nf, 0, Where::none},
    // Format errors: dots without '!', more dots than enclosing levels.
    {1, 0, 0, ".X", fmt, 0, Where::none},
    {1, 0, 0, "..X", fmt, 0, Where::none},
    {1, 0, 0, ".", fmt, 0, Where::none},
    {1, 0, 0, "..!X", fmt, 0, Where::none},
    {1, 1, 0, "..!X", fmt, 0, Where::none},
    {1, 0, 0, "...!X", fmt, 0, Where::none},
    // A component is at most 16 characters long.
    {1, 0, 0, "ABCDEFGHIJKLMNOP", ok, 0x400, Where::root},
    {1, 0, 0, "ABCDEFGHIJKLMNOPQ", nf, 0, Where::none},
    {1, 0, 0, "ABCDEFGHIJKLMNO", nf, 0, Where::none},
    {1, 1, 0, "ABCDEFGHIJKLMNOPQ", nf, 0, Where::none},
    {1, 0, 0, "!ABCDEFGHIJKLMNOPQ", nf, 0, Where::none},
    {1, 0, 0, "BLK!ABCDEFGHIJKLMNOPQ", nf, 0, Where::none},

    // Level 2, inside BLK. Without SCOPE_ON only the block is seen.
    {2, 0, 0, "X", ok, 0x210, Where::blk},
    {2, 0, 0, "Y", ok, 0x220, Where::blk},
    {2, 0, 0, "P", nf, 0, Where::none},
    {2, 0, 0, "!P", ok, 0x300, Where::root},
    {2, 0, 0, "..!P", ok, 0x300, Where::root},
    {2, 0, 0, "!X", ok, 0x100, Where::root},
    {2, 0, 0, "..!X", ok, 0x100, Where::root},
    {2, 0, 0, ".!X", ok, 0x210, Where::blk},
    {2, 0, 0, ".!P", nf, 0, Where::none},
    {2, 0, 0, "...!X", fmt, 0, Where::none},
    {2, 0, 0, "..X", fmt, 0, Where::none},
    {2, 0, 0, "INNER!Z", ok, 0x231, Where::inner},
    {2, 0, 0, "..!BLK!Y", ok, 0x220, Where::blk},
    {2, 0, 0, "Z", nf, 0, Where::none},
    // With SCOPE_ON a plain name is searched outward; the inner one wins.
    {2, 1, 0, "P", ok, 0x300, Where::root},
    {2, 1, 0, "X", ok, 0x210, Where::blk},
    {2, 1, 0, "..!X", ok, 0x100, Where::root},
    {2, 1, 0, "Z", nf, 0, Where::none},
    {2, 1, 0, ".!P", nf, 0, Where::none},
    {2, 1, 0, "INNER!Z", ok, 0x231, Where::inner},
    {2, 1, 0, "ABCDEFGHIJKLMNOP", ok, 0x400, Where::root},
    // The label field is looked up in the current table alone.
    {2, 1, 1, "P", nf, 0, Where::none},
    {2, 1, 1, "X", ok, 0x210, Where::blk},
    {2, 0, 1, "P", nf, 0, Where::none},

    // Level 3, inside INNER inside BLK.
    {3, 0, 0, "Z", ok, 0x231, Where::inner},
    {3, 0, 0, "X", ok, 0x232, Where::inner},
    {3, 0, 0, "Y", nf, 0, Where::none},
    {3, 0, 0, "..!Y", ok, 0x220, Where::blk},
    {3, 0, 0, "..!X", ok, 0x210, Where::blk},
    {3, 0, 0, "...!X", ok, 0x100, Where::root},
    {3, 0, 0, "...!P", ok, 0x300, Where::root},
    {3, 0, 0, "....!X", fmt, 0, Where::none},
    {3, 0, 0, "!X", ok, 0x100, Where::root},
    {3, 1, 0, "Y", ok, 0x220, Where::blk},
    {3, 1, 0, "P", ok, 0x300, Where::root},
    {3, 1, 0, "X", ok, 0x232, Where::inner},
    {3, 1, 1, "Y", nf, 0, Where::none},
};

class Labels : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { prepare(GetParam()); }

    // Fresh state with the given bucket count, then this tree:
    //   root:  X 100h, BLK 200h (block), P 300h, ABCDEFGHIJKLMNOP 400h, OR 500h, RO 501h
    //   BLK:   X 210h, Y 220h, INNER 230h (block)
    //   INNER: Z 231h, X 232h
    // Blocks are opened as LOCAL does it and closed again, so local_level is
    // 1 afterwards; block_stack keeps BLK at 2 and INNER at 3 for tests that
    // move local_level down the open path by hand.
    void prepare(int buckets)
    {
        reset_all_state();
        hash_size = buckets;
        init_char_tables();
        create_root_label();
        root_table = root_label->child;

        define_label("X", 0x100);
        define_label("BLK", 0x200);
        open_block();
        blk_table = cur_label->child;
        define_label("X", 0x210);
        define_label("Y", 0x220);
        define_label("INNER", 0x230);
        open_block();
        inner_table = cur_label->child;
        define_label("Z", 0x231);
        define_label("X", 0x232);
        local_level = 1;
        define_label("P", 0x300);
        define_label("ABCDEFGHIJKLMNOP", 0x400);
        define_label("OR", 0x500);
        define_label("RO", 0x501);
    }

    // Opens the block of cur_label, as LOCAL does in pass 1.
    static void open_block()
    {
        cur_label->child = new_label_table();
        ASSERT_NE(cur_label->child, nullptr);
        block_stack[++local_level] = cur_label;
    }

    // Runs every row of lookup_cases against the tree.
    void run_lookup_table()
    {
        LabelRecord dummy{};
        LabelRecord* before = &dummy;  // found_label must stay on it after a miss
        for (const LookupCase& c : lookup_cases) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(c.level) + " scope " +
                         std::to_string(c.scope) + " def " + std::to_string(c.def_lookup));
            local_level = c.level;
            scope_on = c.scope;
            label_def_lookup = c.def_lookup;
            found_label = before;
            int32_t value = -7;
            LabelTable* table = nullptr;
            ErrorCode code = find_label(c.name, value, table);
            EXPECT_EQ(code, c.code);
            if (c.code == ErrorCode::none) {
                EXPECT_EQ(value, c.value);
                ASSERT_NE(found_label, before);
                EXPECT_EQ(found_label->value, c.value);
                EXPECT_EQ(table, table_of(c.where));
            } else {
                EXPECT_EQ(found_label, before);
            }
        }
        local_level = 1;
        scope_on = 0;
        label_def_lookup = 0;
    }

    LabelTable* table_of(Where w) const
    {
        switch (w) {
        case Where::root: return root_table;
        case Where::blk: return blk_table;
        case Where::inner: return inner_table;
        case Where::none: break;
        }
        return nullptr;
    }

    LabelTable* root_table = nullptr;
    LabelTable* blk_table = nullptr;
    LabelTable* inner_table = nullptr;
};

}  // namespace

TEST_P(Labels, FindLabelOverQualifiersAndLevels)
{
    run_lookup_table();
}

TEST(LabelHash, IsTheByteSumModuloTheBucketCount)
{
    struct Case {
        const char* name;
        unsigned with64;
    };
    // A is 65, B 66, C 67; O 79 and R 82 make OR and RO share bucket 161 % 64.
    const Case cases[] = {
        {"A", 1},
        {"ABC", 6},
        {"OR", 33},
        {"RO", 33},
        {"", 0},
        {"\xFF", 63},
        {"\x80\x80", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hash_size = 64;
        EXPECT_EQ(label_hash(c.name), c.with64);
        hash_size = 1;
        EXPECT_EQ(label_hash(c.name), 0u);
    }
    hash_size = 64;
}

TEST_P(Labels, TablesKeepDefinitionOrder)
{
    // insert_label does not look for a record of the same name; the first
    // one defined is the one that is found.
    LabelRecord* first = insert_label(root_table, "DUP", 1);
    LabelRecord* second = insert_label(root_table, "DUP", 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(lookup_in_table(root_table, "DUP", 3), first);
    EXPECT_EQ(second->child, nullptr);

    // Whatever the bucket count, a table lists its records as defined.
    const char* order[] = {"X", "BLK", "P", "ABCDEFGHIJKLMNOP", "OR", "RO", "DUP", "DUP"};
    LabelRecord* p = root_table->first;
    for (const char* name : order) {
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->name, name);
        p = p->next;
    }
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(root_table->last, second);
}

TEST_P(Labels, LookupInTableFindsExactNamesOnly)
{
    EXPECT_EQ(lookup_in_table(root_table, "NOPE", 4), nullptr);
    // Neither a prefix nor a longer name, nor a name of another table.
    EXPECT_EQ(lookup_in_table(root_table, "BL", 2), nullptr);
    EXPECT_EQ(lookup_in_table(root_table, "BLKX", 4), nullptr);
    EXPECT_EQ(lookup_in_table(root_table, "Z", 1), nullptr);
    // The length bounds the name: the first characters of a longer text.
    LabelRecord* r = lookup_in_table(root_table, "PQ", 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value, 0x300);
    // One name in three tables: each table finds its own.
    ASSERT_NE(lookup_in_table(root_table, "X", 1), nullptr);
    EXPECT_EQ(lookup_in_table(root_table, "X", 1)->value, 0x100);
    ASSERT_NE(lookup_in_table(blk_table, "X", 1), nullptr);
    EXPECT_EQ(lookup_in_table(blk_table, "X", 1)->value, 0x210);
    ASSERT_NE(lookup_in_table(inner_table, "X", 1), nullptr);
    EXPECT_EQ(lookup_in_table(inner_table, "X", 1)->value, 0x232);
}

TEST_P(Labels, DefineLabelGoesToTheCurrentBlockAndBecomesTheLineLabel)
{
    // Enter BLK again, define, leave: the label lands in BLK's table only.
    local_level = 2;
    define_label("NEW", 0x240);
    ASSERT_NE(cur_label, nullptr);
    EXPECT_STREQ(cur_label->name, "NEW");
    EXPECT_EQ(cur_label->value, 0x240);
    EXPECT_EQ(cur_label->child, nullptr);
    EXPECT_EQ(lookup_in_table(blk_table, "NEW", 3), cur_label);
    EXPECT_EQ(lookup_in_table(root_table, "NEW", 3), nullptr);
    local_level = 1;

    int32_t value = 0;
    LabelTable* table = nullptr;
    EXPECT_EQ(find_label("NEW", value, table), ErrorCode::label_not_found);
    EXPECT_EQ(find_label("BLK!NEW", value, table), ErrorCode::none);
    EXPECT_EQ(value, 0x240);

    // A name of an outer label may be defined again inside a block; the
    // undefined-EQU marker is stored like any other value.
    local_level = 2;
    define_label("P", undefined_value);
    EXPECT_EQ(find_label("P", value, table), ErrorCode::none);
    EXPECT_EQ(value, undefined_value);
    EXPECT_EQ(find_label("!P", value, table), ErrorCode::none);
    EXPECT_EQ(value, 0x300);
    local_level = 1;
}

TEST_P(Labels, RootLabelIsBlockOneWithAnEmptyName)
{
    ASSERT_NE(root_label, nullptr);
    EXPECT_EQ(block_stack[1], root_label);
    EXPECT_STREQ(root_label->name, "");
    EXPECT_EQ(root_label->value, 0);
    EXPECT_EQ(root_label->next, nullptr);
    // The root is in no table: the empty name finds nothing.
    int32_t value = 0;
    LabelTable* table = nullptr;
    EXPECT_EQ(find_label("", value, table), ErrorCode::label_not_found);
    for (LabelRecord* p = root_table->first; p != nullptr; p = p->next)
        EXPECT_NE(p, root_label);
}

INSTANTIATE_TEST_SUITE_P(BucketCounts, Labels, ::testing::Values(64, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "Buckets" + std::to_string(info.param); });
