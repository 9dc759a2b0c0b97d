#include "Platform/HttpFailureText.h"

#include "Platform/HttpExchange.h"
#include "Platform/HttpReasonPhrase.h"
#include "Platform/HttpTransport.h"

#include <algorithm>

namespace {

const QString& timedOut = HttpTransport::timedOutFailure;
const QString connectionLost = QStringLiteral("The network connection was lost.");
const QString encodedReply = QStringLiteral(
    "The server sent its reply compressed, which the console does not accept; the request was "
    "stopped.");
const QString headTooLarge = QStringLiteral(
    "The server's reply headers are larger than the console accepts; the request was stopped.");
const QString headTooSlow =
    QStringLiteral("The server did not finish its reply headers in time; the request was stopped.");
const QString notHttp =
    QStringLiteral("The server's reply is not valid HTTP; the request was stopped.");
const QString secureConnectionFailed = QStringLiteral(
    "An SSL error has occurred and a secure connection to the server cannot be made.");

QString tooLarge(qint64 maximumBodyBytes)
{
    return QStringLiteral("The server's reply is larger than %1 MB, more than the console "
                          "accepts; the request was stopped.")
        .arg(maximumBodyBytes / (1024 * 1024));
}

// What a user can act on: a certificate for another name (a mistyped address or an impostor),
// dates out of range (often this computer's clock), or a certificate no one here vouches for.
// Where several apply, the certificate's trust comes first: a trusted certificate for another
// name is a different fault from one nobody trusts at all.
std::optional<QString> certificateProblem(const QList<QSslError>& errors, const QString& host)
{
    const auto any = [&errors](std::initializer_list<QSslError::SslError> kinds) {
        return std::any_of(errors.begin(), errors.end(), [kinds](const QSslError& error) {
            return std::find(kinds.begin(), kinds.end(), error.error()) != kinds.end();
        });
    };
    if (any({QSslError::SelfSignedCertificate}))
        return QStringLiteral("The certificate of %1 is self-signed and not trusted on this "
                              "computer; no secure connection was made.")
            .arg(host);
    if (any({QSslError::SelfSignedCertificateInChain, QSslError::UnableToGetLocalIssuerCertificate,
             QSslError::UnableToGetIssuerCertificate, QSslError::UnableToVerifyFirstCertificate,
             QSslError::CertificateUntrusted}))
        return QStringLiteral("The certificate of %1 comes from an issuer this computer does not "
                              "trust; no secure connection was made.")
            .arg(host);
    if (any({QSslError::CertificateExpired, QSslError::CertificateNotYetValid}))
        return QStringLiteral("The certificate of %1 has expired or is not yet valid (check this "
                              "computer's date and time); no secure connection was made.")
            .arg(host);
    if (any({QSslError::HostNameMismatch}))
        return QStringLiteral("The certificate of %1 is issued for another name; no secure "
                              "connection was made.")
            .arg(host);
    return std::nullopt;
}

QString describeConnectionFailure(const HttpExchange& exchange)
{
    const bool atProxy = exchange.failedAtProxy();
    const QString proxy = atProxy ? exchange.proxy()->displayName() : QString();
    switch (exchange.socketError()) {
    case QAbstractSocket::SocketResourceError:
        // Qt says "Out of resources": here the process's descriptors are used up, by open files
        // and connections alike.
        return HttpTransport::outOfDescriptorsFailure;
    case QAbstractSocket::ConnectionRefusedError:
        return atProxy ? QStringLiteral("Could not connect to the proxy %1.").arg(proxy)
                       : QStringLiteral("Could not connect to the server.");
    case QAbstractSocket::HostNotFoundError:
        return atProxy ? QStringLiteral("The proxy %1 could not be found.").arg(proxy)
                       : QStringLiteral("A server with the specified hostname could not be found.");
    case QAbstractSocket::SocketTimeoutError:
        return timedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return connectionLost;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        if (const auto problem =
                certificateProblem(exchange.certificateErrors(), exchange.url().host()))
            return *problem;
        // Through a tunnel the server's TLS comes by way of the proxy: a proxy that says it
        // opened the tunnel and then answers itself (in plain HTTP, say) breaks the handshake.
        if (exchange.proxy())
            return QStringLiteral("The proxy %1 accepted the connection to %2, but no secure "
                                  "connection could be made through it; the request was stopped.")
                .arg(exchange.proxy()->displayName(),
                     HttpExchange::serverAuthority(exchange.url()));
        return secureConnectionFailed;
    default:
        return atProxy ? QStringLiteral("The proxy %1 could not be reached: %2")
                             .arg(proxy, exchange.socketErrorText())
                       : exchange.socketErrorText();
    }
}

// The proxy failed before the request got through it.
QString describeProxyFailure(const HttpExchange& exchange)
{
    const QString proxy = exchange.proxy()->displayName();
    switch (exchange.failure()) {
    case HttpExchange::Failure::proxyRefused:
        if (exchange.proxyStatus() == 407 && !exchange.proxy()->credentials.isEmpty())
            return QStringLiteral("The proxy %1 did not accept the user name and password in its "
                                  "address (HTTP 407).")
                .arg(proxy);
        if (exchange.proxyStatus() == 407)
            return QStringLiteral("The proxy %1 asks for a user name and password (HTTP 407); "
                                  "give them in its address, as http://user:password@host:port.")
                .arg(proxy);
        return QStringLiteral("The proxy %1 refused to open a connection to %2 (HTTP %3).")
            .arg(proxy, HttpExchange::serverAuthority(exchange.url()))
            .arg(exchange.proxyStatus());
    case HttpExchange::Failure::notHttp:
    case HttpExchange::Failure::headTooLarge:
        return QStringLiteral("The proxy %1 did not answer in valid HTTP; the request was "
                              "stopped.")
            .arg(proxy);
    case HttpExchange::Failure::headTooSlow:
        return QStringLiteral("The proxy %1 did not finish its answer in time; the request was "
                              "stopped.")
            .arg(proxy);
    case HttpExchange::Failure::cutShort:
        return QStringLiteral("The proxy %1 closed the connection before it answered.").arg(proxy);
    default:
        return describeConnectionFailure(exchange);
    }
}

// A plain request handed to a forward proxy whose answer never came whole: the proxy's answer
// and the server's, which it forwards, cannot be told apart, so the proxy is named.
std::optional<QString> describeForwardedFailure(const HttpExchange& exchange)
{
    const QString proxy = exchange.proxy()->displayName();
    switch (exchange.failure()) {
    case HttpExchange::Failure::notHttp:
        return QStringLiteral("The answer that came through the proxy %1 is not valid HTTP; the "
                              "request was stopped.")
            .arg(proxy);
    case HttpExchange::Failure::headTooLarge:
        return QStringLiteral("The answer that came through the proxy %1 has headers larger than "
                              "the console accepts; the request was stopped.")
            .arg(proxy);
    case HttpExchange::Failure::headTooSlow:
        return QStringLiteral("The answer that came through the proxy %1 did not finish its "
                              "headers in time; the request was stopped.")
            .arg(proxy);
    case HttpExchange::Failure::cutShort:
        return exchange.headComplete()
                   ? QStringLiteral("The connection through the proxy %1 was lost before the "
                                    "answer ended.")
                         .arg(proxy)
                   : QStringLiteral("The proxy %1 closed the connection before an answer came "
                                    "through it.")
                         .arg(proxy);
    default:
        return std::nullopt;
    }
}

// The deadline passed. Through a proxy, before the server's first byte, the proxy may be what
// never answered: it is named, whether it held back its answer to CONNECT or the request it was
// to forward.
QString describeTimeout(const HttpExchange& exchange)
{
    if (exchange.endedInLookup())
        return exchange.proxy()
                   ? QStringLiteral("The address of the proxy %1 was not found before the "
                                    "request's time ran out; the request was stopped.")
                         .arg(exchange.proxy()->displayName())
                   : QStringLiteral("The address of %1 was not found before the request's time "
                                    "ran out; the request was stopped.")
                         .arg(exchange.connectHost());
    if (!exchange.proxy() || exchange.replyStarted())
        return timedOut;
    const QString proxy = exchange.proxy()->displayName();
    if (exchange.failedAtProxy())
        return QStringLiteral("The proxy %1 did not answer in time; the request timed out.")
            .arg(proxy);
    return QStringLiteral("The request timed out; no answer came through the proxy %1.").arg(proxy);
}

// The server's status line came with a failure status, and then its head never ended: the status
// leads the sentence, as it leads that of any failure status, and what went wrong with the rest
// follows.
std::optional<QString> describeUnfinishedHead(const HttpExchange& exchange)
{
    const int status = exchange.statusCode();
    const bool failureStatus = status >= 300;
    if (!failureStatus || exchange.headComplete())
        return std::nullopt;
    QString what;
    switch (exchange.failure()) {
    case HttpExchange::Failure::headTooSlow:
        what = QStringLiteral("its reply headers did not finish in time; the request was stopped.");
        break;
    case HttpExchange::Failure::headTooLarge:
        what = QStringLiteral("its reply headers are larger than the console accepts; the request "
                              "was stopped.");
        break;
    case HttpExchange::Failure::notHttp:
        what = QStringLiteral("the rest of its reply headers is not valid HTTP; the request was "
                              "stopped.");
        break;
    case HttpExchange::Failure::timedOut:
        what = QStringLiteral("the request timed out before its reply headers finished.");
        break;
    case HttpExchange::Failure::cutShort:
    case HttpExchange::Failure::connection:
        what = QStringLiteral("the connection was lost before its reply headers finished.");
        break;
    default:
        return std::nullopt;
    }
    return QStringLiteral("Server returned HTTP %1 (%2), but %3")
        .arg(status)
        .arg(HttpReasonPhrase::forStatus(status), what);
}

} // namespace

QString describeHttpFailure(const HttpExchange& exchange, qint64 maximumBodyBytes)
{
    if (exchange.failure() == HttpExchange::Failure::lookupNotStarted)
        return exchange.proxy()
                   ? QStringLiteral("The console could not start looking up the address of the "
                                    "proxy %1: this system would not start another thread for it. "
                                    "The request was not sent.")
                         .arg(exchange.proxy()->displayName())
                   : QStringLiteral("The console could not start looking up the address of %1: "
                                    "this system would not start another thread for it. The "
                                    "request was not sent.")
                         .arg(exchange.connectHost());
    const bool proxyFailed =
        exchange.failure() == HttpExchange::Failure::proxyRefused ||
        (exchange.failedAtProxy() && exchange.failure() != HttpExchange::Failure::timedOut &&
         exchange.failure() != HttpExchange::Failure::closed &&
         exchange.failure() != HttpExchange::Failure::outOfMemory);
    if (proxyFailed)
        return describeProxyFailure(exchange);
    const bool forwarded = exchange.proxy() && exchange.url().scheme() != QLatin1String("https");
    if (forwarded)
        if (const std::optional<QString> sentence = describeForwardedFailure(exchange))
            return *sentence;
    if (const std::optional<QString> sentence = describeUnfinishedHead(exchange))
        return *sentence;
    switch (exchange.failure()) {
    case HttpExchange::Failure::connection:
        return describeConnectionFailure(exchange);
    case HttpExchange::Failure::timedOut:
        return describeTimeout(exchange);
    case HttpExchange::Failure::headTooLarge:
        return headTooLarge;
    case HttpExchange::Failure::headTooSlow:
        return headTooSlow;
    case HttpExchange::Failure::notHttp:
        return notHttp;
    case HttpExchange::Failure::bodyTooLarge:
        return tooLarge(maximumBodyBytes);
    case HttpExchange::Failure::compressed:
        return encodedReply;
    case HttpExchange::Failure::cutShort:
        return connectionLost;
    case HttpExchange::Failure::closed:
        return HttpTransport::closedFailure;
    case HttpExchange::Failure::outOfMemory:
        return HttpTransport::outOfMemoryFailure;
    case HttpExchange::Failure::proxyRefused:
    case HttpExchange::Failure::lookupNotStarted:
    case HttpExchange::Failure::none:
        break;
    }
    return {};
}

std::optional<QString> describeUnfinishedFailureBody(const HttpExchange& exchange,
                                                     qint64 maximumBodyBytes)
{
    const int status = exchange.statusCode();
    if (!exchange.headComplete() || (status >= 200 && status <= 299) || exchange.redirected())
        return std::nullopt;
    switch (exchange.failure()) {
    case HttpExchange::Failure::compressed:
        return QStringLiteral("The server sent this page compressed, which the console does not "
                              "read.");
    case HttpExchange::Failure::bodyTooLarge:
        return QStringLiteral("The page is larger than %1 MB; the rest of it was not read.")
            .arg(maximumBodyBytes / (1024 * 1024));
    case HttpExchange::Failure::timedOut:
        return QStringLiteral("The page had not ended when the request's time ran out; the rest "
                              "of it was not read.");
    case HttpExchange::Failure::cutShort:
    case HttpExchange::Failure::connection:
        return QStringLiteral("The connection ended before the page did.");
    case HttpExchange::Failure::notHttp:
        return QStringLiteral("The rest of the page is not valid HTTP, and was not read.");
    case HttpExchange::Failure::outOfMemory:
        return QStringLiteral("The console ran out of memory for the page; the rest of it was not "
                              "read.");
    case HttpExchange::Failure::none:
    case HttpExchange::Failure::headTooLarge:
    case HttpExchange::Failure::headTooSlow:
    case HttpExchange::Failure::closed:
    case HttpExchange::Failure::proxyRefused:
    case HttpExchange::Failure::lookupNotStarted:
        break;
    }
    return std::nullopt;
}
