#include "ForkedReplyServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's whole life, in system calls alone: it is a copy of a process with threads, where
// only async-signal-safe work is sure to work.
[[noreturn]] void answer(int connection, const char* reply, size_t size)
{
    // The request's head, then the reply.
    char received[8192];
    size_t held = 0;
    while (held < sizeof(received)) {
        const ssize_t count = ::read(connection, received + held, sizeof(received) - held);
        if (count <= 0)
            ::_exit(2);
        held += size_t(count);
        if (::memmem(received, held, "\r\n\r\n", 4))
            break;
    }
    for (size_t sent = 0; sent < size;) {
        const ssize_t count = ::write(connection, reply + sent, size - sent);
        if (count <= 0)
            ::_exit(3);
        sent += size_t(count);
    }
    // The orderly end, then wait for the console to close its side.
    ::shutdown(connection, SHUT_WR);
    while (::read(connection, received, sizeof(received)) > 0) {
    }
    ::_exit(0);
}

[[noreturn]] void serve(int listener, const char* reply, size_t size, int connections)
{
    if (connections == 1) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            ::_exit(1);
        answer(connection, reply, size);
    }
    // Each connection in a process of its own, so that all are answered at once; none is waited
    // for.
    struct sigaction unwaited
    {
    };
    unwaited.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &unwaited, nullptr);
    for (int served = 0; served < connections; ++served) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            ::_exit(1);
        if (::fork() == 0) {
            ::close(listener);
            answer(connection, reply, size);
        }
        ::close(connection);
    }
    ::_exit(0);
}

} // namespace

ForkedReplyServer::ForkedReplyServer(QByteArray reply, int connections)
    : m_reply(std::move(reply)), m_connections(connections)
{
}

ForkedReplyServer::~ForkedReplyServer()
{
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
}

bool ForkedReplyServer::start()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, std::min(m_connections, SOMAXCONN)) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_child = ::fork();
    if (m_child == 0)
        serve(listener, m_reply.constData(), size_t(m_reply.size()), m_connections);
    ::close(listener);
    return m_child > 0;
}

QString ForkedReplyServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
}
