#pragma once

#include <QObject>
#include <chrono>
#include <optional>

// One browser sign-in that waits for its callback. The sign-in task waits for `ended`; the
// identity store ends it when the callback's ticket exchange is over, when the user cancels,
// when a newer sign-in takes its place, when it has waited too long, or when the store goes
// away.
class PendingBrowserSignIn : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        // The callback arrived and its outcome is published.
        answered,
        // The user cancelled, or the store went away: nothing is published.
        cancelled,
        // A newer sign-in owns the busy flag now; this one leaves it alone.
        superseded,
        // It waited past its lifetime: a late callback is not exchanged.
        expired,
    };
    Q_ENUM(Outcome)

    explicit PendingBrowserSignIn(std::chrono::steady_clock::time_point startedAt)
        : m_startedAt(startedAt)
    {
    }

    std::chrono::steady_clock::time_point startedAt() const { return m_startedAt; }
    bool hasEnded() const { return m_outcome.has_value(); }
    Outcome outcome() const { return m_outcome.value_or(Outcome::cancelled); }

    // Only the first call counts.
    void end(Outcome outcome)
    {
        if (m_outcome)
            return;
        m_outcome = outcome;
        emit ended();
    }

signals:
    void ended();

private:
    std::chrono::steady_clock::time_point m_startedAt;
    std::optional<Outcome> m_outcome;
};
