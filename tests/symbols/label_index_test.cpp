// A table that grows far past its first size: every lookup still finds the
// first record of its name, names that share a bucket or a prefix stay
// apart, and the chains keep the order of definition. Run with 64 buckets
// and with the single chain of -H.
#include <gtest/gtest.h>

#include <cstdlib>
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

TEST_P(LabelIndex, FindsTheFirstOfEachNameAfterGrowing)
{
    // Each second name gets its twin at once, so that twins go through
    // every growth of the table together.
    for (int i = 0; i < count; ++i) {
        ASSERT_NE(insert_label(table, name_of(i).c_str(), i), nullptr);
        if (i % 2 == 0) {
            ASSERT_NE(insert_label(table, name_of(i).c_str(), 0x7777), nullptr);
        }
        ASSERT_NE(insert_label(table, mirror_of(i).c_str(), -i - 1), nullptr);
    }

    auto check_lookups = [&] {
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(name_of(i));
            int32_t value = 0;
            LabelRecord* r = lookup_in_table(table, name_of(i).c_str(), value);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(value, i);
            EXPECT_EQ(std::string(r->name), name_of(i));
            ASSERT_NE(lookup_in_table(table, mirror_of(i).c_str(), value), nullptr);
            EXPECT_EQ(value, -i - 1);

            LabelTable* where = nullptr;
            ASSERT_EQ(find_label(name_of(i).c_str(), value, where), ErrorCode::none);
            EXPECT_EQ(value, i);
            EXPECT_EQ(where, table);
            EXPECT_EQ(found_label, r);
        }

        int32_t value = 5;
        for (const char* missing : {"N", "N3000", "N00", "00N", "n1", "N1 "}) {
            SCOPED_TRACE(missing);
            EXPECT_EQ(lookup_in_table(table, missing, value), nullptr);
            EXPECT_EQ(value, 5);
        }
    };
    check_lookups();

    // A table whose index could not grow has given it up; the walk of the
    // chains must find the same records.
    std::free(table->index);
    table->index = nullptr;
    SCOPED_TRACE("without the index");
    check_lookups();
}

TEST_P(LabelIndex, ChainsStayInDefinitionOrder)
{
    std::vector<std::string> defined;
    for (int i = 0; i < 200; ++i) {
        defined.push_back(i % 2 == 0 ? name_of(i) : mirror_of(i));
        ASSERT_NE(insert_label(table, defined.back().c_str(), i), nullptr);
    }
    // Every record appears once, and within its chain in the order of
    // definition; with a single chain that is the order of the list.
    std::vector<std::string> seen;
    for (int b = 0; b < hash_size; ++b) {
        int last = -1;
        for (LabelRecord* p = bucket_head(table, b); p != nullptr; p = p->next) {
            EXPECT_GT(p->value, last);
            last = p->value;
            seen.push_back(p->name);
        }
    }
    EXPECT_EQ(seen.size(), defined.size());
    // The symbol list walks the chains in the order they are kept, which
    // must be that of their bucket numbers.
    for (uint32_t c = 1; c < table->chain_count; ++c)
        EXPECT_LT(table->chains[c - 1].bucket, table->chains[c].bucket);
    if (hash_size == 1) {
        EXPECT_EQ(seen, defined);
    }
}

INSTANTIATE_TEST_SUITE_P(BucketCounts, LabelIndex, ::testing::Values(64, 1));

}  // namespace
