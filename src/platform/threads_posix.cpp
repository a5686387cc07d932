// Threads on POSIX systems: pthreads, and the affinity mask on Linux.
#ifndef _WIN32

#include "platform/threads.h"

#include <pthread.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <cstring>
#include <thread>

namespace {

// The stack of a thread: the work that mirkdis gives its threads goes
// a few calls deep, with small frames.
constexpr size_t thread_stack = size_t{1} << 20;

static_assert(sizeof(pthread_t) <= sizeof(Thread::handle) && alignof(pthread_t) <= 8);

pthread_t handle_of(const Thread& thread)
{
    pthread_t handle;
    std::memcpy(&handle, thread.handle, sizeof handle);
    return handle;
}

void* start_routine(void* argument)
{
    auto* thread = static_cast<Thread*>(argument);
    thread->run(thread->argument);
    return nullptr;
}

}  // namespace

bool start_thread(Thread& thread, void (*run)(void*), void* argument)
{
    thread.run = run;
    thread.argument = argument;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    // A system that refuses the size keeps its own.
    pthread_attr_setstacksize(&attributes, thread_stack);
    pthread_t handle;
    bool started = pthread_create(&handle, &attributes, start_routine, &thread) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        std::memcpy(thread.handle, &handle, sizeof handle);
    return started;
}

void join_thread(Thread& thread) { pthread_join(handle_of(thread), nullptr); }

unsigned usable_cpus()
{
#if defined(__linux__)
    // The mask has room for 1024 CPUs; a system with more refuses it, and
    // every CPU is counted then.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
#endif
    unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

#endif
