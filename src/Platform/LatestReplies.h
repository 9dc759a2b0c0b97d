#pragma once

#include <QtGlobal>
#include <map>

// Which replies of a view model's service requests are still wanted. A request takes a ticket
// when it is sent; its reply (or failure) is applied only while the ticket is current, that is
// while no newer request of the same kind was sent and nothing replaced what the screen shows
// since (a snapshot restore, an exhibit load), which supersedes the requests on their way. So
// the last request asked for wins, whatever order the replies arrive in. Main thread only.
//
// It also tells whether any wanted request is still on its way (`anyAwaited`), which is what a
// laboratory's busy state shows: a superseded request may run on until its deadline, but nobody
// waits for it any more, so it must not keep the buttons disabled.
template <typename Kind> class LatestReplies
{
public:
    struct Ticket
    {
        Kind kind;
        quint64 serial;
    };

    // A request of `kind` is sent: the replies of earlier ones of its kind are no longer wanted.
    Ticket send(Kind kind)
    {
        m_newest[kind] = Newest{++m_serial, true};
        return {kind, m_serial};
    }

    bool isCurrent(const Ticket& ticket) const
    {
        const auto newest = m_newest.find(ticket.kind);
        return newest != m_newest.end() && newest->second.serial == ticket.serial;
    }

    // The request of `ticket` has answered or failed. Returns whether its outcome is still
    // wanted; either way nobody waits for it any more.
    bool settle(const Ticket& ticket)
    {
        if (!isCurrent(ticket))
            return false;
        m_newest[ticket.kind].awaited = false;
        return true;
    }

    // Whether a request whose outcome is still wanted has not answered yet.
    bool anyAwaited() const
    {
        for (const auto& [kind, newest] : m_newest)
            if (newest.awaited)
                return true;
        return false;
    }

    bool isAwaited(Kind kind) const
    {
        const auto newest = m_newest.find(kind);
        return newest != m_newest.end() && newest->second.awaited;
    }

    // The replies of `kind` still on their way are dropped when they arrive.
    void supersede(Kind kind) { m_newest.erase(kind); }
    // Every reply still on its way is dropped when it arrives.
    void supersedeAll() { m_newest.clear(); }

private:
    struct Newest
    {
        quint64 serial = 0;
        bool awaited = false;
    };

    std::map<Kind, Newest> m_newest;
    quint64 m_serial = 0;
};
