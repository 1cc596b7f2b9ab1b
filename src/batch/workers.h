// A fixed set of threads that share the calls of one batch at a time with
// the thread that hands it over (--list -j: the files of one folder).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    // threads: the calls of a batch run on threads at once (the caller's
    // among them); 1 starts none.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Calls work(i) once for every i below count and returns when all
    // have returned. work must be safe to call from several threads.
    void run(size_t count, const std::function<void(size_t)>& work);

private:
    void serve();
    void drain();

    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    unsigned generation_ = 0;
    bool stop_ = false;
    size_t busy_ = 0;
    size_t count_ = 0;
    const std::function<void(size_t)>* work_ = nullptr;
    std::atomic<size_t> next_{0};
};
