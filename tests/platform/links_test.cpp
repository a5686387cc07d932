// The names that links lead to, dangling ones included, the same-file
// check that follows them, and which outputs are written directly.
// Symbolic links, FIFOs and POSIX folders; the Windows forms of the same
// checks are the e2e cases of Windows spellings.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Runs in a fresh temporary folder of its own and leaves it afterwards.
class Links : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "mirk-links-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        home = fs::current_path();
        fs::current_path(folder);
        fs::create_directory("sub");
        std::ofstream("file.txt") << "x\n";
    }
    void TearDown() override
    {
        fs::current_path(home);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder, home;
};

TEST_F(Links, TargetFollowsEveryLinkDanglingOnesIncluded)
{
    fs::create_symlink("file.txt", "to_file");
    fs::create_symlink("missing.txt", "dangling");
    // A relative link is read from its own folder.
    fs::create_symlink("../missing.txt", "sub/up");
    fs::create_symlink("sub/up", "through_sub");
    fs::create_symlink("/nowhere/at/all", "absolute");
    fs::create_symlink("loop_b", "loop_a");
    fs::create_symlink("loop_a", "loop_b");
    struct Case {
        const char* name;
        std::string target;
    };
    const Case cases[] = {
        {"file.txt", "file.txt"},
        {"no_such_file", "no_such_file"},
        {"to_file", "file.txt"},
        {"dangling", "missing.txt"},
        {"sub/up", "sub/../missing.txt"},
        {"through_sub", "sub/../missing.txt"},
        {"absolute", "/nowhere/at/all"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link_target(c.name), c.target) << c.name;
    // A loop leads to no file, as the system says when it opens the name.
    EXPECT_EQ(link_target("loop_a"), "");
}

TEST_F(Links, SameFileSeesThroughLinksToMissingFiles)
{
    fs::create_symlink("missing.obj", "prog.lst");
    fs::create_symlink("sub/../missing.obj", "other.lst");
    fs::create_symlink("prog.lst", "chain.lst");
    fs::create_hard_link("file.txt", "hard.txt");
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"prog.lst", "missing.obj", true},
        {"missing.obj", "prog.lst", true},
        {"chain.lst", "missing.obj", true},
        {"other.lst", "./missing.obj", true},
        {"prog.lst", "other.obj", false},
        {"hard.txt", "file.txt", true},
        {"sub/../file.txt", "file.txt", true},
        {"new.a", "new.b", false},
        {"new.a", "./new.a", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(Links, OnlyRegularFilesAndNewNamesAreReplaced)
{
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    fs::create_symlink("/dev/null", "to_null");
    fs::create_symlink("file.txt", "to_file");
    fs::create_symlink("missing.txt", "dangling");
    struct Case {
        const char* name;
        bool direct;
    };
    const Case cases[] = {
        {"file.txt", false},
        {"no_such_file", false},
        {"to_file", false},
        {"dangling", false},
        {"/dev/null", true},
        {"to_null", true},
        {"fifo", true},
        {"sub", true},
        // Whatever stdout is open on, a regular file too.
        {"/dev/stdout", true},
        {"/dev/fd/1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_direct_output(c.name), c.direct) << c.name;
}

// A regular file under /dev (the memory file system /dev/shm) is replaced
// like any other, not written over where it stands.
TEST_F(Links, RegularFilesUnderDevAreReplaced)
{
    std::error_code error;
    if (!fs::is_directory("/dev/shm", error))
        GTEST_SKIP() << "no /dev/shm here";
    char folder[] = "/dev/shm/mirk-links-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string file = std::string(folder) + "/inc.asm";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    fs::create_symlink(file, "to_shm");
    EXPECT_FALSE(is_direct_output(file.c_str()));
    EXPECT_FALSE(is_direct_output("to_shm"));
    EXPECT_TRUE(is_direct_output("/proc/self/fd/1"));
    fs::remove_all(folder, error);
}

}  // namespace

#endif
