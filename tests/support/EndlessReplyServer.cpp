/*
 * Answers HTTP requests on the loopback interface with replies that stay silent, never finish or
 * inflate to a great size, in the shape a Framing picks. The worker's constructor composes the
 * reply as a head, a prelude and a repeatable piece; each connection is then read up to the blank
 * line, given head and prelude once, and fed pieces as its buffer drains. One path gets a short,
 * complete reply instead. The worker lives on the server's own thread and shares two atomic
 * counters with the server: bytes queued and connections held open. start() has to succeed before
 * baseUrl() is of use.
 */
#include "EndlessReplyServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <zlib.h>

namespace {

using Framing = EndlessReplyServer::Framing;

// What the server writes while the connection can take more: at most this much waits unsent.
constexpr qint64 writeAheadBytes = 1024 * 1024;
constexpr qint64 megabyte = 1024 * 1024;

// Frames data as one HTTP chunk, its size in hexadecimal: 278528 bytes go out under "44000". Data
// must not be empty, since a chunk of size 0 ends the body.
QByteArray chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// Zeros as gzip, built from one compressed megabyte: after a full flush deflate forgets what came
// before, so every further megabyte of zeros compresses to the same bytes and the stream can be
// repeated as long as wanted without compressing it again.
struct GzipZeros
{
    QByteArray header;        // gzip member header
    QByteArray firstMegabyte; // the first megabyte, deflated
    QByteArray everyMegabyte; // each further megabyte, deflated
    QByteArray end;           // the last, empty block

    GzipZeros()
    {
        header = QByteArray::fromHex("1f8b0800000000000203");
        z_stream stream = {};
        // Negative window bits select raw deflate, without zlib's own wrapper, so the gzip header
        // and trailer are added by hand around these blocks.
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        // The three calls share one stream and must keep this order: first, repeatable and closing
        // part.
        firstMegabyte = deflateZeros(stream, megabyte, Z_FULL_FLUSH);
        everyMegabyte = deflateZeros(stream, megabyte, Z_FULL_FLUSH);
        end = deflateZeros(stream, 0, Z_FINISH);
        deflateEnd(&stream);
    }

    // The gzip trailer of `megabytes` megabytes of zeros: CRC-32 and the length modulo 2^32.
    static QByteArray trailer(qint64 megabytes)
    {
        const QByteArray zeros(megabyte, '\0');
        const uLong crcOfOne =
            crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
        // Starts from one megabyte already counted, so the loop runs megabytes - 1 times and the
        // argument must be at least 1. Combining checksums avoids hashing the whole length.
        uLong crc = crcOfOne;
        for (qint64 i = 1; i < megabytes; ++i)
            crc = crc32_combine(crc, crcOfOne, z_off_t(megabyte));
        QByteArray bytes(8, '\0');
        qToLittleEndian(quint32(crc), bytes.data());
        // For 1024 megabytes the length is 2^30, stored as 00 00 00 40; from 4096 megabytes on it
        // wraps.
        qToLittleEndian(quint32(quint64(megabytes * megabyte) & 0xffffffffu), bytes.data() + 4);
        return bytes;
    }

private:
    static QByteArray deflateZeros(z_stream& stream, qint64 size, int flush)
    {
        QByteArray input(size, '\0');
        QByteArray output;
        QByteArray buffer(64 * 1024, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(input.size());
        // A completely filled buffer may mean that deflate holds more output, so it is called
        // again until it leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            output.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
        return output;
    }
};

} // namespace

class EndlessReplyWorker : public QObject
{
public:
    EndlessReplyWorker(Framing framing, std::shared_ptr<std::atomic<qint64>> sent,
                       std::shared_ptr<std::atomic<int>> open)
        : m_sent(std::move(sent)), m_open(std::move(open))
    {
        const QByteArray json = QByteArrayLiteral("[0,0,0,0,0,0,0,0]").repeated(16 * 1024);
        switch (framing) {
        case Framing::announcedLength:
            // The announced length is 2^40 bytes.
            m_head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                     "Content-Length: 1099511627776\r\n\r\n";
            m_piece = json;
            break;
        case Framing::chunked:
            m_head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n";
            m_piece = chunk(json);
            break;
        case Framing::untilClose:
            m_head =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
            m_piece = json;
            break;
        // The one gzip body with an end block and trailer. It goes out whole as the prelude, so
        // there is no piece and sendLimit does not cut it; Content-Length counts the compressed
        // bytes, which inflate to 1 GiB.
        case Framing::gzipWhole: {
            const GzipZeros gzip;
            const qint64 megabytes = 1024;
            QByteArray body = gzip.header + gzip.firstMegabyte +
                              gzip.everyMegabyte.repeated(megabytes - 1) + gzip.end +
                              GzipZeros::trailer(megabytes);
            m_head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                     "Content-Encoding: gzip\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n";
            m_prelude = std::move(body);
            break;
        }
        // Neither end block nor trailer is ever sent, so the inflated stream stays open.
        case Framing::gzipEndless: {
            const GzipZeros gzip;
            m_head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                     "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n";
            m_prelude = chunk(gzip.header + gzip.firstMegabyte);
            // A few megabytes a chunk, so the stream is no slower in what it inflates to.
            m_piece = chunk(gzip.everyMegabyte.repeated(64));
            break;
        }
        // The empty head makes answer() count the connection as open and write nothing.
        case Framing::silent:
            break;
        case Framing::endlessHead:
            m_head = "HTTP/1.1 200 OK\r\n";
            // Each piece is whole header lines with no blank line, so pieces can follow one
            // another without ending the head.
            m_piece = QByteArrayLiteral("X-Padding: ") + QByteArray(1000, 'p') + "\r\n";
            m_piece = m_piece.repeated(16);
            break;
        case Framing::tricklingHead:
            m_head = "HTTP/1.1 200 OK\r\n";
            m_trickle = "X-Still-Thinking: yes\r\n";
            break;
        }
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

    quint16 listen()
    {
        return m_server.listen(QHostAddress::LocalHost, 0) ? m_server.serverPort() : 0;
    }

private:
    // Once the request's head is in, the reply starts and never ends.
    void answer(QTcpSocket* socket)
    {
        // A request head may arrive in several reads, so what came so far is kept on the socket.
        QByteArray received = socket->property("received").toByteArray() + socket->readAll();
        socket->setProperty("received", received);
        if (socket->property("answering").toBool() || !received.contains("\r\n\r\n"))
            return;
        // Later reads on this connection must not start a second reply.
        socket->setProperty("answering", true);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (received.startsWith("GET " + EndlessReplyServer::wholeReplyPath.toLatin1() + ' ')) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(EndlessReplyServer::wholeReplyBody.size()) +
                          "\r\nConnection: close\r\n\r\n" + EndlessReplyServer::wholeReplyBody);
            // Closes only after the pending bytes are written.
            socket->disconnectFromHost();
            return;
        }
        m_open->fetch_add(1);
        // The lambda holds its own share of the counter: m_server is declared before m_open and so
        // outlives it during destruction, and its sockets may disconnect then.
        connect(socket, &QTcpSocket::disconnected, socket, [open = m_open] { open->fetch_sub(1); });
        if (m_head.isEmpty())
            return;
        socket->write(m_head + m_prelude);
        m_sent->fetch_add(m_prelude.size());
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feed(socket); });
        feed(socket);
        if (!m_trickle.isEmpty()) {
            // The socket owns the timer, so the trickle stops with the connection.
            auto* trickle = new QTimer(socket);
            connect(trickle, &QTimer::timeout, socket, [this, socket] {
                socket->write(m_trickle);
                m_sent->fetch_add(m_trickle.size());
            });
            trickle->start(EndlessReplyServer::trickleInterval);
        }
    }

    void feed(QTcpSocket* socket)
    {
        if (m_piece.isEmpty())
            return;
        // The total is shared by all connections, and both bounds are checked before a piece is
        // written, so either can be passed by one piece. With pieces of 278528 bytes an empty
        // buffer takes four, 1114112 bytes. At the limit the connection stays open, unfed.
        while (socket->bytesToWrite() < writeAheadBytes &&
               m_sent->load() < EndlessReplyServer::sendLimit) {
            socket->write(m_piece);
            m_sent->fetch_add(m_piece.size());
        }
    }

    // Being a child of the worker, it moves to the server's thread along with it.
    QTcpServer m_server{this};
    std::shared_ptr<std::atomic<qint64>> m_sent;
    std::shared_ptr<std::atomic<int>> m_open;
    QByteArray m_head;
    QByteArray m_prelude;
    // Repeated by feed(); empty when nothing follows the prelude.
    QByteArray m_piece;
    // Written once every trickle interval, when not empty.
    QByteArray m_trickle;
};

EndlessReplyServer::EndlessReplyServer(Framing framing) : m_framing(framing) {}

EndlessReplyServer::~EndlessReplyServer()
{
    // Sockets and timers must be destroyed on the thread they live on, and the blocking call needs
    // that thread's event loop, so this comes before quit().
    if (m_worker)
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool EndlessReplyServer::start()
{
    m_thread.start();
    m_worker = new EndlessReplyWorker(m_framing, m_sent, m_open);
    m_worker->moveToThread(&m_thread);
    // Listening has to happen on the worker's thread; blocking ensures m_port is set before it is
    // read below, with 0 meaning that listening failed.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
    return m_port != 0;
}

QString EndlessReplyServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}
