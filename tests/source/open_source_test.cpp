// Opening source files: only regular files are read, and opening one never
// waits for a writer.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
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

}  // namespace
