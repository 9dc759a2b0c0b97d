#include "Platform/HttpExchange.h"

#include "Platform/OffThreadWorkers.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <new>
#include <utility>

namespace {

// How much of a reply the socket holds unread, and the most taken at one turn of the event loop:
// a server that sends faster than the window's thread reads waits in the kernel's buffers, not
// in the console's memory, and the window's loop turns between pieces.
constexpr qint64 readPieceBytes = 64 * 1024;

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasHeader(const HttpHeaderList& headers, QByteArrayView name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [name](const auto& header) { return sameName(header.first, name); });
}

// Fields that frame the request or its connection: the exchange writes them itself. The proxy's
// credentials among them: they go to the proxy alone, never into a tunnel to the server.
bool isFramingHeader(QByteArrayView name)
{
    for (QByteArrayView framing : {"Host", "Connection", "Content-Length", "Transfer-Encoding",
                                   "Accept-Encoding", "Upgrade", "Proxy-Authorization"})
        if (sameName(name, framing))
            return true;
    return false;
}

// Some front ends turn away a request without one; this is the generic token HTTP stacks send.
const QByteArray genericUserAgent = QByteArrayLiteral("Mozilla/5.0");

QByteArray proxyAuthorization(const std::optional<HttpProxy>& proxy)
{
    if (!proxy || proxy->credentials.isEmpty())
        return {};
    return "Proxy-Authorization: Basic " + proxy->credentials.toBase64() + "\r\n";
}

// The tunnel's request: the server's host and port, nothing of what will pass through it.
QByteArray connectBytes(const QUrl& target, const std::optional<HttpProxy>& proxy)
{
    const QByteArray hostAndPort = HttpExchange::serverAuthority(target).toLatin1();
    return "CONNECT " + hostAndPort + " HTTP/1.1\r\nHost: " + hostAndPort +
           "\r\nUser-Agent: " + genericUserAgent + "\r\n" + proxyAuthorization(proxy) + "\r\n";
}

// `forwardProxy`: the request goes to a proxy as it stands, so its line names the whole URL and
// it carries the proxy's credentials.
QByteArray requestBytes(const HttpExchange::Request& request,
                        const std::optional<HttpProxy>& forwardProxy)
{
    QByteArray target;
    if (forwardProxy) {
        QUrl whole = request.url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        if (whole.path().isEmpty())
            whole.setPath(QStringLiteral("/"));
        target = whole.toEncoded();
    } else {
        target = request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority |
                                       QUrl::RemoveFragment);
        if (!target.startsWith('/'))
            target.prepend('/');
    }
    QByteArray bytes =
        request.method + ' ' + target + " HTTP/1.1\r\nHost: " +
        request.url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() +
        "\r\n";
    for (const auto& [name, value] : request.headers)
        if (!isFramingHeader(name))
            bytes += name + ": " + value + "\r\n";
    if (!hasHeader(request.headers, "User-Agent"))
        bytes += "User-Agent: " + genericUserAgent + "\r\n";
    bytes += proxyAuthorization(forwardProxy);
    // The reply as it stands: a compressed body could hide any size.
    bytes += "Accept-Encoding: identity\r\nConnection: close\r\n";
    const bool sendsBody = request.body || request.method == "POST" || request.method == "PUT" ||
                           request.method == "PATCH";
    if (sendsBody)
        bytes += "Content-Length: " + QByteArray::number(request.body ? request.body->size() : 0) +
                 "\r\n";
    bytes += "\r\n";
    if (request.body)
        bytes += *request.body;
    return bytes;
}

// Qt looks a host's name up on a thread of a pool of its own, which lets idle threads end. Where
// the system starts no more threads, the lookup never begins and the request would wait out its
// deadline without a word: a thread that starts and ends at once tells whether one can start now.
// An address written as such needs no lookup.
bool lookupCanStart(const QString& host)
{
    if (QHostAddress().setAddress(host))
        return true;
    return OffThread::Workers::startSystemThread([] {});
}

} // namespace

HttpExchange::HttpExchange(Request request, Limits limits, std::optional<HttpProxy> proxy)
    : m_request(std::move(request)), m_limits(limits), m_proxy(std::move(proxy)),
      m_tls(m_request.url.scheme() == QLatin1String("https"))
{
    // Made once, with the exchange: reading a reply allocates nothing but the body's own room.
    m_readPiece.resize(readPieceBytes);
    m_deadlineTimer.setSingleShot(true);
    m_headTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, [this] {
        m_endedInLookup = m_socket && m_socket->state() == QAbstractSocket::HostLookupState;
        finish(Failure::timedOut);
    });
    connect(&m_headTimer, &QTimer::timeout, this, [this] { finish(Failure::headTooSlow); });
}

HttpExchange::~HttpExchange() = default;

quint16 HttpExchange::portOf(const QUrl& url)
{
    return quint16(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

QString HttpExchange::serverAuthority(const QUrl& url)
{
    QUrl server;
    server.setHost(url.host());
    server.setPort(portOf(url));
    return server.authority(QUrl::FullyEncoded);
}

bool HttpExchange::isRedirect(int status, const HttpHeaderList& headers)
{
    const bool redirecting =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return redirecting && hasHeader(headers, "Location");
}

void HttpExchange::start()
{
    if (!lookupCanStart(connectHost())) {
        finish(Failure::lookupNotStarted);
        return;
    }
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    m_deadlineTimer.start(std::max(
        milliseconds(0), duration_cast<milliseconds>(m_limits.deadline.remainingTimeAsDuration())));

    QSslSocket* secure = nullptr;
    if (m_tls) {
        secure = new QSslSocket(this);
        // The system's trust store with peer verification, as for any client; HTTP/1.1 only, so a
        // server that prefers HTTP/2 answers in the protocol read here.
        QSslConfiguration configuration = secure->sslConfiguration();
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        secure->setSslConfiguration(configuration);
        connect(secure, &QSslSocket::encrypted, this, &HttpExchange::sendRequest);
        connect(secure, &QSslSocket::sslErrors, this,
                [this](const QList<QSslError>& errors) { m_certificateErrors = errors; });
        // Only the server's close_notify tells the end of its reply from a connection cut short
        // by anyone on the way, who can end the TCP connection but cannot forge the alert.
        connect(secure, &QSslSocket::alertReceived, this,
                [this](QSsl::AlertLevel, QSsl::AlertType type, const QString&) {
                    if (type == QSsl::AlertType::CloseNotify)
                        m_closeNotifyReceived = true;
                });
        m_socket = secure;
    } else {
        m_socket = new QTcpSocket(this);
    }
    // The route is the transport's alone. Qt otherwise applies its own reading of the system's
    // proxy settings underneath, with other rules (http_proxy for every scheme, loopback always
    // exempt), and would send a connection to the proxy through a proxy again.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(readPieceBytes);
    connect(m_socket, &QAbstractSocket::connected, this, &HttpExchange::onConnected);
    connect(m_socket, &QIODevice::readyRead, this, &HttpExchange::readAvailable);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::onSocketError);
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpExchange::onDisconnected);
    // A plain connection is read without Qt's buffer: its bytes go from the kernel straight into
    // the exchange's own piece, so no allocation of Qt's, which no one could catch, stands
    // between a reply and the console. TLS keeps the socket's buffers, bounded above.
    const QIODevice::OpenMode mode =
        secure ? QIODevice::ReadWrite : QIODevice::ReadWrite | QIODevice::Unbuffered;
    if (m_proxy)
        m_socket->connectToHost(m_proxy->host, m_proxy->port, mode);
    else if (secure)
        secure->connectToHostEncrypted(m_request.url.host(), portOf(m_request.url));
    else
        m_socket->connectToHost(m_request.url.host(), portOf(m_request.url), mode);
}

void HttpExchange::close()
{
    finish(Failure::closed);
}

void HttpExchange::abandon()
{
    m_waiter = {};
    finish(Failure::closed);
}

void HttpExchange::onConnected()
{
    if (!m_tls) {
        m_resetWitness.watch(m_socket->socketDescriptor());
        m_throughProxy = true;
        sendRequest();
    } else if (m_proxy) {
        m_socket->write(connectBytes(m_request.url, m_proxy));
    }
    // Direct TLS: the request goes once the handshake is done.
}

void HttpExchange::sendRequest()
{
    m_socket->write(requestBytes(m_request, m_tls ? std::nullopt : m_proxy));
    m_request.body.reset();
}

void HttpExchange::readAvailable()
{
    // Only what the socket holds now, or one piece where it cannot tell (an unbuffered socket
    // learns of the connection's end only by reading): more comes through the event loop, so a
    // server that never stops sending cannot keep the window's thread here.
    qint64 budget = std::max(m_socket->bytesAvailable(), readPieceBytes);
    try {
        while (!m_finished && budget > 0) {
            const qint64 count =
                m_socket->read(m_readPiece.data(), std::min(budget, readPieceBytes));
            if (count < 0) {
                if (m_socket->openMode().testFlag(QIODevice::Unbuffered))
                    readingEnded();
                return;
            }
            if (count == 0)
                return;
            budget -= count;
            take(QByteArrayView(m_readPiece.constData(), count));
        }
    } catch (const std::bad_alloc&) {
        // No room for the reply's next bytes: this request ends, and nothing else.
        finish(Failure::outOfMemory);
    }
}

// An unbuffered socket reports the connection's end, or a failure, only to the read that meets
// it, and then closes without a signal.
void HttpExchange::readingEnded()
{
    if (m_connectionEnded)
        return;
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        onDisconnected();
    else
        onSocketError(m_socket->error());
}

void HttpExchange::take(QByteArrayView bytes)
{
    if (m_proxy && !m_throughProxy) {
        takeProxyHead(bytes);
        return;
    }
    if (!m_body) {
        takeHead(bytes);
        if (m_finished || !m_body)
            return;
    }
    m_body->take(bytes);
    checkBody();
}

// The proxy's answer to CONNECT: a head alone, bounded as a reply's head is. Nothing may follow
// it before the console's TLS handshake begins, since the server has nothing to say before that.
void HttpExchange::takeProxyHead(QByteArrayView bytes)
{
    startHeadClock(m_proxyHead, bytes);
    const qsizetype taken = m_proxyHead.take(bytes);
    switch (m_proxyHead.state()) {
    case HttpHeadReader::State::reading:
        return;
    case HttpHeadReader::State::tooLarge:
    case HttpHeadReader::State::malformed:
        finish(Failure::notHttp);
        return;
    case HttpHeadReader::State::complete:
        break;
    }
    m_headTimer.stop();
    const int status = m_proxyHead.statusCode();
    if (status < 200 || status > 299) {
        finish(Failure::proxyRefused);
        return;
    }
    if (taken != bytes.size() || m_socket->bytesAvailable() > 0) {
        finish(Failure::notHttp);
        return;
    }
    m_throughProxy = true;
    auto* secure = static_cast<QSslSocket*>(m_socket);
    // The certificate must name the server, not the proxy the socket is connected to.
    secure->setPeerVerifyName(m_request.url.host());
    secure->startClientEncryption();
}

// The head's clock starts with the reply's first byte, not with the request: a service may think
// long before it answers, which only the request's deadline bounds, but once it has begun its
// answer its head comes at once. Where the deadline comes first, it alone ends the request.
void HttpExchange::startHeadClock(const HttpHeadReader& head, QByteArrayView bytes)
{
    if (!head.started() && !bytes.isEmpty() &&
        m_limits.headTimeout < m_limits.deadline.remainingTimeAsDuration())
        m_headTimer.start(m_limits.headTimeout);
}

void HttpExchange::takeHead(QByteArrayView& bytes)
{
    startHeadClock(m_head, bytes);
    bytes = bytes.sliced(m_head.take(bytes));
    switch (m_head.state()) {
    case HttpHeadReader::State::reading:
        return;
    case HttpHeadReader::State::tooLarge:
        finish(Failure::headTooLarge);
        return;
    case HttpHeadReader::State::malformed:
        finish(Failure::notHttp);
        return;
    case HttpHeadReader::State::complete:
        m_headTimer.stop();
        startBody();
        return;
    }
}

void HttpExchange::startBody()
{
    // Only a proxy asks for its own credentials: the server never saw the request.
    if (m_proxy && !m_tls && m_head.statusCode() == 407) {
        finish(Failure::proxyRefused);
        return;
    }
    if (isRedirect(m_head.statusCode(), m_head.headers())) {
        m_redirected = true;
        finish(Failure::none);
        return;
    }
    const HttpBodyFraming framing =
        HttpBodyFraming::of(m_request.method, m_head.statusCode(), m_head.headers());
    switch (framing.refusal) {
    case HttpBodyFraming::Refusal::compressed:
        finish(Failure::compressed);
        return;
    case HttpBodyFraming::Refusal::malformed:
        finish(Failure::notHttp);
        return;
    case HttpBodyFraming::Refusal::none:
        break;
    }
    // A failure's body is read for a message and shown in part, never used whole: its start is
    // kept and the rest only counted, so a server's page of many megabytes costs the window's
    // thread no more than its start.
    const int status = m_head.statusCode();
    const bool success = status >= 200 && status <= 299;
    m_body.emplace(framing, m_limits.maximumBodyBytes,
                   success ? m_limits.maximumBodyBytes : m_limits.maximumFailureBodyBytes);
    checkBody();
}

void HttpExchange::checkBody()
{
    switch (m_body->state()) {
    case HttpBodyReader::State::reading:
        return;
    case HttpBodyReader::State::complete:
        finish(Failure::none);
        return;
    case HttpBodyReader::State::tooLarge:
        finish(Failure::bodyTooLarge);
        return;
    case HttpBodyReader::State::malformed:
        finish(Failure::notHttp);
        return;
    case HttpBodyReader::State::cutShort:
        finish(Failure::cutShort);
        return;
    case HttpBodyReader::State::outOfMemory:
        finish(Failure::outOfMemory);
        return;
    }
}

void HttpExchange::onSocketError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    m_socketError = error;
    m_socketErrorText = m_socket->errorString();
    finish(Failure::connection);
}

void HttpExchange::onDisconnected()
{
    if (m_connectionEnded)
        return;
    m_connectionEnded = true;
    // What the socket still holds arrived before the end.
    readAvailable();
    if (m_finished)
        return;
    if (!m_body) {
        finish(Failure::cutShort);
        return;
    }
    m_body->connectionClosed(connectionEnd());
    checkBody();
}

HttpBodyReader::ConnectionEnd HttpExchange::connectionEnd() const
{
    using End = HttpBodyReader::ConnectionEnd;
    if (m_tls)
        return m_closeNotifyReceived ? End::orderly : End::broken;
    // An end the witness cannot tell (it could not keep its copy of the descriptor, at the
    // process's descriptor limit) is no proof of an orderly one: the body is not taken as whole.
    return m_resetWitness.howItEnded() == TcpResetWitness::End::orderly ? End::orderly
                                                                        : End::broken;
}

void HttpExchange::finish(Failure failure)
{
    if (m_finished)
        return;
    m_finished = true;
    m_failure = failure;
    m_deadlineTimer.stop();
    m_headTimer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    m_resetWitness.release();
    // Last: the awaiting coroutine may go on to anything, this exchange's end included.
    if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
        waiter.resume();
}

void HttpExchangeDeleter::operator()(HttpExchange* exchange) const
{
    exchange->abandon();
    exchange->deleteLater();
}
