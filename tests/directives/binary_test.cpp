// INCBIN and ALIGN as the line loop runs them: what ALIGN writes from
// where loc stands, and the INCBIN limits that need large or changing
// files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "directives/line_test.h"

namespace {

namespace fs = std::filesystem;

class Binary : public LineTest {
protected:
    fs::path folder;
    void SetUp() override
    {
        LineTest::SetUp();
        folder = make_temp_folder("mirk-binary-");
        // INCBIN looks beside the file of its line.
        write_file("main.asm", " END\n");
        cur_file = new_source_file((folder / "main.asm").string().c_str());
    }
    void TearDown() override
    {
        if (cur_file != nullptr)
            release_source_file(cur_file);
        cur_file = nullptr;
        LineTest::TearDown();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void write_file(const char* name, const std::string& bytes) const
    {
        std::ofstream out(folder / name, std::ios::binary);
        out << bytes;
    }
};

// From where loc stands, ALIGN writes up to the next multiple of its
// boundary, of the address and whatever the origin.
TEST_F(Binary, AlignFromWhereLocStands)
{
    struct Case {
        int32_t at;
        const char* text;
        std::string bytes;  // as listed, with the fills of the bytes not written
        int32_t after;
    };
    const Case cases[] = {
        {0x1001, " ALIGN 2", "01001 00 " + fills(5), 0x1002},
        {0x1000, " ALIGN 2", "01000 " + fills(6), 0x1000},
        {0x1000, " ALIGN 1", "01000 " + fills(6), 0x1000},
        {0x0FFFF, " ALIGN 10000H,0AAH", "0FFFF AA " + fills(5), 0x10000},
        {0x10000, " ALIGN 10000H", "10000 " + fills(6), 0x10000},
        {7, " ALIGN 3,-1", "00007 FF FF " + fills(4), 9},
        {10, " ALIGN 5", "0000A " + fills(6), 10},
        {11, " ALIGN 5,1234H", "0000B 34 34 34 34 " + fills(2), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        start_listing();
        loc = c.at;
        EXPECT_EQ(run_line(c.text), ErrorCode::none);
        EXPECT_EQ(listed(), "0" + c.bytes + "\t" + c.text + "\n");
        EXPECT_EQ(loc, c.after);
    }
}

// Before the code pass ALIGN only moves loc, here by FFFFh bytes to the
// end of the address space, with a fill that is not defined yet.
TEST_F(Binary, AlignInTheLabelPassOnlyMovesLoc)
{
    pass = Pass::labels;
    loc = 0xF0001;
    EXPECT_EQ(run_line(" ALIGN 10000H,LATER"), ErrorCode::none);
    EXPECT_EQ(loc, 0x100000);
}

// An INCBIN takes at most the whole address space: 100000h bytes of a
// larger file, not the file.
TEST_F(Binary, IncbinOfTheWholeAddressSpaceAtMost)
{
    write_file("big.bin", std::string(0x100001, 'x'));
    pass = Pass::labels;
    loc = 0;
    EXPECT_EQ(run_line(" INCBIN big.bin"), ErrorCode::incbin_too_large);
    EXPECT_EQ(loc, 0);
    EXPECT_EQ(run_line(" INCBIN big.bin,1"), ErrorCode::none);
    EXPECT_EQ(loc, 0x100000);
    EXPECT_EQ(run_line(" INCBIN big.bin,0,100001H"), ErrorCode::incbin_too_large);
    EXPECT_EQ(loc, 0x100000);
}

// The bytes of a part of a file are read once for the run: a line that is
// assembled again (in a REPT block, say) takes them from what the first
// read, even where the file has other bytes now under the same size and
// time, which a later open cannot tell from the first.
TEST_F(Binary, IncbinReadsEachPartOnce)
{
#ifdef _WIN32
    GTEST_SKIP() << "the time that the check of a changed file reads cannot be put back exactly here";
#endif
    write_file("part.bin", "ABCDEFGH");
    fs::path name = folder / "part.bin";
    auto written = fs::last_write_time(name);
    start_listing();
    loc = 0;
    EXPECT_EQ(run_line(" INCBIN part.bin,1,3"), ErrorCode::none);
    // New bytes under the old size and time: a second read would show them,
    // while the check of a changed file lets them by.
    write_file("part.bin", "abcdefgh");
    fs::last_write_time(name, written);
    EXPECT_EQ(run_line(" INCBIN part.bin,1,3"), ErrorCode::none);
    EXPECT_EQ(run_line(" INCBIN part.bin,2,2"), ErrorCode::none);
    EXPECT_EQ(listed(), "000000 42 43 44 " + fills(3) + "\t INCBIN part.bin,1,3\n" +
                            "000003 42 43 44 " + fills(3) + "\t INCBIN part.bin,1,3\n" +
                            "000006 63 64 " + fills(4) + "\t INCBIN part.bin,2,2\n");
}

}  // namespace
