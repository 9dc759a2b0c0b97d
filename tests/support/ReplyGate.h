#pragma once

#include <functional>
#include <utility>
#include <vector>

// Holds a scripted reply of FakeResearchService (Reply::heldUntil) until the test lets it go:
// the test, not a timer, decides that the reply arrives after what the user did meanwhile. A
// reply routed after the release is written at once. Main thread only.
class ReplyGate
{
public:
    void release()
    {
        m_released = true;
        for (const auto& write : std::exchange(m_waiting, {}))
            write();
    }

    bool isReleased() const { return m_released; }

    // Writes the reply now when released, else at the release.
    void whenReleased(std::function<void()> write)
    {
        if (m_released)
            write();
        else
            m_waiting.push_back(std::move(write));
    }

private:
    bool m_released = false;
    std::vector<std::function<void()>> m_waiting;
};
