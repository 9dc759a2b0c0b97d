#include "Platform/HttpTransport.h"

#include "Platform/DescriptorRoom.h"
#include "Platform/HttpExchange.h"
#include "Platform/HttpFailureText.h"
#include "Platform/OffThread.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <algorithm>
#include <new>
#include <utility>

namespace {

// As many as Qt's network access manager followed before it called the chain a loop.
constexpr int maximumRedirects = 50;

const QString crossOriginRedirect =
    QStringLiteral("The server redirected the request to another origin, which is not followed.");
const QString redirectLoop = QStringLiteral(
    "The server redirected the request in a loop; it was stopped after too many redirects.");

HttpResponse failed(const QString& text)
{
    HttpResponse response;
    response.transportError = text;
    return response;
}

// A body of this size is joined from its pieces on the window's thread in well under a
// millisecond; a larger one on a worker, so that the copy never stalls the window.
constexpr qsizetype largestBodyJoinedInPlace = 1024 * 1024;

// The body as one, or none when the deadline passed first: a large body waits for a worker, and
// a request ends by its deadline however long that takes.
QCoro::Task<std::optional<QByteArray>> joined(QList<QByteArray> pieces, QDeadlineTimer deadline,
                                              OffThread::Workers& workers)
{
    qsizetype size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    if (size <= largestBodyJoinedInPlace)
        co_return HttpBodyReader::join(pieces);
    // The pieces go as soon as they were joined, or failed to be, before the body is handed over:
    // the room they free is what the handover needs when memory ran out.
    auto join = [pieces = std::move(pieces)]() mutable {
        const auto release = qScopeGuard([&pieces] { pieces.clear(); });
        return HttpBodyReader::join(pieces);
    };
    // Named: GCC 12 frees a temporary with a destructor inside an awaited expression too early.
    QCoro::Task<std::optional<QByteArray>> joining =
        OffThread::runWithin(std::move(join), deadline, workers);
    co_return co_await std::move(joining);
}

// The answer of an exchange that ended with one. Touches nothing of the transport after its
// first suspension: the transport may be gone by then.
QCoro::Task<HttpResponse> answerOf(HttpExchange& exchange, QDeadlineTimer deadline,
                                   OffThread::Workers& workers)
{
    HttpResponse response;
    response.statusCode = exchange.statusCode();
    response.headers = exchange.headers();
    response.bodyBytesLeftOut = exchange.bodyBytesLeftOut();
    QList<QByteArray> pieces = exchange.takeBodyPieces();
    try {
        std::optional<QByteArray> body = co_await joined(std::move(pieces), deadline, workers);
        if (!body)
            co_return failed(HttpTransport::timedOutFailure);
        response.body = std::move(*body);
    } catch (const std::bad_alloc&) {
        co_return failed(HttpTransport::outOfMemoryFailure);
    }
    co_return response;
}

// Why a request cannot go out as it stands: a header value with a line break would end the
// header early and smuggle in fields of its own.
std::optional<QString> refusalOf(const HttpRequest& request)
{
    const QString scheme = request.url.scheme();
    if (!request.url.isValid() || request.url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("The request's address is not an http or https URL; it was not "
                              "sent.");
    if (!isHttpToken(request.method))
        return QStringLiteral("The request's method is not valid HTTP; it was not sent.");
    for (const auto& [name, value] : request.headers)
        if (!isHttpToken(name) || value.contains('\r') || value.contains('\n') ||
            value.contains('\0'))
            return QStringLiteral("The request has a header that HTTP cannot carry; it was not "
                                  "sent.");
    return std::nullopt;
}

bool sameOrigin(const QUrl& from, const QUrl& to)
{
    return from.scheme() == to.scheme() && from.host() == to.host() &&
           HttpExchange::portOf(from) == HttpExchange::portOf(to);
}

QByteArray locationOf(const HttpExchange& exchange)
{
    return headerValue(exchange.headers(), "Location");
}

// 303 asks for a GET of the new address, and so do 301 and 302 after a POST, as browsers do;
// 307 and 308 repeat the request as it was.
HttpExchange::Request redirected(HttpExchange::Request request, int status, QUrl target)
{
    request.url = std::move(target);
    const bool becomesGet = (status == 303 && request.method != "HEAD") ||
                            ((status == 301 || status == 302) && request.method == "POST");
    if (becomesGet) {
        request.method = QByteArrayLiteral("GET");
        request.body.reset();
        request.headers.removeIf([](const auto& header) {
            return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        });
    }
    return request;
}

} // namespace

QByteArray HttpResponse::header(QByteArrayView name) const
{
    return headerValue(headers, name);
}

HttpTransport::HttpTransport() : HttpTransport(HttpProxySettings::fromProcessEnvironment()) {}

HttpTransport::HttpTransport(HttpProxySettings proxies, OffThread::Workers& workers)
    : m_proxies(std::move(proxies)), m_workers(workers)
{
}

HttpTransport::~HttpTransport()
{
    // Closing ends each waiting exchange at once, so its request resumes with a failure instead
    // of staying suspended on a connection nobody reads any more.
    m_closing = true;
    const QList<QPointer<HttpExchange>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<HttpExchange>& exchange : waiting)
        if (exchange)
            exchange->close();
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request)
{
    if (m_closing)
        co_return failed(closedFailure);
    if (const std::optional<QString> refusal = refusalOf(request))
        co_return failed(*refusal);
    // Started now, the request could take the last descriptors the rest of the console needs.
    if (const std::optional<QString> refusal =
            DescriptorRoom::reserveRefusal(QStringLiteral("the request")))
        co_return failed(*refusal);

    const HttpExchange::Limits limits{QDeadlineTimer(request.timeout), request.headTimeout,
                                      request.maximumBodyBytes, request.maximumFailureBodyBytes};
    HttpExchange::Request current{request.method, request.url, request.headers, request.body};
    for (int redirects = 0;; ++redirects) {
        const HttpProxyRoute route = m_proxies.routeFor(current.url);
        if (route.refusal)
            co_return failed(*route.refusal);
        const HttpExchangePtr exchange(new HttpExchange(current, limits, route.proxy));
        HttpExchange* const running = exchange.get();
        m_waiting.append(running);
        running->start();
        co_await running->finished();

        if (running->failure() == HttpExchange::Failure::closed)
            co_return failed(closedFailure); // the transport is gone: touch nothing of it
        m_waiting.removeAll(running);
        OffThread::Workers& workers = m_workers;
        if (running->failure() != HttpExchange::Failure::none) {
            // A failure status came: it stands, with the start of its body that was kept.
            const std::optional<QString> unfinished =
                describeUnfinishedFailureBody(*running, request.maximumBodyBytes);
            if (!unfinished)
                co_return failed(describeHttpFailure(*running, request.maximumBodyBytes));
            HttpResponse response = co_await answerOf(*running, limits.deadline, workers);
            if (response.hasHttpStatus())
                response.bodyIncomplete = unfinished;
            co_return response;
        }
        if (!running->redirected())
            co_return co_await answerOf(*running, limits.deadline, workers);
        const QUrl target = current.url.resolved(QUrl::fromEncoded(locationOf(*running)));
        if (!sameOrigin(current.url, target))
            co_return failed(crossOriginRedirect);
        if (redirects == maximumRedirects)
            co_return failed(redirectLoop);
        current = redirected(std::move(current), running->statusCode(), target);
    }
}
