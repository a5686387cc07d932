// The helper threads of a disassembly: every piece is worked on once,
// whatever the threads; the default count follows the CPUs the process
// may use; and a helper that runs out of memory leaves the end of the
// run to the thread that started it.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "disasm/disassembler.h"
#include "disasm/threads.h"
#include "sanitizers.h"


namespace {

TEST(Crew, SideBySideTakesEveryIndexOnce)
{
    struct Case {
        size_t count;
        unsigned threads;
    };
    for (const Case& c : {Case{1, 1}, Case{1, 8}, Case{2, 2}, Case{7, 3}, Case{64, 8}, Case{5, 0}}) {
        std::vector<std::atomic<int>> taken(c.count);
        side_by_side(c.count, c.threads, [&](size_t i) { taken[i].fetch_add(1); });
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(taken[i].load(), 1) << "index " << i << " of " << c.count << " on " << c.threads << " threads";
    }
}

#if defined(__linux__)
TEST(Crew, DefaultThreadsFollowTheAffinityMask)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(default_threads(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(default_threads(), std::min(8u, static_cast<unsigned>(CPU_COUNT(&before))));
}
#endif

// The new handler of mirkdis's shape: a helper hands the failure over,
// the owner ends the process. Index 1 goes to the helper: the owner, with
// index 0, waits until it is taken. The owner, still writing, must be
// the one that ends the run.
TEST(Crew, AHelperOutOfMemoryIsMetByTheOwner)
{
#ifdef MIRK_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer's allocator reports a refused allocation itself";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::set_new_handler([] {
                if (Crew::on_helper_thread())
                    Crew::hand_failure_to_owner();
                std::fputs("ended by the owner\n", stderr);
                std::exit(1);
            });
            static std::atomic<bool> helper_started{false};
            side_by_side(2, 2, [](size_t i) {
                if (i == 0) {
                    for (int wait = 0; wait < 5000 && !helper_started.load(); ++wait)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    if (!helper_started.load())
                        std::exit(3);  // no helper could be started
                    return;
                }
                helper_started = true;
                // More than any address space holds.
                volatile size_t huge = size_t{1} << 62;
                void* block = ::operator new(huge);
                std::printf("%p\n", block);
            });
            std::exit(2);
        },
        ::testing::ExitedWithCode(1), "^ended by the owner\n$");
}

}  // namespace
