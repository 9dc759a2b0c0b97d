#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// A raw server on 127.0.0.1 in a process of its own: it answers `connections` connections, at
// once, with the bytes it was given, as they stand, and then ends each in order. The test's
// process keeps no descriptor of it, not even for the connections it accepts, so a test may use
// up every descriptor the console could have and still be answered.
class ForkedReplyServer
{
public:
    explicit ForkedReplyServer(QByteArray reply, int connections = 1);
    ~ForkedReplyServer();
    ForkedReplyServer(const ForkedReplyServer&) = delete;
    ForkedReplyServer& operator=(const ForkedReplyServer&) = delete;

    bool start();
    // "http://127.0.0.1:<port><path>"
    QString url(const QString& path) const;

private:
    QByteArray m_reply;
    int m_connections = 1;
    pid_t m_child = -1;
    quint16 m_port = 0;
};
