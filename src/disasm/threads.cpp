#include "disasm/threads.h"

#include <cstdlib>
#include <new>

#include "disasm/disassembler.h"

namespace {

// The crew of the calling thread, when it is a helper.
thread_local Crew* crew_of_helper = nullptr;

}  // namespace

unsigned default_threads() { return std::min(8u, usable_cpus()); }

unsigned Crew::start_helpers(unsigned n)
{
    // Made before any starts: a started thread keeps its place.
    threads_.resize(n);
    unsigned started = 0;
    for (; started < n; ++started) {
        announce([&] { ++running_; });
        if (!start_thread(threads_[started], &Crew::run, this)) {
            announce([&] { --running_; });
            break;
        }
    }
    threads_.resize(started);
    return started;
}

void Crew::run(void* argument)
{
    auto* crew = static_cast<Crew*>(argument);
    crew_of_helper = crew;
    crew->call_(crew->job_);
    crew->announce([&] { --crew->running_; });
}

void Crew::finish()
{
    wait_until([&] { return running_ == 0; });
    for (Thread& thread : threads_)
        join_thread(thread);
    threads_.clear();
}

bool Crew::on_helper_thread() { return crew_of_helper != nullptr; }

void Crew::hand_failure_to_owner()
{
    Crew* crew = crew_of_helper;
    std::unique_lock<std::mutex> hold(crew->lock_);
    crew->failed_ = true;
    crew->changed_.notify_all();
    for (;;)
        crew->changed_.wait(hold);
}

void Crew::meet_helper_failure()
{
    if (std::new_handler handler = std::get_new_handler())
        handler();
    std::abort();
}
