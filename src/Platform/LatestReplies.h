#pragma once

#include <QtGlobal>
#include <map>

// Which replies of a view model's service requests are still wanted. A request takes a ticket
// when it is sent; its reply (or failure) is applied only while the ticket is current, that is
// while no newer request of the same kind was sent and nothing replaced what the screen shows
// since (a snapshot restore, an exhibit load), which supersedes the requests on their way. So
// the last request asked for wins, whatever order the replies arrive in. Main thread only.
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
        m_newest[kind] = ++m_serial;
        return {kind, m_serial};
    }

    bool isCurrent(const Ticket& ticket) const
    {
        const auto newest = m_newest.find(ticket.kind);
        return newest != m_newest.end() && newest->second == ticket.serial;
    }

    // The replies of `kind` still on their way are dropped when they arrive.
    void supersede(Kind kind) { m_newest.erase(kind); }
    // Every reply still on its way is dropped when it arrives.
    void supersedeAll() { m_newest.clear(); }

private:
    std::map<Kind, quint64> m_newest;
    quint64 m_serial = 0;
};
