#pragma once

#include <QObject>
#include <QTimer>

// Counts the turns of this thread's event loop while it lives: a zero timer fires whenever the
// loop is free. A test awaits some work and then checks that the loop turned meanwhile, proof
// that the work left the window's thread answering, without timing anything.
class EventLoopTurns
{
public:
    EventLoopTurns()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_turns; });
        m_timer.start(0);
    }

    int turns() const { return m_turns; }

private:
    QTimer m_timer;
    int m_turns = 0;
};
