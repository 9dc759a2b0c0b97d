#include "ComparativeValuation/ComparativeValuationClient.h"

#include "Architecture/ServiceEndpoints.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeValuationAPIError.h"
#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "Platform/HttpReasonPhrase.h"
#include "Platform/OffThread.h"

const QString URLSessionComparativeValuationClient::capabilitiesPath =
    QStringLiteral("/api/research/v1/comparative-valuation/capabilities");
const QString URLSessionComparativeValuationClient::valuationPath =
    QStringLiteral("/api/research/v1/comparative-valuation");
const QString URLSessionComparativeValuationClient::replayPath =
    QStringLiteral("/api/research/v1/comparative-valuation/replay");

namespace {

template <typename T> T decodeReply(const QByteArray& body)
{
    try {
        return ComparativeJSONCodec::decode<T>(body);
    } catch (const Json::DecodeError& error) {
        throw ComparativeValuationAPIError::decodingError(error.description());
    }
}

// The message of a failed request whose body is not the service's error envelope: the body as
// UTF-8 text (empty for an empty body), or a fixed sentence when it is not UTF-8.
QString plainBodyMessage(const ServiceReply& reply)
{
    if (reply.body.isEmpty())
        return QString();
    return reply.bodyText().value_or(QStringLiteral("Unexpected error"));
}

} // namespace

URLSessionComparativeValuationClient::URLSessionComparativeValuationClient(
    HttpTransport& transport, QUrl baseURL, AuthHeaderProvider authHeaderProvider,
    Timeouts timeouts)
    : m_service(transport, std::move(baseURL)), m_authHeaderProvider(std::move(authHeaderProvider)),
      m_timeouts(timeouts)
{
}

QUrl URLSessionComparativeValuationClient::endpointURL(const QString& path) const
{
    return m_service.endpointURL(path, ServicePathPlacement::underBasePath);
}

ComparativeValuationClientFactory
URLSessionComparativeValuationClient::factory(HttpTransport& transport,
                                              AuthHeaderProvider authHeaderProvider)
{
    return [&transport, headers = std::move(authHeaderProvider)](const QUrl& baseURL) {
        return std::make_shared<URLSessionComparativeValuationClient>(transport, baseURL, headers);
    };
}

namespace {

// A reply outside 200 to 299; the service's word on when to try again ends its message.
ComparativeValuationAPIError statusFailure(const ServiceReply& reply,
                                           const std::optional<QString>& errorCode,
                                           const QString& message,
                                           const QString& details = QString())
{
    return ComparativeValuationAPIError::httpError(reply.statusCode, errorCode,
                                                   reply.withRetryAdvice(message), details);
}

} // namespace

QUrl URLSessionComparativeValuationClient::defaultBaseURL()
{
    return ServiceEndpoints::resolve(ComparativeValuationLaboratory::endpointRule);
}

QCoro::Task<QByteArray>
URLSessionComparativeValuationClient::perform(QByteArray method, QString path,
                                              std::optional<QByteArray> body,
                                              std::chrono::milliseconds timeout)
{
    ServiceRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.placement = ServicePathPlacement::underBasePath;
    request.body = std::move(body);
    request.timeout = timeout;
    if (m_authHeaderProvider)
        request.identityHeaders = m_authHeaderProvider();

    ServiceReply reply;
    try {
        reply = co_await m_service.send(std::move(request));
    } catch (const ServiceCallError& failure) {
        if (failure.kind() == ServiceCallError::Kind::refusedEndpoint)
            throw ComparativeValuationAPIError::invalidURL();
        throw ComparativeValuationAPIError::transportError(failure.description());
    }
    if (reply.isSuccess())
        co_return reply.body;

    // A body that did not come whole says nothing: its status does, with what came of it.
    if (reply.bodyIncomplete)
        throw statusFailure(reply, std::nullopt,
                                                      HttpReasonPhrase::forStatus(reply.statusCode),
                                                      reply.bodyDetails());
    std::optional<APIErrorEnvelopeDTO> envelope;
    try {
        envelope = ComparativeJSONCodec::decode<APIErrorEnvelopeDTO>(reply.body);
    } catch (const Json::DecodeError&) {
        // Not the service's error body: its text stands as the message.
    }
    if (envelope)
        throw statusFailure(reply, envelope->errorCode,
                                                      envelope->error);
    // A proxy's HTML page or another service's JSON is no sentence: the banner names the status
    // and keeps the body behind "Show Details".
    const QString text = plainBodyMessage(reply);
    // Bytes that are not text in their charset: the fixed sentence, and what they read as.
    if (!reply.body.isEmpty() && !reply.bodyText())
        throw statusFailure(reply, std::nullopt, text,
                                                      reply.bodyDetails());
    if (HttpReasonPhrase::readsAsSentence(text))
        throw statusFailure(reply, std::nullopt, text);
    throw statusFailure(reply, std::nullopt,
                                                  HttpReasonPhrase::forStatus(reply.statusCode),
                                                  reply.bodyDetails());
}

QCoro::Task<CapabilitiesResponseDTO> URLSessionComparativeValuationClient::fetchCapabilities()
{
    const QByteArray body = co_await perform(QByteArrayLiteral("GET"), capabilitiesPath,
                                             std::nullopt, m_timeouts.capabilities);
    co_return co_await OffThread::awaited(&decodeReply<CapabilitiesResponseDTO>, body);
}

QCoro::Task<ComparativeValuationResponseDTO>
URLSessionComparativeValuationClient::evaluate(ComparativeValuationHttpRequestPayload payload)
{
    // An encoding failure reaches the caller as it is, before anything is sent.
    QByteArray requestBody = ComparativeJSONCodec::encode(payload);
    const QByteArray body = co_await perform(QByteArrayLiteral("POST"), valuationPath,
                                             std::move(requestBody), m_timeouts.valuation);
    co_return co_await OffThread::awaited(&decodeReply<ComparativeValuationResponseDTO>, body);
}

QCoro::Task<ComparativeReplayResponseDTO>
URLSessionComparativeValuationClient::replay(ComparativeValuationArtifactDTO artifact)
{
    QByteArray requestBody =
        ComparativeJSONCodec::encode(ComparativeReplayRequestBody{std::move(artifact)});
    const QByteArray body = co_await perform(QByteArrayLiteral("POST"), replayPath,
                                             std::move(requestBody), m_timeouts.replay);
    co_return co_await OffThread::awaited(&decodeReply<ComparativeReplayResponseDTO>, body);
}
