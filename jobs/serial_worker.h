#pragma once
// One thread that runs the tasks given to it in order, for as long as the
// owner lives: a copy hands it each piece to hash, or each finished file to
// read back, instead of starting a thread for every piece or file.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

class SerialWorker {
public:
    SerialWorker();
    // Runs what is still queued, then ends the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // The task's result, or what it threw, through the future.
    template <typename Task> auto Run(Task task) -> std::future<std::invoke_result_t<Task>>
    {
        auto packaged = std::make_shared<std::packaged_task<std::invoke_result_t<Task>()>>(std::move(task));
        auto result = packaged->get_future();
        Post([packaged] { (*packaged)(); });
        return result;
    }

private:
    void Post(std::function<void()> task);
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};
