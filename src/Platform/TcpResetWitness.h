#pragma once

#include <QtGlobal>

// Tells, after the peer ended a TCP connection, whether it closed it in order or reset it. Qt
// reads a reset as an orderly end of the stream and closes its descriptor before it reports
// either, so nothing Qt says afterwards tells them apart. The witness keeps a duplicate of the
// descriptor from the moment the connection is made: the connection then outlives Qt's
// descriptor, and its state still says how it ended (waiting for our close after an orderly
// end, closed after a reset). Keeping the duplicate also keeps the connection open, so its owner
// releases it as soon as it has its answer and always when it ends the connection.
class TcpResetWitness
{
public:
    enum class End
    {
        orderly,
        reset,
        // The witness has no duplicate (the process was at its descriptor limit when the
        // connection was made, or nothing was watched) or cannot read the connection's state.
        unknown,
    };

    TcpResetWitness() = default;
    ~TcpResetWitness();
    TcpResetWitness(const TcpResetWitness&) = delete;
    TcpResetWitness& operator=(const TcpResetWitness&) = delete;

    // Starts watching a connected socket's descriptor; false when it cannot be duplicated.
    bool watch(qintptr descriptor);
    // How the peer ended the connection, as far as the witness can tell.
    End howItEnded() const;
    void release();

private:
    int m_descriptor = -1;
};
