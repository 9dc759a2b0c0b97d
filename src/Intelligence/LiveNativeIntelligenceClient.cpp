#include "Intelligence/LiveNativeIntelligenceClient.h"

#include "Architecture/ServiceEndpoints.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/NativeIntelligenceClientError.h"
#include "Platform/HttpReasonPhrase.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "Platform/OffThread.h"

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
        throw NativeIntelligenceClientError::serverError(reply.statusCode, failureText(reply));
    // A long answer takes a while to read; the window's thread keeps answering meanwhile. The
    // future is made before the co_await: GCC 12 frees a temporary with a destructor inside an
    // awaited expression too early (here the lambda's copy of the body).
    const QFuture<IntelligenceResponse> reading = OffThread::run(
        [body = reply.body] { return IntelligenceReplyReader::readReplyBody(body); });
    IntelligenceResponse response = co_await reading;
    co_return response;
}

QString LiveNativeIntelligenceClient::failureText(const ServiceReply& reply)
{
    const std::optional<QString> message = reply.errorMessage();
    if (!message)
        return QStringLiteral("Intelligence request failed (HTTP %1).").arg(reply.statusCode);
    if (message->trimmed().isEmpty())
        return QStringLiteral("Intelligence request failed: %1 (HTTP %2).")
            .arg(HttpReasonPhrase::forStatus(reply.statusCode))
            .arg(reply.statusCode);
    return *message;
}
