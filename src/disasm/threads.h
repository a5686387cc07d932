// The helper threads of a disassembly. A crew is started by one thread,
// its owner, which works beside its helpers and waits for them; a helper
// that cannot be started is left out, and the threads there do the work.
//
// A helper that runs out of memory does not end the process itself,
// which the owner may be writing to a file: mirkdis's new handler calls
// hand_failure_to_owner(), the owner's next wait ends, and the owner
// meets the failure as its own.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/threads.h"

class Crew {
public:
    Crew() = default;
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    ~Crew() { finish(); }

    // Starts up to n helpers, each of which runs job() and ends; job
    // stays until finish(). Returns the number started: the first that
    // the system refuses ends the starting.
    template <class Job>
    unsigned start(unsigned n, Job& job)
    {
        job_ = &job;
        call_ = [](void* j) { (*static_cast<Job*>(j))(); };
        return start_helpers(n);
    }

    // On the owner: waits until ready() holds, which is looked at under
    // the crew's lock whenever a thread announces a change. Where a helper
    // has run out of memory, the owner meets that failure instead.
    template <class Ready>
    void wait_until(Ready&& ready)
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return failed_ || ready(); });
        if (failed_) {
            hold.unlock();
            meet_helper_failure();
        }
    }

    // On a helper: waits until ready() holds.
    template <class Ready>
    void helper_wait_until(Ready&& ready)
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, ready);
    }

    // Runs change() under the crew's lock, and wakes every thread that
    // waits. change must not allocate.
    template <class Change>
    void announce(Change&& change)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            change();
        }
        changed_.notify_all();
    }

    // On the owner: waits until every helper has ended.
    void finish();

    // Whether the calling thread is a helper of a crew.
    static bool on_helper_thread();
    // On a helper: marks its crew failed for want of memory and waits for
    // the owner to end the process.
    [[noreturn]] static void hand_failure_to_owner();

private:
    unsigned start_helpers(unsigned n);
    static void run(void* crew);
    // The failure of a helper, met by the owner through the new handler,
    // which ends the process.
    [[noreturn]] static void meet_helper_failure();

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Thread> threads_;  // the started ones, which do not move
    size_t running_ = 0;           // helpers started and not yet ended
    bool failed_ = false;
    void* job_ = nullptr;
    void (*call_)(void*) = nullptr;
};

// Runs work(i) for each i below count on up to `threads` threads, this
// one included: this one takes 0, and then each the next i that none has
// taken.
template <class Work>
void side_by_side(size_t count, unsigned threads, Work&& work)
{
    if (count == 0)
        return;
    std::atomic<size_t> next{1};
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;)
            work(i);
    };
    Crew crew;
    crew.start(static_cast<unsigned>(std::min<size_t>(threads > 0 ? threads - 1 : 0, count - 1)), worker);
    work(size_t{0});
    worker();
    crew.finish();
}
