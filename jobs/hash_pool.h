#pragma once
// A fixed set of threads that hash files: one thread reading one file at a
// time leaves a fast disk and the other cores idle, so a check of a backup
// took as long as reading it twice. The queue is short, so what a queued
// piece of work holds open (a folder's descriptor) stays bounded too.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class HashPool {
public:
    // At least one thread; the default is the cores, at most four (more
    // than that only queue on the disk).
    explicit HashPool(unsigned threads = DefaultThreads());
    // Drops what has not started and waits for what has.
    ~HashPool();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // Queues work, waiting while the queue is full.
    void Add(std::function<void()> work);
    // Waits until everything queued has run; then rethrows what the first
    // piece to fail threw (the rest still ran).
    void Wait();

    static unsigned DefaultThreads();

private:
    void Serve();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    size_t m_running = 0;
    size_t m_limit;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_threads;
};
