/*
 * Sends the laboratory's requests to the position research service and decodes what comes back.
 * The base URL is checked against a short list of hosts when a client is built, and the same check
 * is handed on to the service layer. The public calls pass their path and body to perform, which
 * adds identity headers and a time limit and turns transport and status failures into exceptions.
 * A successful body is then decoded off the window's thread, save for an export, whose bytes are
 * returned as they came.
 */
#include "PositionAttribution/HTTPPositionAttributionClient.h"

#include "Architecture/LiveConsoleQuantTransport.h"
#include "Architecture/ServiceEndpoints.h"
#include "Platform/HttpReasonPhrase.h"
#include "Platform/OffThread.h"
#include "PositionAttribution/PositionAttributionClientError.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"

namespace {

// Ends in a slash because perform appends the bare name of a call: "attribute" becomes
// "api/v1/research/positions/attribute".
const QString endpointRoot = QStringLiteral("api/v1/research/positions/");

// A reply body that must read as the expected record.
template <typename T> T decodeReply(const QByteArray& body)
{
    try {
        return AttributionDateCodec::decode<T>(body);
    } catch (const Json::DecodeError& error) {
        // Thrown again as the same type, so a caller that catches Json::DecodeError still does;
        // only the text gains a prefix that tells a bad reply from a bad local document.
        throw Json::DecodeError(QStringLiteral("Could not decode server response: ") +
                                error.description());
    }
}

// The failure of a reply outside 200 to 299. Its message is the text under "error" of a JSON
// object, else the body as UTF-8 when it reads as a sentence (empty for an empty body), else the
// status's own phrase, with a body that cannot stand in a banner (a proxy's HTML page, another
// service's JSON) as its details.
PositionAttributionClientError serverFailureWithoutAdvice(const ServiceReply& reply)
{
    const int status = reply.statusCode;
    // A body that did not come whole says nothing: its status does, with what came of it.
    if (reply.bodyIncomplete)
        return PositionAttributionClientError::serverError(
            status, HttpReasonPhrase::forStatus(status), reply.bodyDetails());
    // Looked for before the raw body, so a reply that carries an error text shows that text and
    // not the JSON around it.
    if (const auto message = reply.errorMessage())
        return PositionAttributionClientError::serverError(status, *message);
    if (reply.body.isEmpty())
        return PositionAttributionClientError::serverError(status, QString());
    const std::optional<QString> text = reply.bodyText();
    if (!text)
        return PositionAttributionClientError::serverError(
            status, HttpReasonPhrase::forStatus(status), reply.bodyDetails());
    if (HttpReasonPhrase::readsAsSentence(*text))
        return PositionAttributionClientError::serverError(status, *text);
    return PositionAttributionClientError::serverError(status, HttpReasonPhrase::forStatus(status),
                                                       reply.bodyDetails());
}

// The service's word on when to try again ends the message, whatever its source.
PositionAttributionClientError serverFailure(const ServiceReply& reply)
{
    const PositionAttributionClientError failure = serverFailureWithoutAdvice(reply);
    if (!reply.retryAdvice())
        return failure;
    // The failure is built anew with the longer message; its status and details are carried over
    // unchanged.
    return PositionAttributionClientError::serverError(
        reply.statusCode, reply.withRetryAdvice(failure.message()), failure.details());
}

// The payload must be a JSON object or array; it travels as parsed, unchanged.
QByteArray hydrateBody(const QString& kind, const QByteArray& payloadJSON)
{
    // Parsed first, so a payload that is not JSON throws before there is a body to send. Putting
    // the parsed value into the object keeps it nested JSON rather than a quoted string.
    const Json::Reader payload = Json::Reader::parse(payloadJSON);
    return Json::writeCompact(
        QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("payload"), payload.value()}});
}

} // namespace

// Throws disallowedEndpoint when the given or resolved base is refused, so no client exists for
// such a base.
HTTPPositionAttributionClient::HTTPPositionAttributionClient(HttpTransport& transport,
                                                             std::optional<QUrl> baseURL,
                                                             AuthHeaderProvider authHeaderProvider,
                                                             Timeouts timeouts)
    : m_service(transport, validateEndpoint(resolveBaseURL(baseURL)),
                [](const QString& urlText) {
                    // validateEndpoint reports a refusal by throwing, while the service takes a
                    // yes or no; the catch turns one into the other, and the host rule stays in
                    // one place.
                    try {
                        validateEndpoint(QUrl(urlText));
                        return true;
                    } catch (const PositionAttributionClientError&) {
                        return false;
                    }
                }),
      m_authHeaderProvider(std::move(authHeaderProvider)), m_timeouts(timeouts)
{
}

// The returned function holds the transport by reference, so the transport must outlive it. The
// header provider is kept by value and copied into each client made; the time limits are the
// default ones. A refused base throws when the function is called, not here.
PositionAttributionClientFactory
HTTPPositionAttributionClient::factory(HttpTransport& transport,
                                       AuthHeaderProvider authHeaderProvider)
{
    return [&transport, headers = std::move(authHeaderProvider)](const std::optional<QUrl>& base) {
        return std::make_shared<HTTPPositionAttributionClient>(transport, base, headers);
    };
}

const QSet<QString>& HTTPPositionAttributionClient::allowedCloudHosts()
{
    // validateEndpoint lowers the host before it looks here, so an entry must be in lower case to
    // match.
    static const QSet<QString> hosts{LiveConsoleQuantTransport::productionHost(),
                                     LiveConsoleQuantTransport::authenticationHost()};
    return hosts;
}

const QSet<QString>& HTTPPositionAttributionClient::allowedLoopbackHosts()
{
    static const QSet<QString> hosts{QStringLiteral("127.0.0.1"), QStringLiteral("localhost"),
                                     QStringLiteral("::1")};
    return hosts;
}

QString HTTPPositionAttributionClient::policyRefusalMessage()
{
    return QStringLiteral("Only HTTPS origins of ") + LiveConsoleQuantTransport::productionHost() +
           QStringLiteral(
               " or local loopback endpoints (127.0.0.1, localhost, ::1) are permitted.");
}

QUrl HTTPPositionAttributionClient::resolveBaseURL(const std::optional<QUrl>& baseURL)
{
    // A given base is used even when it is empty or malformed, with no fallback to the resolved
    // one; validateEndpoint then refuses it.
    return baseURL ? *baseURL
                   : ServiceEndpoints::resolve(PositionAttributionLaboratory::endpointRule);
}

QUrl HTTPPositionAttributionClient::validateEndpoint(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    // An address typed without its scheme ends here too: "localhost:8000" reads as the scheme
    // "localhost" with no host.
    if (scheme.isEmpty() || host.isEmpty())
        throw PositionAttributionClientError::disallowedEndpoint(
            QStringLiteral("Missing URL scheme or host."));
    if (scheme == QLatin1String("https") && allowedCloudHosts().contains(host))
        return url;
    // Plain http is accepted for loopback hosts alone; a cloud host over http falls through to the
    // refusal.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        allowedLoopbackHosts().contains(host))
        return url;
    throw PositionAttributionClientError::disallowedEndpoint(policyRefusalMessage());
}

// The parameters are taken by value because a coroutine outlives the caller's temporaries once it
// suspends; references to them would dangle.
QCoro::Task<QByteArray> HTTPPositionAttributionClient::perform(QByteArray method, QString path,
                                                               std::optional<QByteArray> body)
{
    ServiceRequest request;
    request.method = method;
    request.path = endpointRoot + path;
    request.placement = ServicePathPlacement::underBasePath;
    // The presence of a body picks the time limit, not the method's name.
    request.timeout = body ? m_timeouts.post : m_timeouts.get;
    request.body = std::move(body);
    // The provider may be empty, and then no identity headers are set. It is asked again for each
    // request, so its answer is not kept between calls.
    if (m_authHeaderProvider)
        request.identityHeaders = m_authHeaderProvider();

    ServiceReply reply;
    try {
        reply = co_await m_service.send(std::move(request));
    } catch (const ServiceCallError& failure) {
        // A refusal by the service layer reads the same as one from the constructor; other call
        // failures become a TransportError with their own description.
        if (failure.kind() == ServiceCallError::Kind::refusedEndpoint)
            throw PositionAttributionClientError::disallowedEndpoint(policyRefusalMessage());
        throw TransportError(failure.description());
    }
    // Checked before success or failure is judged: a status that is not three digits, such as 0,
    // is no HTTP answer and gets no status message.
    if (reply.statusCode < 100 || reply.statusCode > 999)
        throw PositionAttributionClientError::invalidResponse();
    if (!reply.isSuccess())
        throw serverFailure(reply);
    co_return reply.body;
}

QCoro::Task<PositionEvolutionReport>
HTTPPositionAttributionClient::attributePosition(PositionEvolutionRequest request)
{
    // Encoding throws for a number that is not finite, so such a request is never sent.
    QByteArray body = AttributionDateCodec::encodeCompact(request);
    const QByteArray reply =
        co_await perform(QByteArrayLiteral("POST"), QStringLiteral("attribute"), std::move(body));
    co_return co_await OffThread::awaited(&decodeReply<PositionEvolutionReport>, reply);
}

QCoro::Task<ScenarioAnalysisReport>
HTTPPositionAttributionClient::analyzeScenarios(ScenarioAnalysisRequest request)
{
    QByteArray body = AttributionDateCodec::encodeCompact(request);
    const QByteArray reply =
        co_await perform(QByteArrayLiteral("POST"), QStringLiteral("scenarios"), std::move(body));
    co_return co_await OffThread::awaited(&decodeReply<ScenarioAnalysisReport>, reply);
}

QCoro::Task<HydrateResponse>
HTTPPositionAttributionClient::hydrateAuthorized(QString kind, QByteArray payloadJSON)
{
    // An imported file may be large: it is parsed and written again off the window's thread.
    const QFuture<QByteArray> building =
        OffThread::run([kind, payloadJSON] { return hydrateBody(kind, payloadJSON); });
    // Waits for the finished body before anything is sent; the work above holds its own copies of
    // the kind and the payload.
    QByteArray body = co_await building;
    const QByteArray reply =
        co_await perform(QByteArrayLiteral("POST"), QStringLiteral("hydrate"), std::move(body));
    co_return co_await OffThread::awaited(&decodeReply<HydrateResponse>, reply);
}

QCoro::Task<QByteArray>
HTTPPositionAttributionClient::exportRecord(PositionEvolutionRequest request,
                                            std::optional<ScenarioAnalysisRequest> scenarioRequest,
                                            QString format)
{
    QJsonObject body{{QStringLiteral("format"), format},
                     {QStringLiteral("request"), AttributionDateCodec::encode(request)}};
    // Without a scenario request the key is left out altogether, not sent as null.
    if (scenarioRequest)
        body.insert(QStringLiteral("scenario_request"),
                    AttributionDateCodec::encode(*scenarioRequest));
    // The reply is returned undecoded, since its layout depends on the format asked for.
    co_return co_await perform(QByteArrayLiteral("POST"), QStringLiteral("export"),
                               Json::writeCompact(body));
}

QCoro::Task<ReplayVerificationResponse>
HTTPPositionAttributionClient::replayRecord(QByteArray recordJSON)
{
    // The record goes out byte for byte, neither parsed nor wrapped, so a malformed one is left
    // for the service to judge.
    const QByteArray reply =
        co_await perform(QByteArrayLiteral("POST"), QStringLiteral("replay"), recordJSON);
    co_return co_await OffThread::awaited(&decodeReply<ReplayVerificationResponse>, reply);
}

QCoro::Task<QList<PresetExhibit>> HTTPPositionAttributionClient::fetchPresets()
{
    // Having no body, this call runs under the get time limit.
    const QByteArray reply =
        co_await perform(QByteArrayLiteral("GET"), QStringLiteral("presets"), std::nullopt);
    const PositionPresetsBundle bundle =
        co_await OffThread::awaited(&decodeReply<PositionPresetsBundle>, reply);
    co_return bundle.presets;
}
