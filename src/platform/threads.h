// Threads of the program's own, and the number of CPUs the process may
// run on. Kept apart from platform.h: only the programs that start
// threads (mirkdis) are built with these files and linked with the
// system's thread library. A thread is started by the system's own call,
// which reports a failure by its result: the caller then does the work
// with the threads it has.
#pragma once

#include <cstdint>

// A thread that start_thread started: what it runs, and the system's
// handle of it. It must stay where it is until join_thread has returned.
struct Thread {
    void (*run)(void*) = nullptr;
    void* argument = nullptr;
    alignas(8) unsigned char handle[16] = {};
};

// Starts run(argument) on a new thread; false when the system cannot
// start one. The thread needs little stack: it is given a small one, so
// that a process with a cap on its address space can still start it.
bool start_thread(Thread& thread, void (*run)(void*), void* argument);

// Waits until the thread that start_thread started has ended.
void join_thread(Thread& thread);

// The CPUs that the process may run on: those of its affinity mask where
// the system has one (Linux, Windows), else every CPU that the system
// reports; at least 1.
unsigned usable_cpus();
