// Tables that grow far past the index's first size, and many tables that
// hold the same names: every lookup still finds the first record of its
// name in its own table, names that share a bucket or a prefix stay
// apart, and each table keeps the order of definition. Run with 64
// buckets and with the single bucket of -H.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/source.h"
#include "symbols/symbols.h"

namespace {

class LabelIndex : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        reset_all_state();
        hash_size = GetParam();
        init_char_tables();
        create_root_label();
        table = root_label->child;
    }
    void TearDown() override { hash_size = 64; }

    LabelTable* table = nullptr;
};

// Names of three kinds: N0..N2999 (each a prefix of ten others), their
// mirror images with the same byte sum (N12 and 21N), and the same names
// again with a different value, which a lookup must never find.
std::string name_of(int i) { return "N" + std::to_string(i); }
std::string mirror_of(int i)
{
    std::string name = name_of(i);
    return std::string(name.rbegin(), name.rend());
}
constexpr int count = 3000;

LabelRecord* lookup(const LabelTable* table, const std::string& name)
{
    return lookup_in_table(table, name.c_str(), name.size());
}

TEST_P(LabelIndex, FindsTheFirstOfEachNameAfterGrowing)
{
    // Each second name gets its twin at once, so that twins go through
    // every growth of the index together.
    for (int i = 0; i < count; ++i) {
        ASSERT_NE(insert_label(table, name_of(i).c_str(), i), nullptr);
        if (i % 2 == 0) {
            ASSERT_NE(insert_label(table, name_of(i).c_str(), 0x7777), nullptr);
        }
        ASSERT_NE(insert_label(table, mirror_of(i).c_str(), -i - 1), nullptr);
    }

    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(name_of(i));
        LabelRecord* r = lookup(table, name_of(i));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->value, i);
        EXPECT_EQ(std::string(r->name), name_of(i));
        ASSERT_NE(lookup(table, mirror_of(i)), nullptr);
        EXPECT_EQ(lookup(table, mirror_of(i))->value, -i - 1);

        int32_t value = 0;
        LabelTable* where = nullptr;
        ASSERT_EQ(find_label(name_of(i).c_str(), value, where), ErrorCode::none);
        EXPECT_EQ(value, i);
        EXPECT_EQ(where, table);
        EXPECT_EQ(found_label, r);
    }
    for (const char* missing : {"N", "N3000", "N00", "00N", "n1", "N1 "}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(lookup(table, missing), nullptr);
    }
}

TEST_P(LabelIndex, ManyTablesOfTheSameNamesStayApart)
{
    // A block per root label, each with the same eight names; the value
    // tells the block and the name.
    constexpr int blocks = 400;
    constexpr int names = 8;
    std::vector<LabelTable*> tables;
    for (int b = 0; b < blocks; ++b) {
        LabelRecord* owner = insert_label(table, name_of(b).c_str(), b);
        ASSERT_NE(owner, nullptr);
        owner->child = new_label_table();
        ASSERT_NE(owner->child, nullptr);
        tables.push_back(owner->child);
        for (int n = 0; n < names; ++n)
            ASSERT_NE(insert_label(owner->child, name_of(n).c_str(), b * 100 + n), nullptr);
    }
    for (int b = 0; b < blocks; ++b) {
        SCOPED_TRACE(b);
        for (int n = 0; n < names; ++n) {
            LabelRecord* r = lookup(tables[b], name_of(n));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->value, b * 100 + n);
            // The qualified path finds the same record.
            int32_t value = 0;
            LabelTable* where = nullptr;
            std::string path = "!" + name_of(b) + "!" + name_of(n);
            ASSERT_EQ(find_label(path.c_str(), value, where), ErrorCode::none);
            EXPECT_EQ(found_label, r);
            EXPECT_EQ(where, tables[b]);
        }
        EXPECT_EQ(lookup(tables[b], name_of(names)), nullptr);
    }
}

TEST_P(LabelIndex, TablesStayInDefinitionOrder)
{
    std::vector<std::string> defined;
    for (int i = 0; i < 200; ++i) {
        defined.push_back(i % 2 == 0 ? name_of(i) : mirror_of(i));
        ASSERT_NE(insert_label(table, defined.back().c_str(), i), nullptr);
    }
    std::vector<std::string> seen;
    for (LabelRecord* p = table->first; p != nullptr; p = p->next)
        seen.push_back(p->name);
    EXPECT_EQ(seen, defined);
}

INSTANTIATE_TEST_SUITE_P(BucketCounts, LabelIndex, ::testing::Values(64, 1));

}  // namespace
