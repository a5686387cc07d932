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

#include "directives/directives.h"
#include "driver/driver.h"
#include "source/source.h"
#include "symbols/symbols.h"

#if defined(__SANITIZE_ADDRESS__)
#define MIRK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRK_UNDER_ASAN 1
#endif
#endif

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
    };
    const Case cases[] = {
        {"root label table", [] { create_root_label(); }, "^Out of memory\n$"},
        // Labels and tables are cut from chunks of the heap, so the first
        // few may still fit in the chunk at hand: more are made until one
        // needs a chunk the heap cannot give.
        {"label record",
         [] {
             for (int i = 0; i < give_up_after; ++i)
                 define_label("SIXTEEN_CHARS_AB", 0);
         },
         "^Out of memory\nCannot make label\\(SIXTEEN_CHARS_AB\\)\n$"},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        define_label("BLK", 0);  // the owner of the LOCAL block
        EXPECT_EXIT(
            {
                exhaust_memory();
                c.action();
                std::exit(0);  // the memory never ran out
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

}  // namespace
