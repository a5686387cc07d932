// The platform's threads: a started thread runs its function, and joining
// waits for its end; the CPUs counted are those the affinity mask allows.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/threads.h"

namespace {

TEST(PlatformThreads, JoinWaitsForTheFunctionsOfEveryThread)
{
    struct Work {
        std::atomic<int> done{0};
        int value[4] = {};
    };
    static Work work;
    Thread threads[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(start_thread(
            threads[i],
            [](void* argument) {
                int* value = static_cast<int*>(argument);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                *value = 1 + static_cast<int>(value - work.value);
                work.done.fetch_add(1);
            },
            &work.value[i]));
    for (Thread& t : threads)
        join_thread(t);
    EXPECT_EQ(work.done.load(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(work.value[i], i + 1);
}

#if defined(__linux__)
// The count of a mask of one CPU and of two (where the machine has two),
// whatever the machine has in all.
TEST(PlatformThreads, UsableCpusAreThoseOfTheAffinityMask)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t some;
    CPU_ZERO(&some);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &some);
            ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
            ++taken;
            EXPECT_EQ(usable_cpus(), static_cast<unsigned>(taken));
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(usable_cpus(), static_cast<unsigned>(CPU_COUNT(&before)));
}
#endif

}  // namespace
