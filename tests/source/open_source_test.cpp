// Opening source files: only regular files are read, and opening one never
// waits for a writer.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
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
        bool opens;
    };
    std::vector<Case> cases = {
        {regular, true},
        {folder.string(), false},
        {(folder / "missing.asm").string(), false},
    };
#ifdef _WIN32
    cases.push_back({"NUL", false});
#else
    std::string fifo = (folder / "pipe.asm").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, false});  // no writer: a blocking open would wait for ever
    cases.push_back({"/dev/zero", false});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceFile file{};
        bool opened = open_source_file(&file, c.name.c_str());
        EXPECT_EQ(opened, c.opens);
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

}  // namespace
