// The pool runs every piece queued, on more than one thread, and a piece's
// failure reaches Wait without stopping the others.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include "jobs/hash_pool.h"
#include "jobs/joberror.h"

namespace {

TEST(HashPool, RunsEveryPieceOnItsThreadsAndReportsTheFirstFailureAfterAll)
{
    HashPool pool(3);
    std::atomic<int> ran{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 100; ++i)
        pool.Add([&, i] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            {
                const std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            ++ran;
            if (i == 10 || i == 60)
                throw JobError("piece " + std::to_string(i) + " failed");
        });
    EXPECT_THROW(pool.Wait(), JobError);
    EXPECT_EQ(ran.load(), 100);
    EXPECT_GT(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    // The failure was reported once; the pool takes more work after it.
    pool.Add([&] { ++ran; });
    EXPECT_NO_THROW(pool.Wait());
    EXPECT_EQ(ran.load(), 101);
}

} // namespace
