#pragma once
// Calls a step over and over from the event loop, inside modal loops too:
// each tick is a fresh one-shot timer armed before the step runs (GLib does
// not dispatch a timer again while its own handler runs, so a step that
// opens a modal dialog would otherwise stop the ticks). A tick arriving
// from a yield inside a running step waits for it; one arriving from a
// deeper, modal loop that the step opened goes on.

#include <functional>
#include <memory>
#include <vector>

class WxTick;

class WxTicker {
public:
    explicit WxTicker(std::function<void()> step, int milliseconds = 30);
    ~WxTicker();
    WxTicker(const WxTicker&) = delete;
    WxTicker& operator=(const WxTicker&) = delete;

    void Start();
    // No more ticks after the one running now.
    void Stop() { m_running = false; }
    bool IsRunning() const { return m_running; }

private:
    friend class WxTick;
    void Tick();
    void Arm();

    std::function<void()> m_step;
    int m_milliseconds;
    bool m_running = false;
    void* m_stepLoop = nullptr; // the loop the running step began in
    std::vector<std::unique_ptr<WxTick>> m_ticks;
};
