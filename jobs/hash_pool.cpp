/*
 * Runs queued work on a fixed set of threads behind one mutex and one condition variable. Add puts
 * work in, Serve on each thread takes it out and runs it unlocked, and Wait blocks until nothing
 * is queued or running, then rethrows the first failure.
 */
#include "jobs/hash_pool.h"

#include <algorithm>
#include <utility>

// hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
unsigned HashPool::DefaultThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

HashPool::HashPool(unsigned threads) : m_limit(4 * std::max(threads, 1u))
{
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
        m_threads.emplace_back([this] { Serve(); });
}

HashPool::~HashPool()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void HashPool::Add(std::function<void()> work)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < m_limit; });
    m_queue.push_back(std::move(work));
    lock.unlock();
    // Adders, workers and Wait share this condition, so waking just one could wake the wrong one.
    m_changed.notify_all();
}

void HashPool::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
    if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
}

void HashPool::Serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        // Counted before the lock goes, so Wait cannot mistake work in hand for an idle pool.
        ++m_running;
        lock.unlock();
        m_changed.notify_all(); // room in the queue
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        --m_running;
        if (failure && !m_failure)
            m_failure = failure;
        m_changed.notify_all();
    }
}
