#include "batch/workers.h"

#include <algorithm>
#include <system_error>

struct WorkerPool::Batch {
    Work work;
    size_t count = 0;
    size_t next = 0;      // the next call to take
    size_t finished = 0;  // calls that have returned
};

WorkerPool::WorkerPool(int threads) : most_(threads > 1 ? size_t(threads - 1) : 0), slots_(most_ + 1) {}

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
    {
        std::lock_guard<std::mutex> hold(lock_);
        open_.push_back(batch);
    }
    work_.notify_all();
    // A thread started now finds the batch before it first waits. When the
    // system gives no more threads, those there are (or the caller, in
    // wait) run the calls.
    while (threads_.size() < std::min(most_, count)) {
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
        if (!runOne(hold, 0))
            done_.wait(hold);
    }
}
