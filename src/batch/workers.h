// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed set of threads that read for --list -j: batches of calls are
// handed over and run in any order, several at once, while the thread that
// handed them over goes on; it waits for each batch when it needs its
// results, and helps with the calls meanwhile. Each call is told the slot
// of the thread it runs on, so what a thread keeps from call to call is
// the caller's, one per slot.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    struct Batch;
    using Ticket = std::shared_ptr<Batch>;

    // work(i, slot): call i of a batch, on the thread of slot: 0 the
    // caller's (the one thread that submits and waits), 1 to slots() - 1
    // the pool's. Two calls that run at once never share a slot.
    using Work = std::function<void(size_t i, size_t slot)>;

    // threads: the calls run on that many threads at once, the waiting
    // caller's among them; 1 starts none (submit then runs the calls).
    // They start as calls are handed over, no more than there are calls
    // not yet taken. With callerWaits, the caller's thread runs none of the
    // calls (it has work of its own between its waits): there are threads
    // threads besides it, and slot 0 is never told.
    explicit WorkerPool(int threads, bool callerWaits = false);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    bool hasThreads() const { return most_ > 0; }
    // The slots a call may be told: one more than the threads asked for.
    size_t slots() const { return slots_; }
    // Hands over work(i, slot) for every i below count; work must be safe
    // to call from several threads and stay valid until wait returns.
    Ticket submit(size_t count, Work work);
    bool done(const Ticket& batch);
    // Returns once every call of batch has returned.
    void wait(const Ticket& batch);

private:
    bool runOne(std::unique_lock<std::mutex>& hold, size_t slot);
    void serve(size_t slot);

    size_t most_;  // threads besides the caller's
    size_t slots_;
    bool callerWaits_;
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable work_;  // a batch was handed over, or the end
    std::condition_variable done_;  // a batch is done
    std::deque<Ticket> open_;       // batches with calls not yet taken
    size_t untaken_ = 0;            // their calls not yet taken
    bool stop_ = false;
};

// Threads a pool gets when -j is not given: the processors this process
// may run on, at most 4.
int defaultWorkerThreads();
