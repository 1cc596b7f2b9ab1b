#include "batch/workers.h"

WorkerPool::WorkerPool(int threads)
{
    for (int t = 1; t < threads; ++t)
        threads_.emplace_back([this] { serve(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void WorkerPool::drain()
{
    for (size_t i; (i = next_.fetch_add(1)) < count_;)
        (*work_)(i);
}

// Each thread takes part in every batch once: run waits for all of them
// before it hands over the next.
void WorkerPool::serve()
{
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [&] { return stop_ || generation_ != seen; });
            if (stop_)
                return;
            seen = generation_;
        }
        drain();
        std::lock_guard<std::mutex> hold(lock_);
        if (--busy_ == 0)
            done_.notify_one();
    }
}

void WorkerPool::run(size_t count, const std::function<void(size_t)>& work)
{
    if (threads_.empty() || count < 2) {
        for (size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        work_ = &work;
        count_ = count;
        next_ = 0;
        busy_ = threads_.size();
        ++generation_;
    }
    wake_.notify_all();
    drain();
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return busy_ == 0; });
}
