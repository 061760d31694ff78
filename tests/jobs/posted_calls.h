#pragma once
// The window's thread, for the tests of the workers: runs what a worker
// posted to it, in order, on the thread that asks.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "jobs/posting_progress.h"

class PostedCalls {
public:
    explicit PostedCalls(std::chrono::seconds patience = std::chrono::seconds(10)) : m_patience(patience) {}

    PostingProgress::Post Post()
    {
        return [this](std::function<void()> call) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(call));
            m_posted.notify_one();
        };
    }
    // Runs posted calls until until() holds; false when none came for the patience given.
    bool RunUntil(const std::function<bool()>& until)
    {
        const auto deadline = std::chrono::steady_clock::now() + m_patience;
        while (!until()) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_posted.wait_until(lock, deadline, [&] { return !m_calls.empty(); }))
                return false;
            std::function<void()> call = std::move(m_calls.front());
            m_calls.pop_front();
            lock.unlock();
            call();
        }
        return true;
    }

private:
    std::chrono::seconds m_patience;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_calls;
};
