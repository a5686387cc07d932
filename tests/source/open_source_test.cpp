// Opening source files: only regular files are read, and opening one never
// waits for a writer.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "source/source.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(OpenSourceFile, TakesRegularFilesOnly)
{
    fs::path folder = make_temp_folder("mirk-open-");
    std::string regular = (folder / "prog.asm").string();
    FILE* f = std::fopen(regular.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(" END\n", f);
    std::fclose(f);

    struct Case {
        std::string name;
        OpenFailure why;
    };
    std::vector<Case> cases = {
        {regular, OpenFailure::none},
        {folder.string(), OpenFailure::not_regular},
        {(folder / "missing.asm").string(), OpenFailure::missing},
        {(folder / "missing" / "prog.asm").string(), OpenFailure::missing},
    };
#ifdef _WIN32
    cases.push_back({"NUL", OpenFailure::not_regular});
#else
    std::string fifo = (folder / "pipe.asm").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, OpenFailure::not_regular});  // no writer: a blocking open would wait for ever
    cases.push_back({"/dev/zero", OpenFailure::not_regular});
    // The superuser reads every file, whatever its permissions.
    if (geteuid() != 0) {
        std::string locked = (folder / "locked.asm").string();
        std::fclose(std::fopen(locked.c_str(), "w"));
        chmod(locked.c_str(), 0);
        cases.push_back({locked, OpenFailure::unreadable});
    }
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceFile file{};
        OpenFailure why = OpenFailure::missing;
        bool opened = open_source_file(&file, c.name.c_str(), why);
        EXPECT_EQ(opened, c.why == OpenFailure::none);
        EXPECT_EQ(why, c.why);
        if (opened) {
            char buf[line_buffer_size];
            EXPECT_EQ(read_source_piece(&file, buf), 5);
            std::fclose(file.file);
            std::free(file.buffer);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// The identity of an open stream is read from its descriptor: a stream
// whose descriptor is gone has none, and so is taken for no output file.
TEST(OpenSourceFile, NoIdentityForAStreamWithoutDescriptor)
{
#ifdef _WIN32
    GTEST_SKIP() << "msvcrt reports a closed descriptor as an invalid parameter, which fails the Windows run";
#endif
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    FileIdentity identity{};
    EXPECT_TRUE(identity_of(f, identity));
    close(fileno(f));
    EXPECT_FALSE(identity_of(f, identity));
    std::fclose(f);
}

// A source opened again (the next pass, a second INCLUDE) must be the
// file, with the contents, that its name opened the first time: an editor
// that saves while the run reads it stops the run, whether it writes the
// file in place, between two opens or while it is open, or puts a new
// file under the name.
TEST(OpenSourceFile, AFileThatChangesDuringTheRunStopsIt)
{
    enum class Change { none, appended_between_opens, appended_while_open, replaced_between_opens };
    struct Case {
        const char* what;
        Change change;
    };
    const Case cases[] = {
        {"unchanged", Change::none},
        {"written between two opens", Change::appended_between_opens},
        {"written while it is open", Change::appended_while_open},
        {"a new file under its name", Change::replaced_between_opens},
    };
    fs::path folder = make_death_test_folder("mirk-changed-");
    std::string name = (folder / "prog.asm").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_source_state();
        std::ofstream(name, std::ios::binary) << " NOP\n END\n";
        auto run = [&] {
            std::freopen((folder / "console.txt").string().c_str(), "wb", stdout);
            release_source_file(new_source_file(name.c_str()));
            if (c.change == Change::appended_between_opens)
                std::ofstream(name, std::ios::binary | std::ios::app) << " NOP\n";
            if (c.change == Change::replaced_between_opens) {
                std::ofstream((folder / "new.asm").string(), std::ios::binary) << " NOP\n END\n";
                fs::rename(folder / "new.asm", name);
            }
            SourceFile* again = new_source_file(name.c_str());
            if (c.change == Change::appended_while_open)
                std::ofstream(name, std::ios::binary | std::ios::app) << " NOP\n";
            release_source_file(again);
            std::exit(0);
        };
        int status = c.change == Change::none ? 0 : 1;
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(status), "");
        std::ifstream in(folder / "console.txt", std::ios::binary);
        std::string console((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(console, status == 0 ? "" : " File changed during the run. (" + name + ")\n Assemble aborted.\n");
    }
    remove_death_test_folder(folder);
}

#ifndef _WIN32
// A run with no room for another open file says so, rather than that the
// file is missing.
TEST(OpenSourceFile, NoRoomForAnotherOpenFileIsSaidSo)
{
    fs::path folder = make_death_test_folder("mirk-nofile-");
    std::string name = (folder / "prog.asm").string();
    std::ofstream(name, std::ios::binary) << " END\n";
    std::string console = (folder / "console.txt").string();
    auto run = [&] {
        std::freopen(console.c_str(), "wb", stdout);
        // Every descriptor the limit allows is taken.
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_NOFILE, &limit);
        while (open("/dev/null", O_RDONLY) >= 0) {
        }
        new_source_file(name.c_str());
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "");
    std::ifstream in(console, std::ios::binary);
    std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed, " Too many open files. (" + name + ")\n Assemble aborted.\n");
    remove_death_test_folder(folder);
}
#endif

}  // namespace
