// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/workers.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

struct WorkerPool::Batch {
    Work work;
    size_t count = 0;
    size_t next = 0;      // the next call to take
    size_t finished = 0;  // calls that have returned
};

WorkerPool::WorkerPool(int threads, bool callerWaits)
    : most_(callerWaits ? size_t(std::max(threads, 1)) : threads > 1 ? size_t(threads - 1) : 0),
      slots_(most_ + 1),
      callerWaits_(callerWaits)
{
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

// Takes the next call of the oldest open batch and runs it, on the thread
// of slot, with the lock released; false when no call is open.
bool WorkerPool::runOne(std::unique_lock<std::mutex>& hold, size_t slot)
{
    if (open_.empty())
        return false;
    Ticket batch = open_.front();
    size_t i = batch->next++;
    --untaken_;
    if (batch->next == batch->count)
        open_.pop_front();
    hold.unlock();
    batch->work(i, slot);
    hold.lock();
    if (++batch->finished == batch->count)
        done_.notify_all();
    return true;
}

void WorkerPool::serve(size_t slot)
{
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_) {
        if (!runOne(hold, slot))
            work_.wait(hold);
    }
}

WorkerPool::Ticket WorkerPool::submit(size_t count, Work work)
{
    auto batch = std::make_shared<Batch>();
    batch->work = std::move(work);
    batch->count = count;
    if (most_ == 0 || count == 0) {
        for (size_t i = 0; i < count; ++i)
            batch->work(i, 0);
        batch->next = batch->finished = count;
        return batch;
    }
    size_t untaken;
    {
        std::lock_guard<std::mutex> hold(lock_);
        open_.push_back(batch);
        untaken_ += count;
        untaken = untaken_;
    }
    // A thread woken for each call, no more: the others would only find
    // nothing to take.
    for (size_t i = 0; i < std::min(count, threads_.size()); ++i)
        work_.notify_one();
    // A thread started now finds the batch before it first waits. When the
    // system gives no more threads, those there are (or the caller, in
    // wait) run the calls.
    while (threads_.size() < std::min(most_, untaken)) {
        try {
            threads_.emplace_back([this, slot = threads_.size() + 1] { serve(slot); });
        } catch (const std::system_error&) {
            most_ = threads_.size();
        }
    }
    return batch;
}

bool WorkerPool::done(const Ticket& batch)
{
    std::lock_guard<std::mutex> hold(lock_);
    return batch->finished == batch->count;
}

void WorkerPool::wait(const Ticket& batch)
{
    std::unique_lock<std::mutex> hold(lock_);
    while (batch->finished != batch->count) {
        if (callerWaits_ || !runOne(hold, 0))
            done_.wait(hold);
    }
}

// Files read at once without -j: the processors this process may run on,
// at most 4. (Measured on a local disk with 15 processors, under the load
// of other work, on 10,000 documents in 100 folders and 1,000 archives:
// against a C program that reads the same titles one after the other, 4
// threads took 0.6 x its time and 1.9 x its processor time; 6, 0.5 x and
// 2.1 x; 15, 0.7 x and 2.5 x, where the kernel's locks of the open files,
// not the processors, set the pace. Every thread also holds its own heap:
// 60,000 archives in one folder took 14 MB with 4, 22 MB with 16. Over a
// slow network share more help, with -j.)
constexpr int MostDefaultJobs = 4;
int defaultWorkerThreads()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    return std::max(1, std::min(MostDefaultJobs, CPU_COUNT(&cpus)));
}
