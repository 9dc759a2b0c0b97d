#include "Platform/TcpResetWitness.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

TcpResetWitness::~TcpResetWitness()
{
    release();
}

bool TcpResetWitness::watch(qintptr descriptor)
{
    release();
    if (descriptor >= 0)
        m_descriptor = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
    return m_descriptor >= 0;
}

TcpResetWitness::End TcpResetWitness::howItEnded() const
{
    if (m_descriptor < 0)
        return End::unknown;
    tcp_info info{};
    socklen_t size = sizeof(info);
    if (::getsockopt(m_descriptor, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return End::unknown;
    // After the peer's orderly end the connection waits for our side to close (CLOSE_WAIT);
    // only a reset closes it while we still hold it open.
    return info.tcpi_state == TCP_CLOSE ? End::reset : End::orderly;
}

void TcpResetWitness::release()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}
