// SPDX-License-Identifier: GPL-3.0-or-later
// The pool that reads for --list -j: every call of every batch runs once,
// whatever order the batches are waited for in, a wait returns only after
// all of its calls have, and calls that run at once have slots of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <vector>

#include "batch/workers.h"

TEST(WorkerPool, RunsEachCallOfEachBatchOnceWhateverOrderTheyAreWaitedFor)
{
    for (int threads : {1, 2, 8}) {
        WorkerPool pool(threads);
        const size_t sizes[] = {0, 1, 2, 7, 300};
        std::vector<std::vector<std::atomic<int>>> calls;
        for (size_t n : sizes)
            calls.emplace_back(n);
        std::vector<WorkerPool::Ticket> batches;
        for (size_t b = 0; b < calls.size(); ++b) {
            auto* mine = &calls[b];
            batches.push_back(pool.submit(sizes[b], [mine](size_t i, size_t) {
                if (i % 5 == 0)
                    usleep(200);
                ++(*mine)[i];
            }));
        }
        for (size_t b = batches.size(); b-- > 0;) {
            pool.wait(batches[b]);
            EXPECT_TRUE(pool.done(batches[b]));
            for (size_t i = 0; i < sizes[b]; ++i)
                ASSERT_EQ(calls[b][i].load(), 1) << threads << " threads, batch " << b << ", call " << i;
        }
    }
}

TEST(WorkerPool, CallsRunOnTheThreadsAtOnceEachInASlotOfItsOwn)
{
    WorkerPool pool(4);
    ASSERT_EQ(pool.slots(), 4u);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> inSlot[4] = {};
    std::atomic<int> shared{0};      // calls that found their slot taken
    std::atomic<int> outOfRange{0};
    auto batch = pool.submit(16, [&](size_t, size_t slot) {
        if (slot >= 4) {
            ++outOfRange;
            return;
        }
        if (++inSlot[slot] != 1)
            ++shared;
        int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        usleep(20000);
        --running;
        --inSlot[slot];
    });
    pool.wait(batch);
    EXPECT_GE(most.load(), 2);
    EXPECT_LE(most.load(), 4);
    EXPECT_EQ(outOfRange.load(), 0);
    EXPECT_EQ(shared.load(), 0);

    WorkerPool alone(1);
    EXPECT_EQ(alone.slots(), 1u);
    size_t slotSeen = 99;
    alone.wait(alone.submit(1, [&](size_t, size_t slot) { slotSeen = slot; }));
    EXPECT_EQ(slotSeen, 0u) << "without threads the caller runs the calls";
}
