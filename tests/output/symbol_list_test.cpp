// The symbol list: bucket order, block paths in the depth-first walk, and
// the six-digit values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output/output.h"
#include "temp_folder.h"

namespace {

// Each test builds one label tree with start(): the records are never
// freed, so the tree must stay reachable through root_label.
class SymbolList : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (listing_file != nullptr)
            std::fclose(listing_file);
        listing_file = nullptr;
    }

    static void start(int buckets)
    {
        reset_all_state();
        hash_size = buckets;
        create_root_label();
        listing_file = temp_file();
        ASSERT_NE(listing_file, nullptr);
        write_listing = list_symbols = 1;
    }

    static LabelTable* root() { return root_label->child; }

    static LabelRecord* add(LabelTable* table, const char* name, int32_t value)
    {
        LabelRecord* record = insert_label(table, name, value);
        EXPECT_NE(record, nullptr);
        return record;
    }

    // Gives record a block of its own and returns the block's table.
    static LabelTable* open_block(LabelRecord* record)
    {
        record->child = new_label_table();
        EXPECT_NE(record->child, nullptr);
        return record->child;
    }

    static std::string listed()
    {
        write_symbol_list(root());
        std::fflush(listing_file);
        std::rewind(listing_file);
        std::string out;
        for (int c; (c = std::fgetc(listing_file)) != EOF;)
            out.push_back(static_cast<char>(c));
        return out;
    }
};

struct BucketCase {
    int buckets;
    const char* list;
};

class SymbolListOrder : public SymbolList, public ::testing::WithParamInterface<BucketCase> {};

TEST_P(SymbolListOrder, BucketsInOrderThenDefinitionOrderWithinABucket)
{
    start(GetParam().buckets);
    add(root(), "B", 0);
    add(root(), "A", 1);
    add(root(), "C", 2);
    add(root(), "BA", 3);
    add(root(), "AB", 4);
    EXPECT_EQ(listed(), GetParam().list);
}

// Byte sums modulo 64: B 2, A 1, C 3; BA and AB are both 131, bucket 3,
// behind C, which was defined first. One bucket is definition order.
INSTANTIATE_TEST_SUITE_P(Buckets, SymbolListOrder,
                         ::testing::Values(BucketCase{64, "000001 : A\n000000 : B\n000002 : C\n000003 : BA\n000004 : AB\n"},
                                           BucketCase{1, "000000 : B\n000001 : A\n000002 : C\n000003 : BA\n000004 : AB\n"}));

TEST_F(SymbolList, BlockLabelsFollowTheirOwnerWithTheirPath)
{
    start(1);
    add(root(), "START", 0x1A2B);
    LabelTable* sub1 = open_block(add(root(), "SUB1", 0x1A30));
    add(sub1, "LOOP", 0x1A40);
    LabelTable* inner = open_block(add(sub1, "INNER", 0x1A48));
    add(inner, "X", 0x1A50);
    add(sub1, "AFTER", 0x1A58);
    open_block(add(root(), "EMPTY", 0x1A60));
    LabelTable* sub2 = open_block(add(root(), "SUB2", 0x1A70));
    add(sub2, "X", 0x1A78);
    add(root(), "LAST", 0x1A80);

    EXPECT_EQ(listed(),
              "001A2B : START\n"
              "001A30 : SUB1\n"
              "001A40 : SUB1 ! LOOP\n"
              "001A48 : SUB1 ! INNER\n"
              "001A50 : SUB1 ! INNER ! X\n"
              "001A58 : SUB1 ! AFTER\n"
              "001A60 : EMPTY\n"
              "001A70 : SUB2\n"
              "001A78 : SUB2 ! X\n"
              "001A80 : LAST\n");
}

TEST_F(SymbolList, FifteenBlocksDeep)
{
    start(64);
    // Root level 1 and fifteen nested blocks fill all sixteen levels.
    const char* names[] = {"LEVEL_TWO_ABCDEF", "L3", "L4", "L5", "L6", "L7", "L8", "L9",
                           "L10", "L11", "L12", "L13", "L14", "L15", "LEVEL_SIXTEEN_XY"};
    static_assert(sizeof names / sizeof names[0] == max_block_levels - 1);
    LabelTable* table = root();
    for (const char* name : names)
        table = open_block(add(table, name, 0));
    add(table, "DEEPEST", 0x12345);
    add(root(), "TOP", 0x54321);

    std::string expected;
    std::string path;
    for (const char* name : names) {
        expected += "000000 : " + path + name + "\n";
        path += std::string(name) + " ! ";
    }
    expected += "012345 : " + path + "DEEPEST\n";
    expected += "054321 : TOP\n";
    EXPECT_EQ(listed(), expected);
}

TEST_F(SymbolList, ValuesAreSixUpperCaseDigits)
{
    start(1);
    add(root(), "ZERO", 0);
    add(root(), "TOP", 0xFFFFF);
    add(root(), "LETTERS", 0xABCDEF);
    add(root(), "WIDE", 0x1234567);  // only three bytes are written
    EXPECT_EQ(listed(),
              "000000 : ZERO\n"
              "0FFFFF : TOP\n"
              "ABCDEF : LETTERS\n"
              "234567 : WIDE\n");
}

TEST_F(SymbolList, NoLabelsNoLines)
{
    start(64);
    EXPECT_EQ(listed(), "");
}

// The text that write(file) puts in a file of its own.
template <typename Write>
std::string written(Write write)
{
    FILE* file = temp_file();
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return "";
    write(file);
    std::fflush(file);
    std::rewind(file);
    std::string out;
    for (int c; (c = std::fgetc(file)) != EOF;)
        out.push_back(static_cast<char>(c));
    std::fclose(file);
    return out;
}

TEST_F(SymbolList, SymbolFilesNameEveryLabelByItsQualifiedName)
{
    start(1);
    add(root(), "START", 0xB8000);
    LabelTable* sub1 = open_block(add(root(), "SUB1", 0xB8010));
    add(sub1, "LOOP", 0xB8010);
    LabelTable* inner = open_block(add(sub1, "INNER", 0xB8018));
    add(inner, "X", 0xB8020);
    add(root(), "COLS", 24);
    add(root(), "ALSO", 0xB8000);

    EXPECT_EQ(written([](FILE* f) { write_symbol_file(f, root()); }),
              "START 0x0B8000\n"
              "SUB1 0x0B8010\n"
              "SUB1!LOOP 0x0B8010\n"
              "SUB1!INNER 0x0B8018\n"
              "SUB1!INNER!X 0x0B8020\n"
              "COLS 0x000018\n"
              "ALSO 0x0B8000\n");
    // One name an address, the first of the walk; the functions sorted,
    // each once.
    const std::vector<uint32_t> calls = {0xB8010, 0xC0000, 0xB8010};
    EXPECT_EQ(written([&](FILE* f) { write_bnida_file(f, root(), calls); }),
              "{\n"
              "  \"names\": {\n"
              "    \"24\": \"COLS\",\n"
              "    \"753664\": \"START\",\n"
              "    \"753680\": \"SUB1\",\n"
              "    \"753688\": \"SUB1!INNER\",\n"
              "    \"753696\": \"SUB1!INNER!X\"\n"
              "  },\n"
              "  \"functions\": [753680, 786432]\n"
              "}\n");
}

TEST_F(SymbolList, BnidaFileWithoutLabelsOrCalls)
{
    start(64);
    EXPECT_EQ(written([](FILE* f) { write_bnida_file(f, root(), {}); }), "{\n  \"names\": {},\n  \"functions\": []\n}\n");
}

TEST(DependencyRule, EveryFileReadWithAnEmptyRuleForAllButTheSource)
{
    struct Case {
        const char* target;
        std::vector<std::string> files;
        const char* source;
        const char* rule;
    };
    const Case cases[] = {
        {"prog.obj", {"prog.asm"}, "prog.asm", "prog.obj: prog.asm\n"},
        {"out/prog.bin", {"prog.asm", "lib/defs.inc", "io.inc"}, "prog.asm",
         "out/prog.bin: prog.asm lib/defs.inc io.inc\n\nlib/defs.inc:\n\nio.inc:\n"},
        // Standard input as the source: every file read is an INCLUDE file.
        {"x.obj", {"defs.inc"}, nullptr, "x.obj: defs.inc\n\ndefs.inc:\n"},
        // Blanks and '#' behind a backslash, '$' doubled, as make reads them.
        {"my prog.obj", {"my prog.asm", "a#b$c.inc"}, "my prog.asm",
         "my\\ prog.obj: my\\ prog.asm a\\#b$$c.inc\n\na\\#b$$c.inc:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(written([&](FILE* f) { write_dependency_rule(f, c.target, c.files, c.source); }), c.rule);
    }
}

}  // namespace
