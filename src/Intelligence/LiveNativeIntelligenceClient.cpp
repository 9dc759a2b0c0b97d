#include "Intelligence/LiveNativeIntelligenceClient.h"

#include "Architecture/ServiceEndpoints.h"
#include "Intelligence/NativeIntelligenceClientError.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"

LiveNativeIntelligenceClient::LiveNativeIntelligenceClient(
    HttpTransport& transport, const std::optional<QString>& baseUrlText,
    std::chrono::milliseconds timeout, ConsoleServiceClient::EndpointPolicy policy)
    : m_service(transport, ServiceEndpoints::resolve(ConsoleDestination::intelligence, baseUrlText),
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
        throw NativeIntelligenceClientError::serverError(
            reply.statusCode,
            reply.errorMessage().value_or(
                QStringLiteral("Intelligence request failed (HTTP %1).").arg(reply.statusCode)));
    co_return parseResponse(Json::Lenient::documentObject(reply.body));
}
