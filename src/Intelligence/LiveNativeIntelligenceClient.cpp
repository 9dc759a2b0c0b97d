#include "Intelligence/LiveNativeIntelligenceClient.h"

#include "Architecture/ServiceEndpoints.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/NativeIntelligenceClientError.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "Platform/OffThread.h"

namespace {

// A reply outside 200 to 299. The service's own "error" text stands alone, as the service words
// it; any other reply is worded as the other laboratories word theirs, "Server returned HTTP
// <status>: " and the body when it is one short sentence, else the status's reason phrase with
// the body (a proxy's HTML page, a JSON document) behind "Show Details".
NativeIntelligenceClientError serverFailure(const ServiceReply& reply)
{
    const ServiceFailureText failure = reply.failureText();
    if (failure.source == ServiceFailureText::Source::serviceError)
        return NativeIntelligenceClientError::serverError(reply.statusCode, failure.message);
    return NativeIntelligenceClientError::serverError(
        reply.statusCode,
        QStringLiteral("Server returned HTTP %1: %2").arg(reply.statusCode).arg(failure.message),
        failure.details);
}

} // namespace

LiveNativeIntelligenceClient::LiveNativeIntelligenceClient(
    HttpTransport& transport, const std::optional<QString>& baseUrlText,
    std::chrono::milliseconds timeout, ConsoleServiceClient::EndpointPolicy policy)
    : m_service(transport,
                ServiceEndpoints::resolve(IntelligenceLaboratory::endpointRule, baseUrlText),
                std::move(policy)),
      m_timeout(timeout)
{
}

QCoro::Task<IntelligenceResponse>
LiveNativeIntelligenceClient::chat(QString message, std::optional<QString> sessionToken,
                                   AuthHeaders headers)
{
    QJsonObject body{{QStringLiteral("message"), message}};
    if (sessionToken && !sessionToken->isEmpty())
        body.insert(QStringLiteral("session"), *sessionToken);

    ServiceRequest request;
    request.method = QByteArrayLiteral("POST");
    request.path = QStringLiteral("/api/intelligence/chat");
    request.placement = ServicePathPlacement::fromOrigin;
    request.timeout = m_timeout;
    request.identityHeaders = std::move(headers);
    request.body = Json::writeCompact(body);

    ServiceReply reply;
    try {
        reply = co_await m_service.send(std::move(request));
    } catch (const ServiceCallError& failure) {
        if (failure.kind() == ServiceCallError::Kind::refusedEndpoint)
            throw NativeIntelligenceClientError::invalidEndpoint(
                QStringLiteral("Disallowed Intelligence API host."));
        throw TransportError(failure.description());
    }
    if (!reply.isSuccess())
        throw serverFailure(reply);
    // A long answer takes a while to read; the window's thread keeps answering meanwhile. The
    // future is made before the co_await: GCC 12 frees a temporary with a destructor inside an
    // awaited expression too early (here the lambda's copy of the body).
    const QFuture<IntelligenceResponse> reading = OffThread::run(
        [body = reply.body] { return IntelligenceReplyReader::readReplyBody(body); });
    IntelligenceResponse response = co_await reading;
    co_return response;
}
