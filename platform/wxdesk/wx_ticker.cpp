/*
 * Runs the step from a pool of one-shot timers: a tick arms the next one, then checks the active
 * event loop before it calls the step.
 */
#include "wxdesk/wx_ticker.h"

#include <wx/evtloop.h>
#include <wx/timer.h>

class WxTick : public wxTimer {
public:
    explicit WxTick(WxTicker& ticker) : m_ticker(ticker) {}
    void Notify() override
    {
        m_inNotify = true;
        m_ticker.Tick();
        m_inNotify = false;
    }
    bool Free() const { return !m_inNotify && !IsRunning(); }

private:
    WxTicker& m_ticker;
    bool m_inNotify = false;
};

WxTicker::WxTicker(std::function<void()> step, int milliseconds) : m_step(std::move(step)), m_milliseconds(milliseconds)
{
}

WxTicker::~WxTicker()
{
    for (auto& tick : m_ticks)
        tick->Stop();
}

void WxTicker::Start()
{
    m_running = true;
    Arm();
}

void WxTicker::Arm()
{
    // A timer whose Notify is still on the stack is not reused, so ticks in nested loops may add
    // to the pool.
    for (auto& tick : m_ticks) {
        if (tick->Free()) {
            tick->StartOnce(m_milliseconds);
            return;
        }
    }
    m_ticks.push_back(std::make_unique<WxTick>(*this));
    m_ticks.back()->StartOnce(m_milliseconds);
}

void WxTicker::Tick()
{
    if (!m_running)
        return;
    Arm();
    if (m_stepLoop && wxEventLoopBase::GetActive() == m_stepLoop)
        return;
    // Steps can nest, so the outer step's loop is put back afterwards.
    void* saved = m_stepLoop;
    m_stepLoop = wxEventLoopBase::GetActive();
    m_step();
    m_stepLoop = saved;
}
