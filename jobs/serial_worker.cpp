/*
 * Runs posted tasks one after another on a single thread: Post queues under the mutex and wakes
 * Loop, which takes the front task and runs it with the mutex released.
 */
#include "jobs/serial_worker.h"

// The thread starts last, once the mutex, queue and flag are built.
SerialWorker::SerialWorker() : m_thread([this] { Loop(); }) {}

SerialWorker::~SerialWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialWorker::Post(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void SerialWorker::Loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // Empty here means stopping, so tasks queued before the destructor still run.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // A packaged task keeps what it throws for its future.
        task();
    }
}
