#pragma once

#include <QObject>
#include <optional>

// One browser sign-in that waits for its callback. The sign-in task waits for `ended`; the
// identity store ends it when the callback's ticket exchange is over, when the user cancels,
// when a newer sign-in takes its place, or when the store goes away.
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
    };
    Q_ENUM(Outcome)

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
    std::optional<Outcome> m_outcome;
};
