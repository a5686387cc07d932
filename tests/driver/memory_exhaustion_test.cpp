// The messages of a run that finds no memory for a record: each record
// allocation is made in a child process whose memory has been used up
// first, and the child must print its message and end with status 1.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "directives/directives.h"
#include "driver/driver.h"
#include "source/source.h"
#include "symbols/symbols.h"
#include "temp_folder.h"
#include "sanitizers.h"


namespace {

// Caps the address space a little above what the process maps now and
// takes every block that is left: large ones first, then every small size
// in turn, so that no free block of any size class remains and the next
// allocation of any size fails. The console goes to the error stream,
// where the death test reads it.
#ifdef _WIN32
// Windows has no limit on a process's address space that the test could
// set, so the fixture skips every test there.
void exhaust_memory() {}
#else
void exhaust_memory()
{
    std::fflush(stdout);
    dup2(2, 1);
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"); statm != nullptr) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    struct rlimit limit = {now + (8 << 20), now + (8 << 20)};
    setrlimit(RLIMIT_AS, &limit);
    // The blocks are kept through a volatile pointer, so the optimiser
    // cannot drop allocations whose results are otherwise unused.
    [[maybe_unused]] static void* volatile kept;
    auto take_all = [](size_t size) {
        for (void* block = std::malloc(size); block != nullptr; block = std::malloc(size))
            kept = block;
    };
    for (size_t size = size_t{1} << 30; size > 4096; size /= 2)
        take_all(size);
    for (size_t size = 4096; size > 0; --size)
        take_all(size);
}
#endif

// The source file that the case of the read-ahead buffer reads; opened
// before the memory is used up.
SourceFile* open_file = nullptr;

void put_line(const char* text)
{
    std::snprintf(line, sizeof line, "%s%c", text, end_marker);
    col = 1;
}

class MemoryExhaustion : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef MIRK_UNDER_ASAN
        GTEST_SKIP() << "AddressSanitizer's allocator reports exhaustion itself";
#endif
#ifdef _WIN32
        GTEST_SKIP() << "the memory is used up under an address-space limit (setrlimit), which Windows lacks";
#endif
        GTEST_FLAG_SET(death_test_style, "fast");
        reset_all_state();
        init_char_tables();
        register_keywords();
        create_root_label();
        pass = Pass::labels;
    }
};

TEST_F(MemoryExhaustion, EveryRecordAllocationEndsTheRunWithItsMessage)
{
    // Far more records than one chunk of the label arena holds.
    static constexpr int give_up_after = 1000000;
    struct Case {
        const char* what;
        void (*action)();
        const char* message;
        // Bytes given back after the memory is used up, where a first
        // allocation must succeed for a later one to fail.
        size_t room = 0;
        // Whether the labels are forgotten before the memory is used up.
        bool fresh_labels = false;
    };
    // A file name too long for the room left.
    static const std::string long_name(20000, 'N');
    const std::filesystem::path folder = make_temp_folder("mirk-memory");
    const std::string source = (folder / "prog.asm").string();
    FILE* f = std::fopen(source.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(" NOP\n END\n", f);
    std::fclose(f);
    open_file = new_source_file(source.c_str());

    const Case cases[] = {
        // The root label of a fresh start: its record, the chunk its table
        // is cut from and the label index are made in turn, and each
        // room lets one more of them be made.
        {"root label", [] { create_root_label(); }, "^Out of memory\n$", 0, true},
        {"table of the root label", [] { create_root_label(); }, "^Out of memory\n$", 4096, true},
        {"label index", [] { create_root_label(); }, "^Out of memory\n$", 20 * 1024, true},
        // Labels and tables are cut from chunks of the heap, so the first
        // few may still fit in the chunk at hand: more are made until one
        // needs a chunk the heap cannot give.
        {"label record",
         [] {
             for (int i = 0; i < give_up_after; ++i)
                 define_label("SIXTEEN_CHARS_AB", 0);
         },
         "^Out of memory\nCannot make label\\(SIXTEEN_CHARS_AB\\)\n$"},
        // The records fit in the room, the index that they make grow does not.
        {"growth of the label index",
         [] {
             for (int i = 0; i < give_up_after; ++i) {
                 char name[max_label_length + 1];
                 std::snprintf(name, sizeof name, "L%d", i);
                 define_label(name, 0);
             }
         },
         "^Out of memory\nCannot make label\\(L[0-9]+\\)\n$", 20 * 1024},
        {"table of a LOCAL block",
         [] {
             LabelRecord* owner = cur_label;
             for (int i = 0; i < give_up_after; ++i) {
                 owner->child = nullptr;
                 cur_label = owner;
                 local_level = 1;
                 label_on_line = 1;
                 do_local();
             }
         },
         "^Out of memory\nCannot create local block\\(BLK\\)\n$"},
        {"macro record",
         [] {
             put_line(" NEWMAC, P");
             define_macro();
         },
         "^Out of memory\nCannot make macro\\(NEWMAC\\)\n$"},
        {"INCLUDE record",
         [] {
             put_line(" inc.asm");
             do_include();
         },
         "^Out of memory\n$"},
        {"name of a source file", [] { new_source_file(long_name.c_str()); }, "^Out of memory\n$", 4096},
        {"read-ahead buffer of a source file", [] { read_source_text(open_file, line); }, "^Out of memory\n$"},
        {"argument of a macro call",
         [] {
             static MacroRecord m{};
             put_line(" ARGUMENT");
             start_macro_call(&m);
         },
         "^Out of memory\n$"},
        // The copy is kept, so that the optimiser cannot drop its allocation.
        {"copy of a text",
         [] {
             [[maybe_unused]] static char* volatile copy;
             copy = copy_text("prog.obj");
         },
         "^Out of memory\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        define_label("BLK", 0);  // the owner of the LOCAL block
        EXPECT_EXIT(
            {
                // As in the program, a failed operator new ends the run too.
                std::set_new_handler([] { out_of_memory(); });
                if (c.fresh_labels)
                    reset_label_state();
                void* room = c.room != 0 ? std::malloc(c.room) : nullptr;
                exhaust_memory();
                std::free(room);
                c.action();
                std::exit(0);  // the memory never ran out
            },
            ::testing::ExitedWithCode(1), c.message);
    }
    release_source_file(open_file);
    open_file = nullptr;
    std::filesystem::remove_all(folder);
}

// With --messages=gnu the message is the error of the line being
// assembled, and what could not be made its note, on standard error.
TEST_F(MemoryExhaustion, GnuFormNamesTheLine)
{
    static SourceFile file{};
    static char name[] = "prog.asm";
    file.name = name;
    file.line_count = 7;
    cur_file = &file;
    messages_gnu = 1;
    EXPECT_EXIT(
        {
            put_line("SIXTEEN_CHARS_AB: NOP");
            exhaust_memory();
            for (int i = 0; i < 1000000; ++i)
                define_label("SIXTEEN_CHARS_AB", 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "^prog.asm:7:19: error: Out of memory\nprog.asm:7:19: note: Cannot make label\\(SIXTEEN_CHARS_AB\\)\n$");
    cur_file = nullptr;
}

// A regular file whose stream cannot be made for want of memory is not
// opened, and its descriptor is not left open.
TEST_F(MemoryExhaustion, NoStreamForASourceFileLeavesNoDescriptor)
{
    EXPECT_EXIT(
        {
            FileIdentity identity{};
            int next = dup(0);
            close(next);
            exhaust_memory();
            OpenFailure why = OpenFailure::none;
            bool opened = open_regular_file("/proc/self/exe", identity, why) != nullptr;
            int after = dup(0);
            std::exit(!opened && after == next ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
