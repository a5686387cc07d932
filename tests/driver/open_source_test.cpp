// Opening source files: only regular files are read, and opening one never
// waits for a writer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "driver/driver.h"
#include "source/source.h"

namespace {

TEST(OpenSourceFile, TakesRegularFilesOnly)
{
    char folder[] = "/tmp/mirk-open-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string regular = std::string(folder) + "/prog.asm";
    std::string fifo = std::string(folder) + "/pipe.asm";
    FILE* f = std::fopen(regular.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(" END\n", f);
    std::fclose(f);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::string name;
        bool opens;
    };
    const Case cases[] = {
        {regular, true},
        {fifo, false},  // no writer: a blocking open would wait for ever
        {"/dev/zero", false},
        {folder, false},
        {std::string(folder) + "/missing.asm", false},
    };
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
    unlink(regular.c_str());
    unlink(fifo.c_str());
    rmdir(folder);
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
