// Threads on Windows: _beginthreadex, and the process's affinity mask.
#ifdef _WIN32

#include "platform/threads.h"

#include <process.h>
#include <windows.h>

#include <bit>
#include <cstring>

namespace {

// The stack of a thread: the work that mirkdis gives its threads goes
// a few calls deep, with small frames.
constexpr unsigned thread_stack = 1u << 20;

static_assert(sizeof(HANDLE) <= sizeof(Thread::handle));

HANDLE handle_of(const Thread& thread)
{
    HANDLE handle;
    std::memcpy(&handle, thread.handle, sizeof handle);
    return handle;
}

unsigned __stdcall start_routine(void* argument)
{
    auto* thread = static_cast<Thread*>(argument);
    thread->run(thread->argument);
    return 0;
}

}  // namespace

bool start_thread(Thread& thread, void (*run)(void*), void* argument)
{
    thread.run = run;
    thread.argument = argument;
    // _beginthreadex rather than CreateThread: the C library then sets up
    // what it keeps for each thread.
    uintptr_t started = _beginthreadex(nullptr, thread_stack, start_routine, &thread, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (started == 0)
        return false;
    HANDLE handle = reinterpret_cast<HANDLE>(started);
    std::memcpy(thread.handle, &handle, sizeof handle);
    return true;
}

void join_thread(Thread& thread)
{
    HANDLE handle = handle_of(thread);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}

unsigned usable_cpus()
{
    // The mask covers the processor group that the process runs in.
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0)
        return static_cast<unsigned>(std::popcount(static_cast<uint64_t>(process_mask)));
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1;
}

#endif
